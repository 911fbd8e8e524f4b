#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "hex/HexProgrammer.h"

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

int CheckDevice(TCliSession& session) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    const std::uint16_t deviceId = session.Icsp().ReadDeviceId();
    session.Icsp().ResetTarget();
    const auto identity = IdentifyDevice(deviceId);
    std::string problem;
    if (deviceId == BlankWord || deviceId == 0) {
        problem =
            "no chip answers: the device ID reads " + WordText(deviceId) +
            (deviceId == 0 ? " (the data line stays low)" : " (nothing drives the data line)") +
            "; check the target's power, the cable and the port (--port " +
            std::to_string(options.Port) + ")";
    } else if (!identity) {
        problem = "the device ID " + WordText(deviceId) + " is not a PIC16F877 or PIC16F877A";
    } else if (options.DeviceAuto) {
        console.SetSelectedPart(*identity->Part);
        console.Detail(std::string("Device: ") + identity->Part->Name + " rev " +
                       std::to_string(identity->Revision));
        return ExitStatus::Done;
    } else if (identity->Part != options.Device) {
        problem = std::string("the chip is a ") + identity->Part->Name + " rev " +
                  std::to_string(identity->Revision) + " (device ID " + WordText(deviceId) +
                  "), not the selected " + options.Device->Name;
    } else {
        return ExitStatus::Done;
    }
    // Forcing needs a variant to go on with: the one --device names.
    if (options.Force && !options.DeviceAuto) {
        console.Error(problem + "; going on as a " + options.Device->Name + " (--force)");
        return ExitStatus::Done;
    }
    console.Error(problem + (options.DeviceAuto ? "" : "; nothing was written (--force goes on)"));
    return ExitStatus::ChipDisagrees;
}

int CheckKeepEeprom(TCliSession& session) {
    TConsole& console = session.Console();
    const TPart& part = console.SelectedPart();
    if (!session.Options().KeepEeprom)
        return ExitStatus::Done;
    if (!part.CanKeepEeprom()) {
        console.Error(std::string("--keep-eeprom: the ") + part.Name +
                      "'s erase always clears data EEPROM; nothing was written");
        return ExitStatus::BadInput;
    }
    TReadPlan plan(part);
    plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "configuration");
    if (!read)
        return InterruptedStatus();
    const std::uint16_t config = read->at(ConfigWordAddress);
    if (part.ProtectsCode(config) || part.ProtectsData(config)) {
        console.Error("--keep-eeprom: the chip is protected (configuration word " +
                      WordText(config) +
                      "), and the erase that clears protection clears data EEPROM too; nothing "
                      "was written");
        return ExitStatus::BadInput;
    }
    return ExitStatus::Done;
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

int InterruptedStatus() {
    return 128 + StopSignal();
}

std::string WordText(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

} // namespace tolvik
