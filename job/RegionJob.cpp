#include "icsp/IcspCommands.h"
#include "job/WholeChipJob.h"

#include <string_view>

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

TWordImage RegionWords(const TChipImage& image, const TRegionSet& regions) {
    TWordImage words;
    for (const auto& [address, value] : image.Words)
        if ((regions.Ids && address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords) ||
            (regions.Config && address == ConfigWordAddress))
            words[static_cast<std::uint16_t>(address)] = value;
    return words;
}

namespace {

// The families whose ID words and single configuration word are written by
// a cycle that programs the one word (87X: Begin Programming Only; 87XA: its
// ID cycle ends with End Programming, which leaves the other latches at
// 0x3FFF, and its configuration cycle writes 0x2007 alone). The others'
// cycles are not known to spare the neighbouring words, so they are refused.
bool WritesConfigWordsAlone(const TPart& part) {
    const std::string_view family(part.Family->Name);
    return family == "PIC16F87X" || family == "PIC16F87XA";
}

// Whether `next` protects a cell that `now` leaves readable.
bool ProtectsMore(const TProtection& next, const TProtection& now) {
    return (next.Data && !now.Data) ||
           (next.Code && (!now.Code || next.FirstProtectedWord < now.FirstProtectedWord));
}

} // namespace

void TWholeChipJob::ProgramRegions(const TChipImage& image, const TPart& part, TJobResult& result) {
    const TRegionSet& only = result.Only;
    const auto refuse = [&result](TRegionRefusal why) {
        result.RegionRefusal = why;
        result.Outcome = TJobOutcome::RegionRefused;
    };
    const TWordImage words = RegionWords(image, only);
    if ((only.Ids || only.Config) && !WritesConfigWordsAlone(part)) {
        refuse(TRegionRefusal::FamilyNotAlone);
        return;
    }
    // A byte cycle that only clears bits (Begin Programming Only) leaves the
    // old byte ANDed with the new one: without the chip's erase it cannot be
    // trusted to write a byte alone.
    const bool eeprom = only.Eeprom && !image.Eeprom.empty();
    if (eeprom && part.Family->EepromWrite.Begin != IcspCommand::BeginEraseProgramming) {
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
    if (eeprom && part.ProtectsData(config)) {
        result.ChipConfigWord = config;
        refuse(TRegionRefusal::DataProtected);
        return;
    }
    // Programming only clears bits, and whether the 87XA's Begin
    // Erase/Programming at 0x2007 erases the word first is not documented:
    // a word that needs a cleared bit back is refused whatever the cycle.
    for (const auto& [address, value] : words) {
        const std::uint16_t mask =
            address == ConfigWordAddress ? part.ConfigBits(address) : WordMask;
        const std::uint16_t held = chip.at(address);
        if ((value & ~held & mask) != 0) {
            result.CellKey = address;
            result.Image.ChipValue = held;
            result.Image.FileValue = value & WordMask;
            refuse(TRegionRefusal::NeedsSetBit);
            return;
        }
        if (address == ConfigWordAddress &&
            ProtectsMore(ProtectionOf(part, value), ProtectionOf(part, config))) {
            result.Image.ChipValue = held;
            result.Image.FileValue = value & WordMask;
            refuse(TRegionRefusal::TurnsOnProtection);
            return;
        }
    }
    Begin(TJobStage::Program);
    result.Image.Total =
        (eeprom ? static_cast<long>(image.Eeprom.size()) : 0) + static_cast<long>(words.size());
    if (eeprom)
        WriteEepromBytes(image, part, result);
    if (result.Outcome == TJobOutcome::Completed)
        WriteWords(words, part, result);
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
        if ((eeprom && key >= EepromWordBase && image.Eeprom.contains(key - EepromWordBase)) ||
            words.contains(key))
            continue;
        const auto it = now.find(key);
        const std::uint16_t is = it != now.end() ? it->second : was;
        if (is != was) {
            result.Outcome = TJobOutcome::OtherRegionChanged;
            result.CellKey = key;
            result.Image.ChipValue = is;
            result.Image.FileValue = was;
            return;
        }
    }
}

void TWholeChipJob::WriteWords(const TWordImage& words, const TPart& part, TJobResult& result) {
    TImageResult& written = result.Image;
    if (words.empty())
        return;
    Icsp.EnterProgramMode(); // the counter at 0
    for (const auto& [address, value] : words) {
        if (Stop && Stop()) {
            result.Outcome = TJobOutcome::Interrupted;
            break;
        }
        const bool configWord = address == ConfigWordAddress;
        if (StepStart)
            StepStart(configWord ? TImageStep::ConfigWord : TImageStep::Ids);
        const std::uint16_t word = value & WordMask;
        if (configWord) {
            Icsp.WriteConfigurationWord(part, word, address);
        } else {
            Icsp.MoveCounterTo(address);
            Icsp.ProgramCycle(part, word);
        }
        ++written.Written;
        const std::uint16_t mask = configWord ? part.ConfigBits(address) : WordMask;
        const std::uint16_t read = Icsp.ReadProgramWord();
        if ((read & mask) != (word & mask)) {
            written.Outcome = TImageOutcome::VerifyError;
            written.Mismatch =
                TImageCell{configWord ? TImageRegion::Config : TImageRegion::Id, address};
            written.ChipValue = read;
            written.FileValue = word;
            result.Outcome = TJobOutcome::VerifyError;
            break;
        }
        ++written.Done;
        if (Progress)
            Progress(written.Done, written.Total);
    }
    Icsp.ResetTarget();
}

void TWholeChipJob::WriteEepromBytes(const TChipImage& image, const TPart& part,
                                     TJobResult& result) {
    TImageResult& written = result.Image;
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
        Icsp.MoveCounterTo(
            static_cast<std::uint16_t>(address)); // the cell is the counter's low bits
        Icsp.WriteEepromByte(part, byte);         // the cycle erases the byte first
        ++written.Written;
        const std::uint8_t read = Icsp.ReadDataByte();
        if (read != byte) {
            written.Outcome = TImageOutcome::VerifyError;
            written.Mismatch =
                TImageCell{TImageRegion::Eeprom, static_cast<std::uint16_t>(address)};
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
