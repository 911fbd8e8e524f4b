#include "cli/Commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tolvik {

// The whole chip into a HEX file laid out as gpasm lays it out (program
// memory, IDs at byte 0x4000, device ID at 0x400C, configuration word at
// 0x400E), erased words left out.
int ReadCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    // Open the output first: a file that cannot be written should not cost
    // a whole read of the chip.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        console.Error(path + ": " + std::strerror(errno));
        return ExitStatus::BadInput;
    }
    const std::optional<TWordImage> read =
        ReadChipWithProgress(session, TReadPlan::Everything(), "read");
    if (!read)
        return InterruptedStatus(); // the output keeps what the open left: nothing
    const TWordImage& chip = *read;
    TChipImage kept;
    for (const auto& [address, word] : chip)
        if (word != BlankWord)
            kept.Words.emplace(address, word);
    out << FormatChipImage(kept, false);
    out.flush();
    if (!out) {
        console.Error(path + ": write failed");
        return ExitStatus::BadInput;
    }
    std::string summary = "Read " + std::to_string(chip.size()) + " words into " + path + " (" +
                          std::to_string(kept.Words.size()) + " not erased)";
    const std::uint16_t deviceId = chip.at(DeviceIdAddress);
    if (const auto identity = IdentifyDevice(deviceId))
        summary += "; device " + std::string(DeviceName(identity->Variant)) + " rev " +
                   std::to_string(identity->Revision);
    else
        summary += "; device ID " + WordText(deviceId) + " is not a PIC16F877 or PIC16F877A";
    console.Result(summary);
    return ExitStatus::Done;
}

} // namespace tolvik
