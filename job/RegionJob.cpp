#include "icsp/IcspCommands.h"
#include "job/WholeChipJob.h"

namespace tolvik {

std::optional<TRegionSet> ParseRegions(std::string_view names) {
    TRegionSet set;
    while (true) {
        const std::size_t comma = names.find(',');
        const std::string_view name = names.substr(0, comma);
        if (name == "program")
            set.Program = true;
        else if (name == "ids")
            set.Ids = true;
        else if (name == "eeprom")
            set.Eeprom = true;
        else if (name == "config")
            set.Config = true;
        else
            return std::nullopt;
        if (comma == std::string_view::npos)
            return set;
        names.remove_prefix(comma + 1);
    }
}

void TWholeChipJob::ProgramRegions(const TChipImage& image, const TPart& part,
                                   TJobResult& result) {
    const auto refuse = [&result](TRegionRefusal why) {
        result.RegionRefusal = why;
        result.Outcome = TJobOutcome::RegionRefused;
    };
    // A byte cycle that only clears bits (Begin Programming Only) leaves the
    // old byte ANDed with the new one: without the chip's erase it cannot be
    // trusted to write a byte alone.
    if (part.Family->EepromWrite.Begin != IcspCommand::BeginEraseProgramming) {
        refuse(TRegionRefusal::EepromNeedsErase);
        return;
    }
    const TReadPlan plan = TReadPlan::Everything(part);
    Begin(TJobStage::Read);
    TChipReader before(Icsp, Progress, Stop);
    const TWordImage chip = before.Read(plan);
    if (before.Stopped()) {
        result.Outcome = TJobOutcome::Interrupted;
        return;
    }
    const std::uint16_t config = chip.at(ConfigWordAddress);
    if (part.ProtectsData(config)) {
        result.ChipConfigWord = config;
        refuse(TRegionRefusal::DataProtected);
        return;
    }
    Begin(TJobStage::Program);
    WriteEepromBytes(image, part, result);
    if (result.Outcome != TJobOutcome::Completed)
        return;
    // Every cell the job did not write must read as it did before.
    Begin(TJobStage::Verify);
    TChipReader after(Icsp, Progress, Stop);
    const TWordImage now = after.Read(plan);
    if (after.Stopped()) {
        result.Outcome = TJobOutcome::Interrupted;
        return;
    }
    for (const auto& [key, was] : chip) {
        if (key >= EepromWordBase && image.Eeprom.contains(key - EepromWordBase))
            continue;
        const auto it = now.find(key);
        const std::uint16_t is = it != now.end() ? it->second : was;
        if (is != was) {
            result.Outcome = TJobOutcome::OtherRegionChanged;
            result.ChangedKey = key;
            result.Image.ChipValue = is;
            result.Image.FileValue = was;
            return;
        }
    }
}

void TWholeChipJob::WriteEepromBytes(const TChipImage& image, const TPart& part,
                                     TJobResult& result) {
    TImageResult& written = result.Image;
    written.Total = static_cast<long>(image.Eeprom.size());
    if (StepStart)
        StepStart(TImageStep::Eeprom);
    if (Progress)
        Progress(0, written.Total);
    Icsp.EnterProgramMode(); // the counter at 0
    for (const auto& [address, value] : image.Eeprom) {
        if (Stop && Stop()) {
            result.Outcome = TJobOutcome::Interrupted;
            break;
        }
        const auto byte = static_cast<std::uint8_t>(value & 0xFF);
        Icsp.MoveCounterTo(static_cast<std::uint16_t>(address)); // the cell is the counter's low bits
        Icsp.WriteEepromByte(part, byte); // the cycle erases the byte first
        ++written.Written;
        const std::uint8_t read = Icsp.ReadDataByte();
        if (read != byte) {
            written.Outcome = TImageOutcome::VerifyError;
            written.Mismatch = TImageCell{TImageRegion::Eeprom, static_cast<std::uint16_t>(address)};
            written.ChipValue = read;
            written.FileValue = byte;
            result.Outcome = TJobOutcome::VerifyError;
            break;
        }
        ++written.Done;
        if (Progress)
            Progress(written.Done, written.Total);
    }
    Icsp.ResetTarget();
}

} // namespace tolvik
