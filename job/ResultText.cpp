#include "job/ResultText.h"

#include "icsp/ConfigWord.h"
#include "job/DeviceText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tolvik {
namespace {

constexpr std::size_t MismatchesListed = 10;

std::string Counted(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "a, b and c"
std::string Listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

TImageCell CellAt(std::uint16_t key, const TPart& part) {
    if (key >= EepromWordBase)
        return {TImageRegion::Eeprom, static_cast<std::uint16_t>(key - EepromWordBase)};
    if (part.IsConfigWord(key))
        return {TImageRegion::Config, key};
    return {key < part.ProgramWords ? TImageRegion::Program : TImageRegion::Id, key};
}

std::string StopsAfterErase(const TImageResult& image) {
    std::string written =
        std::to_string(image.Written) + " of " + std::to_string(image.Total) + " cells written";
    written += image.Done == image.Written
                   ? " and verified"
                   : ", " + std::to_string(image.Done) + " of them verified";
    return "the chip was erased and " + written + "; the chip is partly programmed";
}

} // namespace

std::string WordText(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

std::string ProtectionText(const TProtection& protection) {
    std::string text;
    if (protection.Code) {
        text = "code protection (program memory";
        if (protection.FirstProtectedWord > 0)
            text += " from " + WordText(protection.FirstProtectedWord);
        text += " reads as 0)";
    }
    if (protection.Data)
        text +=
            std::string(text.empty() ? "" : " and ") + "data protection (data EEPROM reads as 0)";
    return text;
}

std::string ProtectedChipText(const TChipProtection& protection) {
    return "the chip is protected (configuration word " + WordText(protection.ConfigWord) +
           "): " + ProtectionText(protection.Protection);
}

std::string CellMismatchText(const TImageCell& cell, std::uint16_t chip, std::uint16_t file,
                             const TPart& part) {
    char text[112];
    switch (cell.Region) {
    case TImageRegion::Program:
        std::snprintf(text, sizeof text,
                      "Verify error ! at Address %04XH: chip 0x%04X, file 0x%04X", cell.Address,
                      chip, file);
        break;
    case TImageRegion::Id:
        std::snprintf(text, sizeof text, "Verify error ! at ID %04XH: chip 0x%04X, file 0x%04X",
                      cell.Address, chip, file);
        break;
    case TImageRegion::Eeprom:
        std::snprintf(text, sizeof text,
                      "Verify error ! at EEPROM address %02XH: chip 0x%02X, file 0x%02X",
                      cell.Address, chip, file);
        break;
    case TImageRegion::Config:
        return std::string(cell.Address == Config2Address ? "Configuration word 2"
                                                          : "Configuration word") +
               " mismatch: chip " + WordText(chip) + ", file " + WordText(file) +
               " (implemented bits " + WordText(part.ConfigBits(cell.Address)) + ")";
    }
    return text;
}

std::string KeyMismatchText(std::uint16_t key, std::uint16_t chip, std::uint16_t file,
                            const TPart& part) {
    return CellMismatchText(CellAt(key, part), chip, file, part);
}

std::string CellOutsideText(std::uint32_t byteAddress, const TPart* part, TMemoryReach reach) {
    char text[160];
    const std::uint32_t word = byteAddress / 2;
    const std::string chip =
        part != nullptr ? std::string("the ") + part->Name : "no part has more; the widest";
    if (word >= EepromWordBase && byteAddress <= 0xFFFF) // data EEPROM's window of the file
        std::snprintf(text, sizeof text, "0x%04X (data EEPROM byte %u; %s has %d)", byteAddress,
                      word - EepromWordBase, chip.c_str(), reach.EepromBytes);
    else if (word >= ConfigSpaceStart && word < ConfigSpaceStart + ConfigSpaceWords)
        std::snprintf(text, sizeof text,
                      "0x%04X (word 0x%04X: not an ID location or the "
                      "configuration word)",
                      byteAddress, word);
    else if (word < ConfigSpaceStart)
        std::snprintf(text, sizeof text,
                      "0x%04X (program word 0x%04X; %s has %u program words, 0x0000-0x%04X)",
                      byteAddress, word, chip.c_str(), reach.ProgramWords, reach.ProgramWords - 1U);
    else
        std::snprintf(text, sizeof text, "0x%04X (no cell of the chip)", byteAddress);
    return std::string("byte address ") + text + " is beyond the chip";
}

std::string FileCellsText(const TWordImage& cells) {
    std::size_t program = 0;
    std::size_t ids = 0;
    std::size_t eeprom = 0;
    bool config = false;
    bool config2 = false;
    for (const auto& [key, value] : cells) {
        program += key < ConfigSpaceStart ? 1 : 0;
        ids += key >= ConfigSpaceStart && key < ConfigSpaceStart + IdWords ? 1 : 0;
        eeprom += key >= EepromWordBase ? 1 : 0;
        config = config || key == ConfigWordAddress;
        config2 = config2 || key == Config2Address;
    }
    std::vector<std::string> parts{Counted(program, "program word", "program words")};
    if (ids > 0)
        parts.push_back(Counted(ids, "ID word", "ID words"));
    if (eeprom > 0)
        parts.push_back(Counted(eeprom, "data EEPROM byte", "data EEPROM bytes"));
    if (config && config2)
        parts.emplace_back("both configuration words");
    else if (config || config2)
        parts.emplace_back(config ? "the configuration word" : "the second configuration word");
    return Listed(parts);
}

std::string CellsCountedText(const TBlankCheck& check) {
    return std::to_string(check.Cells) + " cells (" +
           std::to_string(check.Cells - check.EepromBytes) + " words and " +
           std::to_string(check.EepromBytes) + " data EEPROM bytes)";
}

std::string LeftOutText(const TChipImage& image) {
    std::size_t ids = 0;
    for (const auto& [address, word] : image.Words)
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
    std::vector<std::string> parts;
    if (!image.Eeprom.empty())
        parts.push_back(Counted(image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes"));
    if (ids > 0)
        parts.push_back(Counted(ids, "ID word", "ID words"));
    return parts.empty() ? std::string() : "the file's " + Listed(parts);
}

std::string LeftOutSentence(const TChipImage& image) {
    const std::string what = LeftOutText(image);
    if (what.empty())
        return what;
    std::size_t ids = 0;
    for (const auto& [address, word] : image.Words)
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
    return what + (ids + image.Eeprom.size() == 1 ? " is" : " are") + " not written";
}

std::string ImageProblemText(const TImageCheck& check, TImageUse use, const TPart* part) {
    const std::string nothing =
        use == TImageUse::Verify ? "; nothing was compared" : "; nothing was written";
    switch (check.Problem) {
    case TImageProblem::None:
        break;
    case TImageProblem::NoEndRecord:
        return "the file ends without an end record" + nothing;
    case TImageProblem::NothingToCompare:
        return "the file holds no cell of the chip; nothing to compare";
    case TImageProblem::NothingToProgram:
        return "the file holds no cell of the chip; nothing was erased or written";
    case TImageProblem::CellOutsideChip:
        return CellOutsideText(check.OutsideByte.value_or(0), part,
                               part != nullptr ? part->Memory() : check.Reach) +
               nothing;
    }
    return {};
}

std::string KeepEepromText(const TKeepEepromCheck& check, const TPart& part) {
    switch (check.Verdict) {
    case TKeepEepromVerdict::Possible:
    case TKeepEepromVerdict::Stopped:
        break;
    case TKeepEepromVerdict::EraseTakesEeprom:
        return std::string("the ") + part.Name + "'s erase always clears data EEPROM";
    case TKeepEepromVerdict::ChipProtected:
        return "the chip is protected (configuration word " + WordText(check.ConfigWord) +
               "), and the erase that clears protection clears data EEPROM too";
    }
    return {};
}

std::string ProtectionNoteText(const TJobResult& result) {
    if (!result.ConfigWord || result.Part == nullptr || !result.Protection.Any())
        return {};
    return "the file's configuration word " + WordText(*result.ConfigWord) + " turns on " +
           ProtectionText(result.Protection) + " (" + result.Part->Name +
           "); it is written last, after everything else is verified";
}

std::string NoConfigWordText() {
    return "no configuration word; the chip keeps it erased (" + WordText(BlankWord) + ")";
}

std::string RunStoppedText(const std::string& command, bool erased, long done, long total) {
    if (!erased)
        return command + " stopped before the erase; nothing was written, the chip is as it was";
    return command + " stopped after the erase: the chip was erased and " + std::to_string(done) +
           " of " + std::to_string(total) +
           " words written and verified; the chip is partly programmed";
}

std::string ShortResultText(TChipCommand command, TCommandOutcome outcome) {
    switch (outcome) {
    case TCommandOutcome::Done:
        switch (command) {
        case TChipCommand::Program:
            return "Programmed and verified";
        case TChipCommand::Verify:
            return "Verify OK";
        case TChipCommand::Read:
            return "Chip read";
        case TChipCommand::BlankCheck:
            return "Blank";
        case TChipCommand::Erase:
            return "Erased";
        case TChipCommand::DeviceId:
            return "Device ID read";
        }
        break;
    case TCommandOutcome::FileRefused:
        return command == TChipCommand::Verify ? "Not verified" : "Not written";
    case TCommandOutcome::DeviceRefused:
        return "Wrong or absent chip";
    case TCommandOutcome::Protected:
        return "Protected chip";
    case TCommandOutcome::Disagrees:
        return command == TChipCommand::BlankCheck ? "Not blank"
               : command == TChipCommand::Erase    ? "Not erased"
                                                   : "Verify error";
    case TCommandOutcome::Interrupted:
        return "Stopped";
    }
    return {};
}

std::string OutputRefusedText(const std::string& path, const std::string& error) {
    return (path == "-" ? std::string("standard output") : path) + ": " + error +
           "; the chip was not read";
}

std::string OutputFailedText(const std::string& path, const std::string& error) {
    if (path == "-")
        return "standard output: " + error + "; the file was not written";
    return path + ": " + error + "; the file was not written, " + path + " is as it was";
}

std::string ReadStoppedText(const std::string& command, const TReadStop& stop) {
    return command + " stopped after " + std::to_string(stop.WordsRead) + " of " +
           std::to_string(stop.WordsPlanned) + " words read";
}

std::string RegionsText(const TJobResult& result, const TChipImage& image,
                        const std::string& command) {
    const TImageResult& written = result.Image;
    const TWordImage words = RegionWords(image, result.Only);
    std::vector<std::string> parts;
    if (result.Only.Program) {
        long program = 0;
        for (const auto& [address, value] : image.Words)
            program += address < ConfigSpaceStart ? 1 : 0;
        if (program > 0)
            parts.push_back(
                Counted(static_cast<std::size_t>(program), "program word", "program words"));
    }
    if (result.Only.Eeprom && !image.Eeprom.empty())
        parts.push_back(Counted(image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes"));
    if (const auto ids = words.size() - (words.contains(ConfigWordAddress) ? 1 : 0); ids > 0)
        parts.push_back(Counted(ids, "ID word", "ID words"));
    if (words.contains(ConfigWordAddress))
        parts.push_back("the configuration word");
    const std::string cells = Listed(parts);
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        return "Programmed and verified " + cells + " alone (" + result.Part->Name +
               "); the rest of the chip reads as it did before";
    case TJobOutcome::RegionRefused:
        switch (result.RegionRefusal) {
        case TRegionRefusal::FamilyNotAlone:
            return std::string("--only: the ") + result.Part->Family->Name +
                   "'s program memory, IDs and configuration words are written only with the "
                   "whole chip; nothing was written";
        case TRegionRefusal::CodeProtected:
            return "--only program: the chip's code protection is on (configuration word " +
                   WordText(result.ChipConfigWord) +
                   "); only a chip erase clears it; nothing was written";
        case TRegionRefusal::NothingInFile:
            return "--only: the file holds no cell of those regions; nothing was written";
        case TRegionRefusal::EepromNeedsErase:
            return std::string("--only eeprom: the ") + result.Part->Family->Name +
                   "'s data EEPROM cycle only clears bits, so a byte cannot be rewritten "
                   "without a chip erase; nothing was written";
        case TRegionRefusal::DataProtected:
            return "--only eeprom: the chip's data protection is on (configuration word " +
                   WordText(result.ChipConfigWord) +
                   "); only a chip erase clears it; nothing was written";
        case TRegionRefusal::NeedsSetBit: {
            const TImageCell cell = CellAt(result.CellKey, *result.Part);
            return std::string("--only: the file's ") +
                   (cell.Region == TImageRegion::Config ? "configuration word"
                                                        : "ID word at " + WordText(cell.Address)) +
                   " " + WordText(written.FileValue) + " sets a bit the chip's " +
                   WordText(written.ChipValue) +
                   " has cleared; programming only clears bits, so it needs a chip erase "
                   "(program without --only); nothing was written";
        }
        case TRegionRefusal::TurnsOnProtection:
            return "--only config: the file's configuration word " + WordText(written.FileValue) +
                   " turns on protection the chip's " + WordText(written.ChipValue) +
                   " does not have, and what it hides could not be read back unchanged "
                   "(program without --only); nothing was written";
        case TRegionRefusal::None:
            break;
        }
        return {};
    case TJobOutcome::OtherRegionChanged: {
        const TImageCell cell = CellAt(result.CellKey, *result.Part);
        return CellMismatchText(cell, written.ChipValue, written.FileValue, *result.Part) +
               " (a cell --only did not write: the file value is what the chip held before)";
    }
    case TJobOutcome::VerifyError:
        return CellMismatchText(*written.Mismatch, written.ChipValue, written.FileValue,
                                *result.Part);
    case TJobOutcome::Interrupted:
        if (written.Written == 0)
            return command + " stopped before anything was written; the chip is as it was";
        if (written.Done < written.Total)
            return command + " stopped after " + std::to_string(written.Done) + " of " +
                   std::to_string(written.Total) +
                   " cells were written; the rest of the chip was not touched";
        return command + " stopped while the chip was read back: " + cells +
               " written and verified, the rest of the chip not read back";
    default:
        return ProgramText(result, image, command);
    }
}

std::string ProgramText(const TJobResult& result, const TChipImage& image,
                        const std::string& command) {
    if (result.Only.Any() && result.Outcome != TJobOutcome::DeviceRefused &&
        result.Outcome != TJobOutcome::CellOutsideChip &&
        result.Outcome != TJobOutcome::NothingToProgram)
        return RegionsText(result, image, command);
    const TImageResult& written = result.Image;
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        return "Programmed and verified " + FileCellsText(TChipJob::FileCells(image)) + " (" +
               result.Part->Name + ")";
    case TJobOutcome::VerifyError:
        return CellMismatchText(*written.Mismatch, written.ChipValue, written.FileValue,
                                *result.Part) +
               (written.ExpectedErased ? " (the file leaves it out: the erase did not clear it)"
                                       : "");
    case TJobOutcome::Interrupted:
        if (result.KeepEeprom.Verdict == TKeepEepromVerdict::Stopped)
            return command + " stopped while the configuration word was read (" +
                   std::to_string(result.KeepEeprom.WordsRead) + " of " +
                   std::to_string(result.KeepEeprom.WordsPlanned) +
                   " words read); nothing was written, the chip is as it was";
        if (!written.Erased)
            return command +
                   " stopped before the erase; nothing was written, the chip is as it was";
        return command + " stopped after the erase: " + StopsAfterErase(written);
    case TJobOutcome::KeepEepromRefused:
        return KeepEepromText(result.KeepEeprom, *result.Part) + "; nothing was written";
    case TJobOutcome::CellOutsideChip: {
        TImageCheck check;
        check.Problem = TImageProblem::CellOutsideChip;
        check.OutsideByte = result.OutsideByte;
        check.Reach = result.OutsideReach;
        // Forced onto a smaller chip: the chip that answered is the one too small.
        const TPart* measured = result.Part;
        if (result.Device.Forced && result.Device.Identity) {
            const TMemoryReach chip = result.Device.Identity->Part->Memory();
            if (chip.ProgramWords == check.Reach.ProgramWords &&
                chip.EepromBytes == check.Reach.EepromBytes)
                measured = result.Device.Identity->Part;
        }
        return ImageProblemText(check, TImageUse::Program, measured);
    }
    case TJobOutcome::NothingToProgram: {
        TImageCheck check;
        check.Problem = TImageProblem::NothingToProgram;
        return ImageProblemText(check, TImageUse::Program, nullptr);
    }
    case TJobOutcome::RegionRefused:
    case TJobOutcome::OtherRegionChanged:
        return RegionsText(result, image, command);
    case TJobOutcome::DeviceRefused:
        break;
    }
    return {};
}

std::string VerifyText(const TVerifyResult& result, const std::string& file,
                       const std::string& command) {
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        return "Verify OK: " + FileCellsText(result.Expected) + " match " + file;
    case TCommandOutcome::Disagrees: {
        std::string text;
        std::size_t shown = 0;
        for (const std::uint16_t key : result.Differing) {
            if (++shown > MismatchesListed)
                break;
            if (!text.empty())
                text += '\n';
            text +=
                KeyMismatchText(key, result.Chip.at(key), result.Expected.at(key), *result.Part);
        }
        if (result.Differing.size() > MismatchesListed)
            text += "\n... " + std::to_string(result.Differing.size() - MismatchesListed) + " more";
        if (result.Protection) {
            text += '\n';
            text += ProtectedChipText(*result.Protection) + "; erase it to compare";
        }
        return text;
    }
    case TCommandOutcome::Interrupted:
        return ReadStoppedText(command, result.Stop) + "; nothing was compared";
    case TCommandOutcome::FileRefused:
        return ImageProblemText(result.File, TImageUse::Verify, result.Part);
    case TCommandOutcome::DeviceRefused:
    case TCommandOutcome::Protected:
        break;
    }
    return {};
}

std::string ReadText(const TReadResult& result, const std::string& where,
                     const std::string& command) {
    const std::string kept = "; nothing was written" +
                             (where.empty() || where == "-" ? "" : ", " + where + " is as it was");
    switch (result.Outcome) {
    case TCommandOutcome::Done: {
        const std::size_t eeprom = static_cast<std::size_t>(result.Part->EepromBytes);
        std::string text = "Read " + std::to_string(result.Chip.size() - eeprom) + " words and " +
                           std::to_string(eeprom) + " data EEPROM bytes into " + where + " (" +
                           std::to_string(result.NotErased) + " not erased)";
        const std::uint16_t deviceId = result.Chip.at(DeviceIdAddress);
        if (const auto identity = IdentifyDevice(deviceId))
            text += "; device " + std::string(identity->Part->Name) + " rev " +
                    std::to_string(identity->Revision);
        else
            text += "; device ID " + WordText(deviceId) + " is not a " + PartNamesText();
        return text;
    }
    case TCommandOutcome::Protected:
        return ProtectedChipText(result.Protection) + kept;
    case TCommandOutcome::Interrupted:
        return ReadStoppedText(command, result.Stop) + kept;
    case TCommandOutcome::FileRefused:
    case TCommandOutcome::DeviceRefused:
    case TCommandOutcome::Disagrees:
        break;
    }
    return {};
}

std::string BlankText(const TBlankResult& result, const std::string& command) {
    const TBlankCheck& check = result.Blank;
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        return "Blank: all " + CellsCountedText(check) + " are erased";
    case TCommandOutcome::Disagrees: {
        const auto [address, word] = *check.First;
        const std::string where = address >= EepromWordBase
                                      ? "EEPROM address " + std::to_string(address - EepromWordBase)
                                      : WordText(address);
        std::string text = "Not blank: " + std::to_string(check.NotErased) + " of " +
                           CellsCountedText(check) + " are not erased, the first at " + where +
                           " (" + WordText(word) + ")";
        if (result.Protection)
            text += "; " + ProtectedChipText(*result.Protection);
        return text;
    }
    case TCommandOutcome::Interrupted:
        return ReadStoppedText(command, {check.WordsRead, check.WordsPlanned});
    case TCommandOutcome::FileRefused:
    case TCommandOutcome::DeviceRefused:
    case TCommandOutcome::Protected:
        break;
    }
    return {};
}

std::string EraseText(const TEraseCommandResult& result, const std::string& command) {
    const TBlankCheck& blank = result.Erase.Blank;
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        return std::string("Erased program memory, ID locations, the configuration word") +
               (result.KeepEeprom ? "; data EEPROM kept" : " and data EEPROM") + " (" +
               result.Part->Name + ")" + (result.Erase.ReadBack ? "; all read back erased" : "");
    case TCommandOutcome::Disagrees: {
        TBlankResult asBlank;
        asBlank.Outcome = TCommandOutcome::Disagrees;
        asBlank.Blank = blank;
        return BlankText(asBlank, command) + "; the erase failed";
    }
    case TCommandOutcome::Interrupted:
        if (!result.Erased)
            return command + " stopped while the configuration word was read (" +
                   std::to_string(result.KeepEepromCheck.WordsRead) + " of " +
                   std::to_string(result.KeepEepromCheck.WordsPlanned) +
                   " words read); nothing was erased";
        return command + " stopped during the read-back after the erase (" +
               std::to_string(blank.WordsRead) + " of " + std::to_string(blank.WordsPlanned) +
               " words read back); the erase had finished, the chip is erased";
    case TCommandOutcome::FileRefused:
        return KeepEepromText(result.KeepEepromCheck, *result.Part) + "; nothing was erased";
    case TCommandOutcome::DeviceRefused:
    case TCommandOutcome::Protected:
        break;
    }
    return {};
}

std::string IdText(const TIdResult& result, const std::string& command) {
    if (result.Outcome == TCommandOutcome::Interrupted)
        return ReadStoppedText(command, result.Stop);
    if (result.Device.Identity)
        return IdentityText(*result.Device.Identity, result.Device.DeviceId);
    return {};
}

std::string ConfigWordReport(const TPart& part, std::uint16_t word) {
    std::string text = "Configuration word " + WordText(word) + " (" + part.Name + "):\n" +
                       ConfigWordText(part, word);
    text.pop_back(); // the last line's break: the front end ends the line
    return text;
}

std::string ConfigText(const TConfigResult& result, const std::string& command) {
    if (result.Outcome == TCommandOutcome::Interrupted)
        return ReadStoppedText(command, result.Stop);
    if (result.Part == nullptr)
        return {};
    std::string text = ConfigWordReport(*result.Part, result.Word);
    if (result.Word2) {
        text += "\nConfiguration word 2 " + WordText(*result.Word2) + " (" + result.Part->Name +
                "):\n" + ConfigWordText(*result.Part, *result.Word2, Config2Address);
        text.pop_back();
    }
    return text;
}

std::string ImageRegionsText(const TChipImage& image) {
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    std::size_t program = 0;
    std::uint16_t first = 0;
    std::uint16_t last = 0;
    std::size_t ids = 0;
    for (const auto& [address, word] : image.Words) {
        if (address < ConfigSpaceStart) {
            first = program == 0 ? address : first;
            last = address;
            ++program;
        }
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
    }
    std::vector<std::string> parts;
    std::string words = count(program, "program word", "program words");
    if (program > 0)
        words += " (" + WordText(first) + (first == last ? "" : "-" + WordText(last)) + ")";
    parts.push_back(words);
    parts.push_back(count(ids, "ID word", "ID words"));
    const auto config = image.Words.find(ConfigWordAddress);
    parts.push_back(config != image.Words.end()
                        ? "the configuration word " + WordText(config->second)
                        : std::string("no configuration word"));
    std::string eeprom = count(image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes");
    if (!image.Eeprom.empty()) {
        char range[24];
        std::snprintf(range, sizeof range, " (0x%02X-0x%02X)", image.Eeprom.begin()->first,
                      image.Eeprom.rbegin()->first);
        eeprom += range;
    }
    parts.push_back(eeprom);
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

std::string FileFitText(const TFileFit& fit, const TChipImage& image, const TPart* named) {
    if (fit.Fitting.empty())
        return {};
    std::string text;
    if (named != nullptr) {
        text = std::string("Fits the ") + named->Name;
    } else {
        text = "Fits";
        for (std::size_t i = 0; i < fit.Fitting.size(); ++i)
            text += (i == 0 ? " " : ", ") + std::string(ShortPartName(*fit.Fitting[i]));
    }
    const auto config = image.Words.find(ConfigWordAddress);
    if (config == image.Words.end())
        return text;
    // The fields are the family's; the ranges the smallest fitting part's.
    std::vector<const TPartFamily*> shown;
    for (const TPart* part : fit.Fitting) {
        if (std::find(shown.begin(), shown.end(), part->Family) != shown.end())
            continue;
        shown.push_back(part->Family);
        text += "\n" + ConfigWordReport(*part, config->second);
    }
    return text;
}

std::string FileMisfitText(const TFileFit& fit, const TChipImage& image, const TPart* named) {
    if (!fit.Fitting.empty())
        return {};
    if (named != nullptr) {
        const TImageCheck& check = fit.NamedRefusal;
        if (check.Problem == TImageProblem::CellOutsideChip)
            return std::string("does not fit the ") + named->Name + ": " +
                   CellOutsideText(check.OutsideByte.value_or(0), named, named->Memory());
        return "the file holds no cell of the chip";
    }
    if (image.FirstOutside)
        return "fits no part: " + CellOutsideText(*image.FirstOutside, nullptr, WidestParts());
    return "the file holds no cell of any part";
}

std::string SlowChipHintText(double waitScale) {
    if (waitScale >= 2.0)
        return {};
    return "a chip slower than its data sheet reads back wrong after a write: twice every "
           "programming and erase wait may program it";
}

const char* ImageStepText(TImageStep step) {
    switch (step) {
    case TImageStep::Erase:
        return "erase";
    case TImageStep::ProgramMemory:
        break;
    case TImageStep::ReadBack:
        return "read-back";
    case TImageStep::Ids:
        return "ID locations";
    case TImageStep::Eeprom:
        return "data EEPROM";
    case TImageStep::ConfigWord:
        return "configuration word";
    }
    return "program memory";
}

} // namespace tolvik
