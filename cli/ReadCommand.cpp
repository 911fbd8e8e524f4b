#include "cli/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tolvik {

// The whole chip into a HEX file laid out as gpasm lays it out (program
// memory, IDs at byte 0x4000, device ID at 0x400C, configuration word at
// 0x400E, data EEPROM from 0x4200), erased cells left out. "-" writes
// standard output.
int ReadCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    const bool toStdout = path == "-";
    // Open the output first: a file that cannot be written should not cost
    // a whole read of the chip.
    std::ofstream file;
    if (!toStdout) {
        file.open(path, std::ios::binary | std::ios::trunc);
        if (!file) {
            console.Error(path + ": " + std::strerror(errno));
            return ExitStatus::BadInput;
        }
    }
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const std::optional<TWordImage> read =
        ReadChipWithProgress(session, TReadPlan::Everything(console.SelectedPart()), "read");
    if (!read)
        return InterruptedStatus(); // the output keeps what the open left: nothing
    const TWordImage& chip = *read;
    const std::size_t eepromBytes = static_cast<std::size_t>(console.SelectedPart().EepromBytes);
    TChipImage kept;
    for (const auto& [address, word] : chip) {
        if (address >= EepromWordBase) {
            if (word != BlankEepromByte)
                kept.Eeprom.emplace(address - EepromWordBase, static_cast<std::uint8_t>(word));
        } else if (word != BlankWord) {
            kept.Words.emplace(address, word);
        }
    }
    const std::string text = FormatChipImage(kept, false);
    if (toStdout) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            console.Error("standard output: write failed");
            return ExitStatus::BadInput;
        }
        return ExitStatus::Done; // standard output holds the file and nothing else
    }
    file << text;
    file.flush();
    if (!file) {
        console.Error(path + ": write failed");
        return ExitStatus::BadInput;
    }
    std::string summary = "Read " + std::to_string(chip.size() - eepromBytes) + " words and " +
                          std::to_string(eepromBytes) + " data EEPROM bytes into " + path + " (" +
                          std::to_string(kept.Words.size() + kept.Eeprom.size()) + " not erased)";
    const std::uint16_t deviceId = chip.at(DeviceIdAddress);
    if (const auto identity = IdentifyDevice(deviceId))
        summary += "; device " + std::string(identity->Part->Name) + " rev " +
                   std::to_string(identity->Revision);
    else
        summary += "; device ID " + WordText(deviceId) + " is not a " + PartNamesText();
    console.Result(summary);
    return ExitStatus::Done;
}

} // namespace tolvik
