#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "hex/HexProgrammer.h"
#include "job/WholeChipJob.h"

#include <cstdio>

namespace tolvik {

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

int ReportDeviceCheck(TCliSession& session, const TDeviceCheck& check) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    const std::uint16_t deviceId = check.DeviceId;
    std::string problem;
    switch (check.Verdict) {
    case TDeviceVerdict::NoChip:
        problem =
            "no chip answers: the device ID reads " + WordText(deviceId) +
            (deviceId == 0 ? " (the data line stays low)" : " (nothing drives the data line)") +
            "; check the target's power, the cable and the port (--port " +
            std::to_string(options.Port) + ")";
        break;
    case TDeviceVerdict::Unknown:
        problem = "the device ID " + WordText(deviceId) + " is not a " + PartNamesText();
        break;
    case TDeviceVerdict::OtherPart:
        problem = std::string("the chip is a ") + check.Identity->Part->Name + " rev " +
                  std::to_string(check.Identity->Revision) + " (device ID " + WordText(deviceId) +
                  "), not the selected " + options.Device->Name;
        break;
    case TDeviceVerdict::Accepted:
        if (options.DeviceAuto) {
            console.SetSelectedPart(*check.Part);
            console.Detail(std::string("Device: ") + check.Part->Name + " rev " +
                           std::to_string(check.Identity->Revision));
        }
        return ExitStatus::Done;
    }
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
    bar.Start(stage == TJobStage::KeepEepromCheck ? "configuration" : "program", &session.Clock());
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
    file = ReadHexFile(path);
    switch (file.Error) {
    case THexReadError::None:
        return ExitStatus::Done;
    case THexReadError::FileError:
        console.Error(path + ": " + file.Detail);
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
    if (word >= EepromWordBase)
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
