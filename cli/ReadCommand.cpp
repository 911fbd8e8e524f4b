#include "cli/Commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace tolvik {
namespace {

// The output is written beside the target under a name of its own and
// renamed over it only when the whole read succeeded: a failed or stopped
// read leaves an earlier file as it was.
class TOutputFile {
public:
    explicit TOutputFile(std::string path)
        : Path(std::move(path)), TempPath(Path + ".tolvik-" + std::to_string(getpid())) {}
    ~TOutputFile() {
        if (Opened && !Committed) {
            Out.close();
            std::remove(TempPath.c_str());
        }
    }
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    // Empty, or the reason the file cannot be written.
    std::string Open() {
        std::error_code ec;
        if (std::filesystem::is_directory(Path, ec))
            return std::strerror(EISDIR);
        Out.open(TempPath, std::ios::binary | std::ios::trunc);
        if (!Out)
            return std::strerror(errno);
        Opened = true;
        return {};
    }
    std::string Commit(const std::string& text) {
        Out << text;
        Out.close();
        if (!Out)
            return "write failed";
        // Replaces an existing file on every system (std::rename does not on Windows).
        std::error_code ec;
        std::filesystem::rename(TempPath, Path, ec);
        if (ec)
            return ec.message();
        Committed = true;
        return {};
    }

private:
    std::string Path;
    std::string TempPath;
    std::ofstream Out;
    bool Opened = false;
    bool Committed = false;
};

} // namespace

// The whole chip into a HEX file laid out as gpasm lays it out (program
// memory, IDs at byte 0x4000, device ID at 0x400C, configuration word at
// 0x400E, data EEPROM from 0x4200), erased cells left out. "-" writes
// standard output. A protected chip reads its protected memories as 0:
// the file is written only with --force.
int ReadCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    const bool toStdout = path == "-";
    const std::string kept =
        "; nothing was written" + (toStdout ? std::string() : ", " + path + " is as it was");
    // Open the output first: a file that cannot be written should not cost
    // a whole read of the chip.
    TOutputFile file(path);
    if (!toStdout) {
        if (const std::string error = file.Open(); !error.empty()) {
            console.Error(path + ": " + error);
            return ExitStatus::BadInput;
        }
    }
    if (const int status = CheckDevice(session); status != ExitStatus::Done) {
        if (!toStdout)
            console.Error(path + " is as it was");
        return status;
    }
    const TPart& part = console.SelectedPart();
    const std::optional<TWordImage> read =
        ReadChipWithProgress(session, TReadPlan::Everything(part), "read");
    if (!read) {
        if (!toStdout)
            console.Error(path + " is as it was");
        return InterruptedStatus();
    }
    const TWordImage& chip = *read;
    const std::uint16_t config = chip.at(ConfigWordAddress);
    const TProtection protection = TWholeChipJob::ProtectionOf(part, config);
    if (protection.Any()) {
        const std::string text = "the chip is protected (configuration word " + WordText(config) +
                                 "): " + ProtectionText(protection);
        if (!session.Options().Force) {
            console.Error(text + kept + " (--force writes what the chip reads)");
            return ExitStatus::ChipDisagrees;
        }
        console.Error(text + "; written as read (--force)");
    }
    const std::size_t eepromBytes = static_cast<std::size_t>(part.EepromBytes);
    const TChipImage image = ImageOfReadCells(chip);
    const std::string text = FormatChipImage(image, false);
    if (toStdout) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() ||
            std::fflush(stdout) != 0) {
            console.Error("standard output: write failed");
            return ExitStatus::BadInput;
        }
        return ExitStatus::Done; // standard output holds the file and nothing else
    }
    if (const std::string error = file.Commit(text); !error.empty()) {
        console.Error(path + ": " + error + kept);
        return ExitStatus::BadInput;
    }
    std::string summary = "Read " + std::to_string(chip.size() - eepromBytes) + " words and " +
                          std::to_string(eepromBytes) + " data EEPROM bytes into " + path + " (" +
                          std::to_string(image.Words.size() + image.Eeprom.size()) + " not erased)";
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
