#include "icsp/IcspCommands.h"
#include "job/WholeChipJob.h"

#include <string_view>
#include <vector>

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

bool HasProgramWords(const TChipImage& image) {
    return !image.Words.empty() && image.Words.begin()->first < ConfigSpaceStart;
}

namespace {

// A cell that read back other than written: the write stops there.
void FailVerify(TJobResult& result, TImageCell cell, std::uint16_t chip, std::uint16_t file) {
    result.Image.Outcome = TImageOutcome::VerifyError;
    result.Image.Mismatch = cell;
    result.Image.ChipValue = chip;
    result.Image.FileValue = file;
    result.Outcome = TJobOutcome::VerifyError;
}

// Whether `next` protects a cell that `now` leaves readable.
bool ProtectsMore(const TProtection& next, const TProtection& now) {
    return (next.Data && !now.Data) ||
           (next.Code && (!now.Code || next.FirstProtectedWord < now.FirstProtectedWord));
}

} // namespace

void TWholeChipJob::ProgramRegions(const TChipImage& image, const TPart& part, TJobResult& result) {
    const TIcsp::TMoveStop moveStop(Icsp, Stop);
    const TRegionSet& only = result.Only;
    const auto refuse = [&result](TRegionRefusal why) {
        result.RegionRefusal = why;
        result.Outcome = TJobOutcome::RegionRefused;
    };
    const TWordImage words = RegionWords(image, only);
    const bool program = only.Program && HasProgramWords(image);
    if ((program || only.Ids || only.Config) && !part.Family->WritesCellsAlone) {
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
    result.ChipConfigWord = config;
    if (eeprom && part.ProtectsData(config)) {
        refuse(TRegionRefusal::DataProtected);
        return;
    }
    if (program && part.ProtectsCode(config)) {
        refuse(TRegionRefusal::CodeProtected);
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
    long programWords = 0;
    if (program)
        for (const auto& [address, value] : image.Words)
            programWords += address < ConfigSpaceStart ? 1 : 0;
    result.Image.Total = (eeprom ? static_cast<long>(image.Eeprom.size()) : 0) +
                         static_cast<long>(words.size()) + programWords;
    if (eeprom)
        WriteEepromBytes(image, part, result);
    if (result.Outcome == TJobOutcome::Completed)
        WriteWords(words, part, result);
    // Program memory last: whether the 87XA's Begin Erase/Programming leaves
    // its latches loaded is not documented, and an ID cycle after it could
    // program a neighbour from them.
    if (program && result.Outcome == TJobOutcome::Completed)
        RewriteProgramBlocks(image, chip, part, result);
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
            words.contains(key) || (program && key < ConfigSpaceStart && image.Words.contains(key)))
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

void TWholeChipJob::RewriteProgramBlocks(const TChipImage& image, const TWordImage& chip,
                                         const TPart& part, TJobResult& result) {
    TImageResult& written = result.Image;
    if (StepStart)
        StepStart(TImageStep::ProgramMemory);
    const auto block = static_cast<std::uint32_t>(part.WriteLatchWords);
    Icsp.EnterProgramMode(); // the counter at 0
    auto it = image.Words.begin();
    while (it != image.Words.end() && it->first < ConfigSpaceStart) {
        if (Stop && Stop()) {
            result.Outcome = TJobOutcome::Interrupted;
            break;
        }
        const std::uint32_t base = it->first - it->first % block;
        // The block whole: the file's words over what the chip holds.
        std::vector<std::uint16_t> words(block);
        long fromFile = 0;
        for (std::uint32_t i = 0; i < block; ++i) {
            const auto address = static_cast<std::uint16_t>(base + i);
            const auto file = image.Words.find(address);
            fromFile += file != image.Words.end() ? 1 : 0;
            words[i] = (file != image.Words.end() ? file->second : chip.at(address)) & WordMask;
        }
        if (!Icsp.MoveCounterTo(static_cast<std::uint16_t>(base))) {
            result.Outcome = TJobOutcome::Interrupted;
            break;
        }
        Icsp.EraseProgramBlock(part, words);
        written.Written += fromFile;
        for (std::uint32_t i = 0; i < block; ++i) {
            const auto address = static_cast<std::uint16_t>(base + i);
            // Back to the block's first word starts over from 0: a long
            // move a stop can end, the block written and not yet read back.
            if (!Icsp.MoveCounterTo(address)) {
                result.Outcome = TJobOutcome::Interrupted;
                Icsp.ResetTarget();
                return;
            }
            const std::uint16_t read = Icsp.ReadProgramWord();
            if (read != words[i]) {
                FailVerify(result, TImageCell{TImageRegion::Program, address}, read, words[i]);
                Icsp.ResetTarget();
                return;
            }
        }
        written.Done += fromFile;
        if (Progress)
            Progress(written.Done, written.Total);
        while (it != image.Words.end() && it->first < base + block)
            ++it;
    }
    Icsp.ResetTarget();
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
            // An ID: in configuration space, never a long move.
            [[maybe_unused]] const bool reached = Icsp.MoveCounterTo(address);
            Icsp.ProgramCycle(part, word);
        }
        ++written.Written;
        const std::uint16_t mask = configWord ? part.ConfigBits(address) : WordMask;
        const std::uint16_t read = Icsp.ReadProgramWord();
        if ((read & mask) != (word & mask)) {
            FailVerify(result,
                       TImageCell{configWord ? TImageRegion::Config : TImageRegion::Id, address},
                       read, word);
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
        // The cell is the counter's low bits.
        if (!Icsp.MoveCounterTo(static_cast<std::uint16_t>(address))) {
            result.Outcome = TJobOutcome::Interrupted;
            break;
        }
        Icsp.WriteEepromByte(part, byte); // the cycle erases the byte first
        ++written.Written;
        const std::uint8_t read = Icsp.ReadDataByte();
        if (read != byte) {
            FailVerify(result,
                       TImageCell{TImageRegion::Eeprom, static_cast<std::uint16_t>(address)}, read,
                       byte);
            break;
        }
        ++written.Done;
        if (Progress)
            Progress(written.Done, written.Total);
    }
    Icsp.ResetTarget();
}

} // namespace tolvik
