#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "hex/HexProgrammer.h"
#include "job/DeviceText.h"
#include "job/WholeChipJob.h"

#include <cstdio>

namespace tolvik {
namespace {

// How a refusal of the input file ends: verify compares, the rest write.
std::string NothingDoneText(const TCliSession& session) {
    return session.Options().Command == TCliCommand::Verify ? "; nothing was compared"
                                                            : "; nothing was written";
}

} // namespace

int ReportImageCheck(TCliSession& session, const TImageCheck& check, const TPart* part) {
    const std::string& path = session.Options().File;
    switch (check.Problem) {
    case TImageProblem::None:
        return ExitStatus::Done;
    case TImageProblem::NoEndRecord:
        session.Console().Error(path + ": the file ends without an end record" +
                                NothingDoneText(session));
        break;
    case TImageProblem::NothingToCompare:
        session.Console().Error(path + ": the file holds no cell of the chip; nothing to compare");
        break;
    case TImageProblem::CellOutsideChip:
        session.Console().Error(path + ": " +
                                CellOutsideText(*check.OutsideByte, part,
                                                part != nullptr ? part->Memory() : check.Reach) +
                                NothingDoneText(session));
        break;
    }
    return ExitStatus::BadInput;
}

const TPart* NamedPart(const TCliOptions& options) {
    return options.DeviceAuto ? nullptr : options.Device;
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

std::optional<TWordImage> ReadChipWithProgress(TCliSession& session, const TReadPlan& plan,
                                               const std::string& label) {
    TConsole& console = session.Console();
    TProgressBar& bar = console.Progress();
    bar.Start(label, &session.Clock());
    TChipReader reader(
        session.Icsp(),
        [&bar](long done, long total) {
            bar.Update(total == 0 ? 100 : static_cast<int>(done * 100 / total), done, total);
        },
        [&console] { return console.StopRequested(); });
    TWordImage words = reader.Read(plan);
    bar.Finish();
    if (reader.Stopped()) {
        console.Error("interrupted: " + label + " stopped after " +
                      std::to_string(reader.WordsRead()) + " of " +
                      std::to_string(reader.WordsPlanned()) + " words read; nothing was written");
        return std::nullopt;
    }
    return words;
}

TDeviceRequest DeviceRequestOf(const TCliOptions& options) {
    if (options.DeviceAuto)
        return {TDevicePolicy::Auto, nullptr};
    return {options.Force ? TDevicePolicy::Force : TDevicePolicy::Named, options.Device};
}

std::string DeviceProblemText(const TCliOptions& options, const TDeviceCheck& check) {
    return DeviceProblemText(check, *options.Device, "--port " + std::to_string(options.Port));
}

int ReportDeviceCheck(TCliSession& session, const TDeviceCheck& check) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    if (check.Verdict == TDeviceVerdict::Accepted) {
        if (options.DeviceAuto) {
            console.SetSelectedPart(*check.Part);
            console.Detail(std::string("Device: ") + check.Part->Name + " rev " +
                           std::to_string(check.Identity->Revision));
        }
        return ExitStatus::Done;
    }
    const std::string problem = DeviceProblemText(options, check);
    if (check.Forced) {
        console.Error(problem + "; going on as a " + check.Part->Name + " (--force)");
        return ExitStatus::Done;
    }
    console.Error(problem + (options.DeviceAuto ? "" : "; nothing was written (--force goes on)"));
    return ExitStatus::ChipDisagrees;
}

int CheckDevice(TCliSession& session) {
    TWholeChipJob job(session.Icsp());
    return ReportDeviceCheck(session, job.CheckDevice(DeviceRequestOf(session.Options())));
}

int ReportKeepEeprom(TCliSession& session, const TPart& part, const TKeepEepromCheck& check) {
    TConsole& console = session.Console();
    switch (check.Verdict) {
    case TKeepEepromVerdict::Possible:
        return ExitStatus::Done;
    case TKeepEepromVerdict::EraseTakesEeprom:
        console.Error(std::string("--keep-eeprom: the ") + part.Name +
                      "'s erase always clears data EEPROM; nothing was written");
        return ExitStatus::BadInput;
    case TKeepEepromVerdict::Stopped:
        console.Error("interrupted: configuration stopped after " +
                      std::to_string(check.WordsRead) + " of " +
                      std::to_string(check.WordsPlanned) + " words read; nothing was written");
        return InterruptedStatus();
    case TKeepEepromVerdict::ChipProtected:
        break;
    }
    console.Error("--keep-eeprom: the chip is protected (configuration word " +
                  WordText(check.ConfigWord) +
                  "), and the erase that clears protection clears data EEPROM too; nothing "
                  "was written");
    return ExitStatus::BadInput;
}

void StartStageBar(TCliSession& session, TJobStage stage) {
    TProgressBar& bar = session.Console().Progress();
    if (bar.Active())
        bar.Finish();
    const char* label = stage == TJobStage::KeepEepromCheck ? "configuration"
                        : stage == TJobStage::BlankCheck    ? "blank-check"
                                                            : "program";
    bar.Start(label, &session.Clock());
}

TWholeChipJob JobWithProgress(TCliSession& session) {
    TConsole& console = session.Console();
    TProgressBar& bar = console.Progress();
    return TWholeChipJob(
        session.Icsp(),
        [&bar](long done, long total) {
            bar.Update(total == 0 ? 100 : static_cast<int>(done * 100 / total), done, total);
        },
        [&console] { return console.StopRequested(); },
        [&session](TJobStage stage) { StartStageBar(session, stage); });
}

std::string CellsCountedText(const TBlankCheck& check) {
    return std::to_string(check.Cells) + " cells (" +
           std::to_string(check.Cells - check.EepromBytes) + " words and " +
           std::to_string(check.EepromBytes) + " data EEPROM bytes)";
}

int ReportBlankCheck(TCliSession& session, const TBlankCheck& check, const std::string& after) {
    TConsole& console = session.Console();
    if (console.Progress().Active())
        console.Progress().Finish();
    if (check.Stopped) {
        console.Error("interrupted: blank-check stopped after " + std::to_string(check.WordsRead) +
                      " of " + std::to_string(check.WordsPlanned) + " words read" + after);
        return InterruptedStatus();
    }
    if (check.NotErased == 0)
        return ExitStatus::Done;
    const auto [address, word] = *check.First;
    const std::string where = address >= EepromWordBase
                                  ? "EEPROM address " + std::to_string(address - EepromWordBase)
                                  : WordText(address);
    console.Error("Not blank: " + std::to_string(check.NotErased) + " of " +
                  CellsCountedText(check) + " are not erased, the first at " + where + " (" +
                  WordText(word) + ")" + after);
    return ExitStatus::ChipDisagrees;
}

int CheckKeepEeprom(TCliSession& session) {
    if (!session.Options().KeepEeprom)
        return ExitStatus::Done;
    const TPart& part = session.Console().SelectedPart();
    TKeepEepromCheck check = JobWithProgress(session).CheckKeepEeprom(part);
    if (session.Console().Progress().Active())
        session.Console().Progress().Finish();
    return ReportKeepEeprom(session, part, check);
}

int LoadImageFile(TCliSession& session, THexReadResult& file) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    if (session.LoadedFile()) {
        file = *session.LoadedFile();
        return ExitStatus::Done; // a refused file ended the run at its first reading
    }
    file = ReadHexFile(path);
    session.LoadedFile() = file;
    switch (file.Error) {
    case THexReadError::None:
        for (const std::string& warning : file.Warnings)
            console.Error(path + ": warning: " + warning);
        return ExitStatus::Done;
    case THexReadError::FileError:
    case THexReadError::TooLarge:
    case THexReadError::Doubtful:
        console.Error(path + ": " + file.Detail + NothingDoneText(session));
        break;
    case THexReadError::NotIntelHex:
        console.Error(std::string(NotIntelHexText) + "\n(" + path + ", " + file.Detail + ")");
        break;
    case THexReadError::ChecksumError:
        console.Error(std::string(ChecksumErrorText) + "\n(" + path + ", " + file.Detail + ")");
        break;
    }
    return ExitStatus::BadInput;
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
        return "Configuration word mismatch: chip " + WordText(chip) + ", file " + WordText(file) +
               " (implemented bits " + WordText(part.ConfigImplemented) + ")";
    }
    return text;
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

int InterruptedStatus() {
    return 128 + StopSignal();
}

std::string WordText(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

} // namespace tolvik
