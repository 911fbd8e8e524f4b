#include "cli/Commands.h"
#include "hex/HexProgrammer.h"

#include <cstdio>

namespace tolvik {
namespace {

constexpr int MismatchesShown = 10;

// The run's wording for the address, then both values.
std::string VerifyMismatchLine(std::uint16_t address, std::uint16_t chip, std::uint16_t file) {
    char text[96];
    std::snprintf(text, sizeof text, "Verify error ! at Address %04XH: chip 0x%04X, file 0x%04X",
                  address, chip, file);
    return text;
}

} // namespace

// The chip against the file, reading only: every program-memory word the file
// holds, and its configuration word on the bits the variant implements. IDs
// and data EEPROM are not compared: programming does not write them.
int VerifyCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    const THexReadResult file = ReadHexFile(path);
    switch (file.Error) {
    case THexReadError::None:
        break;
    case THexReadError::FileError:
        console.Error(path + ": " + file.Detail);
        return ExitStatus::BadInput;
    case THexReadError::NotIntelHex:
        console.Error(std::string(NotIntelHexText) + "\n(" + path + ", " + file.Detail + ")");
        return ExitStatus::BadInput;
    case THexReadError::ChecksumError:
        console.Error(std::string(ChecksumErrorText) + "\n(" + path + ", " + file.Detail + ")");
        return ExitStatus::BadInput;
    }

    TReadPlan plan;
    for (const auto& [address, word] : file.Image.Words) {
        if (address < ProgramWords)
            plan.Program.set(address);
        else if (address == ConfigWordAddress)
            plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
    }
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "verify");
    if (!read)
        return InterruptedStatus();
    const TWordImage& chip = *read;

    int mismatches = 0;
    std::string report;
    for (const auto& [address, word] : chip) {
        if (address >= ProgramWords || word == file.Image.Words.at(address))
            continue;
        if (++mismatches <= MismatchesShown) {
            // Built by appending: "\n" + string here trips a false
            // -Wrestrict inside libstdc++ with GCC 12 at -O3.
            if (!report.empty())
                report += '\n';
            report += VerifyMismatchLine(address, word, file.Image.Words.at(address));
        }
    }
    if (mismatches > MismatchesShown)
        report += "\n... " + std::to_string(mismatches - MismatchesShown) + " more";

    bool configMismatch = false;
    if (const auto it = chip.find(ConfigWordAddress); it != chip.end()) {
        const std::uint16_t mask = ConfigImplementedMask(session.Options().Device);
        const std::uint16_t expected = file.Image.Words.at(ConfigWordAddress);
        if (((it->second ^ expected) & mask) != 0) {
            configMismatch = true;
            report += (report.empty() ? "" : "\n") +
                      std::string("Configuration word mismatch: chip ") + WordText(it->second) +
                      ", file " + WordText(expected) + " (implemented bits " + WordText(mask) + ")";
        }
    }

    if (mismatches > 0 || configMismatch) {
        console.Error(report);
        return ExitStatus::ChipDisagrees;
    }
    const long programWords = static_cast<long>(plan.Program.count());
    console.Result("Verify OK: " + std::to_string(programWords) +
                   (programWords == 1 ? " program word" : " program words") +
                   (plan.Config.any() ? " and the configuration word" : "") + " match " + path);
    return ExitStatus::Done;
}

} // namespace tolvik
