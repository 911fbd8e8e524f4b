#include "cli/Commands.h"

namespace tolvik {
namespace {

constexpr int MismatchesShown = 10;

TImageCell CellAt(std::uint16_t key, const TPart& part) {
    if (key >= EepromWordBase)
        return {TImageRegion::Eeprom, static_cast<std::uint16_t>(key - EepromWordBase)};
    if (key == ConfigWordAddress)
        return {TImageRegion::Config, key};
    return {key < part.ProgramWords ? TImageRegion::Program : TImageRegion::Id, key};
}

// "; the chip is protected ...", when the chip's configuration word says
// the mismatches may be protection's zeros. Read only after a mismatch, so
// that a passing verify reads no more than the file's cells.
std::string ProtectedChipText(TCliSession& session, const TPart& part, const TWordImage& read) {
    std::uint16_t config = 0;
    if (const auto it = read.find(ConfigWordAddress); it != read.end()) {
        config = it->second;
    } else {
        TReadPlan plan(part);
        plan.Config.set(ConfigWordAddress - ConfigSpaceStart);
        TChipReader reader(session.Icsp(), {});
        const TWordImage words = reader.Read(plan);
        const auto word = words.find(ConfigWordAddress);
        if (word == words.end())
            return ""; // stopped
        config = word->second;
    }
    const TProtection protection = TWholeChipJob::ProtectionOf(part, config);
    if (!protection.Any())
        return "";
    return "\nthe chip is protected (configuration word " + WordText(config) +
           "): " + ProtectionText(protection) + "; erase it to compare";
}

} // namespace

// The chip against the file, reading only: every program word, ID word and
// data EEPROM byte the file holds, and its configuration word on the bits
// the variant implements.
int VerifyCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    // What program would refuse is refused here too, before the chip is touched.
    if (const int status = ReportImageCheck(
            session,
            TWholeChipJob::CheckImage(file.Image, file.EndRecord, TImageUse::Verify, WidestParts()),
            NamedPart(session.Options()));
        status != ExitStatus::Done)
        return status;
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TPart& part = console.SelectedPart();
    if (const int status = ReportImageCheck(
            session, TWholeChipJob::CheckImage(file.Image, true, TImageUse::Verify, part.Memory()),
            &part);
        status != ExitStatus::Done)
        return status;

    // The file's value of each cell read, by the reader's keys.
    TWordImage expected;
    TReadPlan plan(part);
    for (const auto& [address, word] : file.Image.Words) {
        if (address < part.ProgramWords) {
            plan.Program[address] = true;
            expected[address] = word & WordMask;
        } else if (address < ConfigSpaceStart + IdWords || address == ConfigWordAddress) {
            plan.Config.set(address - ConfigSpaceStart);
            expected[address] = word & WordMask;
        }
    }
    for (const auto& [address, byte] : file.Image.Eeprom) {
        plan.Eeprom[static_cast<std::size_t>(address)] = true;
        expected[static_cast<std::uint16_t>(EepromWordBase + address)] = byte;
    }
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "verify");
    if (!read)
        return InterruptedStatus();

    int mismatches = 0;
    std::string report;
    const std::uint16_t mask = part.ConfigImplemented;
    for (const auto& [key, want] : expected) {
        const auto it = read->find(key);
        const std::uint16_t word =
            it != read->end() ? it->second : static_cast<std::uint16_t>(~want);
        const bool same = key == ConfigWordAddress ? ((word ^ want) & mask) == 0 : word == want;
        if (same)
            continue;
        if (++mismatches <= MismatchesShown) {
            // Built by appending: "\n" + string here trips a false
            // -Wrestrict inside libstdc++ with GCC 12 at -O3.
            if (!report.empty())
                report += '\n';
            report += CellMismatchText(CellAt(key, part), word, want, part);
        }
    }
    if (mismatches > MismatchesShown)
        report += "\n... " + std::to_string(mismatches - MismatchesShown) + " more";
    if (mismatches > 0) {
        console.Error(report + ProtectedChipText(session, part, *read));
        return ExitStatus::ChipDisagrees;
    }
    const auto count = [](std::size_t n, const char* what) {
        return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
    };
    const auto programWords = static_cast<std::size_t>(plan.ProgramCount());
    const std::size_t ids = plan.Config.count() - (plan.Config.test(7) ? 1 : 0);
    std::string text = "Verify OK: " + count(programWords, "program word");
    if (ids > 0)
        text += ", " + count(ids, "ID word");
    if (plan.EepromCount() > 0)
        text += ", " + count(static_cast<std::size_t>(plan.EepromCount()), "data EEPROM byte");
    if (plan.Config.test(7))
        text += " and the configuration word";
    console.Result(text + " match " + path);
    return ExitStatus::Done;
}

} // namespace tolvik
