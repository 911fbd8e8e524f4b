#include "job/WholeChipJob.h"

#include <algorithm>

namespace tolvik {

namespace {
// The job's part for every step of TIcsp that takes none (the entry order
// above all), for as long as one job step runs.
class TPartInUse {
public:
    TPartInUse(TIcsp& icsp, const TPart* part) : Icsp(icsp), Before(icsp.UsePart(part)) {}
    ~TPartInUse() { Icsp.UsePart(Before); }
    TPartInUse(const TPartInUse&) = delete;
    TPartInUse& operator=(const TPartInUse&) = delete;

private:
    TIcsp& Icsp;
    const TPart* Before;
};
} // namespace

bool TWholeChipJob::HoldsCells(const TChipImage& image) {
    // The device ID is read-only: a file of nothing else holds nothing to write or compare.
    const bool onlyDeviceId = image.Words.size() == 1 && image.Words.contains(DeviceIdAddress);
    return !image.Eeprom.empty() || !(image.Words.empty() || onlyDeviceId);
}

TMemoryReach TWholeChipJob::ReachOf(const TDeviceCheck& check) {
    TMemoryReach reach = check.Part->Memory();
    if (check.Forced && check.Identity) {
        const TMemoryReach chip = check.Identity->Part->Memory();
        reach.ProgramWords = std::min(reach.ProgramWords, chip.ProgramWords);
        reach.EepromBytes = std::min(reach.EepromBytes, chip.EepromBytes);
    }
    return reach;
}

bool TWholeChipJob::AllowsBlockWrites(const TTimingProfile& timing) {
    return !(timing == SpecTimingProfile);
}

void TWholeChipJob::Begin(TJobStage stage) {
    if (StageStart)
        StageStart(stage);
}

TDeviceCheck TWholeChipJob::CheckDevice(const TDeviceRequest& request) {
    const auto cannotEnter = [](TDeviceCheck check, const TPart& part) {
        check.Checked = true;
        check.Verdict = TDeviceVerdict::CannotEnter;
        check.Part = nullptr;
        check.Forced = false;
        check.Unenterable = &part;
        return check;
    };
    // A named part is entered its own way (and not at all where the board
    // cannot); under auto the selection's.
    const bool named = request.Policy != TDevicePolicy::Auto && request.Part != nullptr;
    if (named && !Icsp.CanEnter(*request.Part))
        return cannotEnter({}, *request.Part);
    const TPartInUse inUse(Icsp, named ? request.Part : nullptr);
    const std::uint16_t deviceId = Icsp.ReadDeviceId();
    Icsp.ResetTarget();
    TDeviceCheck check = JudgeDeviceId(deviceId, request);
    if (check.Part != nullptr && !Icsp.CanEnter(*check.Part))
        return cannotEnter(check, *check.Part);
    return check;
}

TDeviceCheck TWholeChipJob::JudgeDeviceId(std::uint16_t deviceId, const TDeviceRequest& request) {
    TDeviceCheck check;
    check.Checked = true;
    check.DeviceId = deviceId;
    check.Identity = IdentifyDevice(check.DeviceId);
    if (check.DeviceId == BlankWord || check.DeviceId == 0)
        check.Verdict = TDeviceVerdict::NoChip;
    else if (!check.Identity)
        check.Verdict = TDeviceVerdict::Unknown;
    else if (request.Policy != TDevicePolicy::Auto && check.Identity->Part != request.Part)
        check.Verdict = TDeviceVerdict::OtherPart;
    if (check.Verdict == TDeviceVerdict::Accepted)
        check.Part = request.Policy == TDevicePolicy::Auto ? check.Identity->Part : request.Part;
    else if (request.Policy == TDevicePolicy::Force && check.Verdict != TDeviceVerdict::NoChip) {
        // Forcing needs a part to go on with: the named one. Nothing is
        // forced onto a port where no chip answers.
        check.Part = request.Part;
        check.Forced = true;
    }
    return check;
}

TKeepEepromCheck TWholeChipJob::CheckKeepEeprom(const TPart& part) {
    TKeepEepromCheck check;
    if (!part.CanKeepEeprom()) {
        check.Verdict = TKeepEepromVerdict::EraseTakesEeprom;
        return check;
    }
    Begin(TJobStage::KeepEepromCheck);
    const TPartInUse inUse(Icsp, &part);
    TReadPlan plan(part);
    plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
    TChipReader reader(Icsp, Progress, Stop);
    const TWordImage read = reader.Read(plan);
    if (reader.Stopped()) {
        check.Verdict = TKeepEepromVerdict::Stopped;
        check.WordsRead = reader.WordsRead();
        check.WordsPlanned = reader.WordsPlanned();
        return check;
    }
    check.ConfigWord = read.at(ConfigWordAddress);
    if (part.ProtectsCode(check.ConfigWord) || part.ProtectsData(check.ConfigWord))
        check.Verdict = TKeepEepromVerdict::ChipProtected;
    return check;
}

TImageCheck TWholeChipJob::CheckImage(const TChipImage& image, bool endRecord, TImageUse use,
                                      TMemoryReach reach) {
    TImageCheck check;
    if (!endRecord) {
        check.Problem = TImageProblem::NoEndRecord;
        return check;
    }
    check.OutsideByte = FirstCellOutsideChip(image, reach);
    check.Reach = reach;
    if (check.OutsideByte) {
        check.Problem = TImageProblem::CellOutsideChip;
        return check;
    }
    if (!HoldsCells(image))
        check.Problem = use == TImageUse::Verify ? TImageProblem::NothingToCompare
                                                 : TImageProblem::NothingToProgram;
    return check;
}

TProtection TWholeChipJob::ProtectionOf(const TPart& part, std::uint16_t config) {
    TProtection protection;
    protection.Code = part.ProtectsCode(config);
    protection.FirstProtectedWord = part.FirstProtectedWord(config);
    protection.Data = part.EepromBytes > 0 && part.ProtectsData(config);
    return protection;
}

TBlankCheck TWholeChipJob::CheckBlank(const TPart& part, bool eeprom) {
    const TReadPlan plan = TReadPlan::ErasedCells(part, eeprom);
    Begin(TJobStage::BlankCheck);
    const TPartInUse inUse(Icsp, &part);
    TChipReader reader(Icsp, Progress, Stop);
    const TWordImage read = reader.Read(plan);
    TBlankCheck check;
    check.WordsRead = reader.WordsRead();
    check.WordsPlanned = reader.WordsPlanned();
    if (reader.Stopped()) {
        check.Stopped = true;
        return check;
    }
    check.Cells = static_cast<long>(read.size());
    check.Read = read;
    check.EepromBytes = plan.EepromCount();
    const TNotErased notErased = NotErasedIn(read, plan);
    check.NotErased = notErased.Count;
    check.First = notErased.First;
    return check;
}

TNotErased TWholeChipJob::NotErasedIn(const TWordImage& read, const TReadPlan& plan) {
    TNotErased found;
    for (const auto& [address, word] : read) {
        if (!plan.Holds(address) || IsErasedCell(address, word))
            continue;
        ++found.Count;
        if (!found.First)
            found.First.emplace(address, word);
    }
    return found;
}

TEraseResult TWholeChipJob::Erase(const TPart& part, bool keepEeprom) {
    TEraseResult result;
    const TPartInUse inUse(Icsp, &part);
    Icsp.EraseWholeChip(part, keepEeprom);
    Icsp.ResetTarget();
    if (!AllowsBlockWrites(Icsp.GetTiming()))
        return result;
    result.ReadBack = true;
    result.Blank = CheckBlank(part, !keepEeprom);
    return result;
}

TJobResult TWholeChipJob::Program(const TChipImage& image, const TJobRequest& request) {
    TJobResult result;
    const auto outside = [&result, &image](TMemoryReach reach) {
        result.OutsideByte = FirstCellOutsideChip(image, reach);
        result.OutsideReach = reach;
        if (result.OutsideByte)
            result.Outcome = TJobOutcome::CellOutsideChip;
        return result.OutsideByte.has_value();
    };
    // No part holds it, or nothing at all: refused before the chip is touched.
    if (outside(WidestParts()))
        return result;
    if (!HoldsCells(image)) {
        result.Outcome = TJobOutcome::NothingToProgram;
        return result;
    }
    result.Only = request.Only;
    if (request.Only.Any()) {
        // Nothing of the regions in the file: refused before the chip is touched.
        if (RegionWords(image, request.Only).empty() &&
            !(request.Only.Eeprom && !image.Eeprom.empty()) &&
            !(request.Only.Program && HasProgramWords(image)))
            result.RegionRefusal = TRegionRefusal::NothingInFile;
        if (result.RegionRefusal != TRegionRefusal::None) {
            result.Outcome = TJobOutcome::RegionRefused;
            return result;
        }
    }
    result.Device = CheckDevice(request.Device);
    if (result.Device.Part == nullptr) {
        result.Outcome = TJobOutcome::DeviceRefused;
        return result;
    }
    const TPart& part = *result.Device.Part;
    result.Part = &part;
    const TPartInUse inUse(Icsp, &part);
    if (outside(ReachOf(result.Device)))
        return result;
    if (const auto config = image.Words.find(ConfigWordAddress); config != image.Words.end()) {
        result.ConfigWord = config->second;
        result.Protection = ProtectionOf(part, config->second);
    }
    if (request.Only.Any()) {
        ProgramRegions(image, part, result);
        return result;
    }
    if (request.KeepEeprom) {
        result.KeepEeprom = CheckKeepEeprom(part);
        switch (result.KeepEeprom.Verdict) {
        case TKeepEepromVerdict::Possible:
            break;
        case TKeepEepromVerdict::Stopped:
            result.Outcome = TJobOutcome::Interrupted;
            return result;
        case TKeepEepromVerdict::EraseTakesEeprom:
        case TKeepEepromVerdict::ChipProtected:
            result.Outcome = TJobOutcome::KeepEepromRefused;
            return result;
        }
    }
    result.CellsLeftOut = image.Words.contains(DeviceIdAddress) ? 1 : 0;
    Begin(TJobStage::Program);
    TImageProgrammer programmer(Icsp, Progress, Stop, StepStart);
    const bool ownSequence = AllowsBlockWrites(Icsp.GetTiming());
    // The window's timing keeps its word-by-word sequence, erased words and all.
    // A part whose block cycle may erase the block before it programs (the
    // 88x's Begin Programming, which no document says only clears bits) has
    // its blocks written whole and read back after, under any timing: word
    // by word, each cycle could clear the words before it in the block.
    const bool wholeBlocks = ownSequence || part.BlockCycleMayErase();
    const TImageOptions options{request.KeepEeprom, wholeBlocks, ownSequence};
    result.Image = programmer.Program(image, part, options);
    switch (result.Image.Outcome) {
    case TImageOutcome::Completed:
        result.Outcome = TJobOutcome::Completed;
        break;
    case TImageOutcome::VerifyError:
        result.Outcome = TJobOutcome::VerifyError;
        break;
    case TImageOutcome::Interrupted:
        result.Outcome = TJobOutcome::Interrupted;
        break;
    }
    return result;
}

} // namespace tolvik
