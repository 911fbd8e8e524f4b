#include "job/ChipJob.h"

namespace tolvik {

TWordImage TChipJob::FileCells(const TChipImage& image) {
    TWordImage cells;
    for (const auto& [address, word] : image.Words) {
        // The configuration words; a calibration word is the chip's own.
        if (address < ConfigSpaceStart + IdWords || address == ConfigWordAddress ||
            address == Config2Address)
            cells[address] = word & WordMask;
    }
    for (const auto& [address, byte] : image.Eeprom)
        cells[static_cast<std::uint16_t>(EepromWordBase + address)] = byte;
    return cells;
}

TWholeChipJob TChipJob::Whole() {
    return TWholeChipJob(Icsp, Progress, Stop, StageStart, StepStart);
}

std::optional<TWordImage> TChipJob::ReadPlan(const TReadPlan& plan, TReadStop& stop,
                                             TJobStage stage) {
    if (StageStart)
        StageStart(stage);
    TChipReader reader(Icsp, Progress, Stop);
    TWordImage read = reader.Read(plan);
    if (!reader.Stopped())
        return read;
    stop.WordsRead = reader.WordsRead();
    stop.WordsPlanned = reader.WordsPlanned();
    return std::nullopt;
}

// The configuration word from what was read, or read for the purpose (only
// after a mismatch, so that a passing verify reads no more than the file's
// cells); nothing when it protects nothing or a stop ended the read.
std::optional<TChipProtection> TChipJob::ProtectionRead(const TPart& part, const TWordImage& read) {
    TChipProtection found;
    if (const auto it = read.find(ConfigWordAddress); it != read.end()) {
        found.ConfigWord = it->second;
    } else {
        TReadPlan plan(part);
        plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
        TChipReader reader(Icsp, {});
        const TWordImage words = reader.Read(plan);
        const auto word = words.find(ConfigWordAddress);
        if (word == words.end())
            return std::nullopt;
        found.ConfigWord = word->second;
    }
    found.Protection = TWholeChipJob::ProtectionOf(part, found.ConfigWord);
    if (!found.Protection.Any())
        return std::nullopt;
    return found;
}

TJobResult TChipJob::Program(const TChipImage& image, const TJobRequest& request) {
    return Whole().Program(image, request);
}

TVerifyResult TChipJob::Verify(const TChipImage& image, bool endRecord,
                               const TDeviceRequest& request) {
    TVerifyResult result;
    // What program would refuse is refused here too, before the chip is touched.
    const TMemoryReach widest = request.Part != nullptr ? request.Part->Memory() : WidestParts();
    result.File = TWholeChipJob::CheckImage(image, endRecord, TImageUse::Verify, widest);
    if (result.File.Problem != TImageProblem::None) {
        result.Outcome = TCommandOutcome::FileRefused;
        result.Part = request.Part; // what the cells were measured by
        return result;
    }
    if (!PartThatAnswered(request, result))
        return result;
    const TPart& part = *result.Part;
    result.File = TWholeChipJob::CheckImage(image, true, TImageUse::Verify,
                                            TWholeChipJob::ReachOf(result.Device));
    if (result.File.Problem != TImageProblem::None) {
        result.Outcome = TCommandOutcome::FileRefused;
        return result;
    }
    result.Expected = FileCells(image);
    TReadPlan plan(part);
    for (const auto& [key, value] : result.Expected) {
        if (key >= EepromWordBase)
            plan.Eeprom.at(key - EepromWordBase) = true;
        else if (key < part.ProgramWords)
            plan.Program.at(key) = true;
        else
            plan.Config.set(key - ConfigSpaceStart);
    }
    std::optional<TWordImage> read = ReadPlan(plan, result.Stop, TJobStage::Verify);
    if (!read) {
        result.Outcome = TCommandOutcome::Interrupted;
        return result;
    }
    result.Chip = std::move(*read);
    for (const auto& [key, want] : result.Expected) {
        const std::uint16_t chip = result.Chip.at(key);
        const std::uint16_t differ =
            part.IsConfigWord(key) ? (chip ^ want) & part.ConfigBits(key) : chip ^ want;
        if (differ != 0)
            result.Differing.push_back(key);
    }
    if (!result.Differing.empty()) {
        result.Outcome = TCommandOutcome::Disagrees;
        result.Protection = ProtectionRead(part, result.Chip);
    }
    return result;
}

TReadResult TChipJob::Read(const TDeviceRequest& request) {
    TReadResult result;
    if (!PartThatAnswered(request, result))
        return result;
    const TPart& part = *result.Part;
    std::optional<TWordImage> read =
        ReadPlan(TReadPlan::Everything(part), result.Stop, TJobStage::Read);
    if (!read) {
        result.Outcome = TCommandOutcome::Interrupted;
        return result;
    }
    result.Chip = std::move(*read);
    result.Image = ImageOfReadCells(result.Chip);
    result.NotErased =
        TWholeChipJob::NotErasedIn(result.Chip, TReadPlan::ErasedCells(part, true)).Count;
    result.Protection.ConfigWord = result.Chip.at(ConfigWordAddress);
    result.Protection.Protection = TWholeChipJob::ProtectionOf(part, result.Protection.ConfigWord);
    if (result.Protection.Protection.Any())
        result.Outcome = TCommandOutcome::Protected;
    return result;
}

TBlankResult TChipJob::BlankCheck(const TDeviceRequest& request) {
    TBlankResult result;
    if (!PartThatAnswered(request, result))
        return result;
    const TPart& part = *result.Part;
    result.Blank = Whole().CheckBlank(part, true);
    if (result.Blank.Stopped) {
        result.Outcome = TCommandOutcome::Interrupted;
        return result;
    }
    if (result.Blank.NotErased > 0) {
        result.Outcome = TCommandOutcome::Disagrees;
        result.Protection = ProtectionRead(part, result.Blank.Read);
    }
    return result;
}

TEraseCommandResult TChipJob::Erase(const TDeviceRequest& request, bool keepEeprom) {
    TEraseCommandResult result;
    result.KeepEeprom = keepEeprom;
    if (!PartThatAnswered(request, result))
        return result;
    const TPart& part = *result.Part;
    if (keepEeprom) {
        result.KeepEepromCheck = Whole().CheckKeepEeprom(part);
        switch (result.KeepEepromCheck.Verdict) {
        case TKeepEepromVerdict::Possible:
            break;
        case TKeepEepromVerdict::Stopped:
            result.Outcome = TCommandOutcome::Interrupted;
            return result;
        case TKeepEepromVerdict::EraseTakesEeprom:
        case TKeepEepromVerdict::ChipProtected:
            result.Outcome = TCommandOutcome::FileRefused;
            return result;
        }
    }
    result.Erase = Whole().Erase(part, keepEeprom);
    result.Erased = true;
    if (result.Erase.ReadBack && result.Erase.Blank.Stopped)
        result.Outcome = TCommandOutcome::Interrupted;
    else if (result.Erase.ReadBack && result.Erase.Blank.NotErased > 0)
        result.Outcome = TCommandOutcome::Disagrees;
    return result;
}

TIdResult TChipJob::DeviceId(const TDeviceRequest& request, const TPart& readAs) {
    TIdResult result;
    TReadPlan plan(readAs);
    plan.Config.set(DeviceIdAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadPlan(plan, result.Stop, TJobStage::DeviceId);
    if (!read) {
        result.Outcome = TCommandOutcome::Interrupted;
        return result;
    }
    result.Device = TWholeChipJob::JudgeDeviceId(read->at(DeviceIdAddress), request);
    // The ID is what was asked: a forced command still says it is not the part.
    if (result.Device.Verdict != TDeviceVerdict::Accepted)
        result.Outcome = TCommandOutcome::DeviceRefused;
    return result;
}

TConfigResult TChipJob::ConfigWord(const TDeviceRequest& request) {
    TConfigResult result;
    if (!PartThatAnswered(request, result))
        return result;
    TReadPlan plan(*result.Part);
    for (std::uint16_t address = ConfigWordAddress; result.Part->IsConfigWord(address); ++address)
        plan.Config.set(address - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadPlan(plan, result.Stop, TJobStage::Read);
    if (!read) {
        result.Outcome = TCommandOutcome::Interrupted;
        return result;
    }
    result.Word = read->at(ConfigWordAddress);
    if (const auto second = read->find(Config2Address); second != read->end())
        result.Word2 = second->second;
    return result;
}

TFileFit TChipJob::FitFile(const TChipImage& image, const TPart* named) {
    TFileFit fit;
    for (const TPart& part : Parts()) {
        if (named != nullptr && named != &part)
            continue;
        const TImageCheck check =
            TWholeChipJob::CheckImage(image, true, TImageUse::Program, part.Memory());
        if (check.Problem == TImageProblem::None)
            fit.Fitting.push_back(&part);
        else if (named != nullptr)
            fit.NamedRefusal = check;
    }
    return fit;
}

} // namespace tolvik
