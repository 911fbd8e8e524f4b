#include "app/ChipCommands.h"

#include "job/ImageProgrammer.h"
#include "job/DeviceText.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace tolvik {
namespace {

constexpr std::size_t MismatchesListed = 10;

std::string Counted(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// "a, b and c"
std::string Listed(const std::vector<std::string>& parts) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    return text;
}

bool IsEeprom(std::uint16_t key) {
    return key >= EepromWordBase;
}

// Where a cell is, as the window's verify message names addresses.
std::string CellPlace(std::uint16_t key) {
    char text[40];
    if (IsEeprom(key))
        std::snprintf(text, sizeof text, "EEPROM address %02XH", key - EepromWordBase);
    else if (key == ConfigWordAddress)
        return "the configuration word";
    else if (key >= ConfigSpaceStart)
        std::snprintf(text, sizeof text, "ID %04XH", key);
    else
        std::snprintf(text, sizeof text, "Address %04XH", key);
    return text;
}

std::string MismatchText(std::uint16_t key, std::uint16_t chip, std::uint16_t file) {
    return "Verify error ! at " + CellPlace(key) + ": chip " + HexWord(chip) + ", file " +
           HexWord(file);
}

// The counts of a file's cells, "36 program words, 4 ID words, 15 data
// EEPROM bytes and the configuration word".
std::string CellsText(const TWordImage& cells) {
    std::size_t program = 0;
    std::size_t ids = 0;
    std::size_t eeprom = 0;
    bool config = false;
    for (const auto& [key, value] : cells) {
        program += key < ConfigSpaceStart ? 1 : 0;
        ids += key >= ConfigSpaceStart && key < ConfigSpaceStart + IdWords ? 1 : 0;
        eeprom += IsEeprom(key) ? 1 : 0;
        config = config || key == ConfigWordAddress;
    }
    std::vector<std::string> parts{Counted(program, "program word")};
    if (ids > 0)
        parts.push_back(Counted(ids, "ID word"));
    if (eeprom > 0)
        parts.push_back(Counted(eeprom, "data EEPROM byte"));
    if (config)
        parts.emplace_back("the configuration word");
    return Listed(parts);
}

std::string OutsideText(std::uint32_t byteAddress, const char* consequence) {
    char where[16];
    std::snprintf(where, sizeof where, "0x%04X", byteAddress);
    return std::string("The file holds a cell the chip does not have, at byte address ") + where +
           "; " + consequence;
}

TCommandReport Refused(TCommandOutcome outcome, std::string text, const char* status) {
    TCommandReport report;
    report.Outcome = outcome;
    report.Text = std::move(text);
    report.Status = status;
    return report;
}

} // namespace

TWordImage FileCells(const TChipImage& image) {
    TWordImage cells;
    for (const auto& [address, word] : image.Words) {
        if (address < ConfigSpaceStart + IdWords || address == ConfigWordAddress)
            cells[address] = word & WordMask;
    }
    for (const auto& [address, byte] : image.Eeprom)
        cells[static_cast<std::uint16_t>(EepromWordBase + address)] = byte;
    return cells;
}

std::string HexWord(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

TChipCommands::TChipCommands(TIcsp& icsp, const TPart& selected, int portNumber, TProgress progress,
                             TStopCheck stop)
    : Icsp(icsp), Selected(selected), PortNumber(portNumber), Progress(std::move(progress)),
      Stop(std::move(stop)) {}

std::string TChipCommands::CheckDevice() {
    return DeviceProblem(TWholeChipJob(Icsp).CheckDevice({TDevicePolicy::Named, &Selected}));
}

std::string TChipCommands::DeviceProblem(const TDeviceCheck& check) const {
    return DeviceProblemText(check, Selected, "LPT " + std::to_string(PortNumber) + " in Options");
}

bool TChipCommands::ReadPlan(const TReadPlan& plan, TCommandReport& report) {
    TChipReader reader(Icsp, Progress, Stop);
    report.Chip = reader.Read(plan);
    if (!reader.Stopped())
        return true;
    report.Outcome = TCommandOutcome::Stopped;
    report.Text = "Stopped after " + std::to_string(reader.WordsRead()) + " of " +
                  std::to_string(reader.WordsPlanned()) + " cells read; nothing was written";
    report.Status = "Stopped";
    return false;
}

TCommandReport TChipCommands::ProgramWholeChip(const TChipImage& image) {
    TWholeChipJob job(Icsp, Progress, Stop);
    const TJobResult result = job.Program(image, {{TDevicePolicy::Named, &Selected}, false});
    const TImageResult& written = result.Image;
    TCommandReport report;
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        report.Text =
            "Programmed and verified " + CellsText(FileCells(image)) + " (" + Selected.Name + ")";
        report.Status = "Programmed and verified";
        break;
    case TJobOutcome::NothingToProgram:
    case TJobOutcome::CellOutsideChip:
        return Refused(TCommandOutcome::BadFile,
                       OutsideText(result.OutsideByte.value_or(0), "nothing was written"),
                       "Not written");
    case TJobOutcome::DeviceRefused:
        return Refused(TCommandOutcome::ChipRefused,
                       DeviceProblem(result.Device) + "; nothing was erased or written",
                       "Wrong or absent chip");
    case TJobOutcome::KeepEepromRefused: // the window never asks to keep EEPROM
        return Refused(TCommandOutcome::BadFile, "nothing was written", "Not written");
    case TJobOutcome::VerifyError: {
        const TImageCell& cell = *written.Mismatch;
        const auto key = static_cast<std::uint16_t>(
            cell.Region == TImageRegion::Eeprom ? EepromWordBase + cell.Address : cell.Address);
        report.Outcome = TCommandOutcome::Disagrees;
        report.Text = MismatchText(key, written.ChipValue, written.FileValue) +
                      (written.ExpectedErased ? " (the file leaves it out: the erase did not "
                                                "clear it)"
                                              : "");
        report.Status = "Verify error";
        report.Differing.insert(key);
        report.Chip[key] = written.ChipValue;
        break;
    }
    case TJobOutcome::Interrupted:
        report.Outcome = TCommandOutcome::Stopped;
        report.Text = !written.Erased
                          ? "Stopped before the erase: nothing was written; the chip "
                            "is as it was"
                          : std::to_string(written.Done) + " of " + std::to_string(written.Total) +
                                " cells written and verified; the chip is partly "
                                "programmed";
        report.Status = "Stopped";
        break;
    }
    return report;
}

TCommandReport TChipCommands::ReadChip(const std::string& path) {
    // A file that cannot be written should not cost a whole read of the chip.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return Refused(TCommandOutcome::BadFile, path + ": " + std::strerror(errno), "Not read");
    if (const std::string problem = CheckDevice(); !problem.empty())
        return Refused(TCommandOutcome::ChipRefused, problem, "Wrong or absent chip");
    TCommandReport report;
    if (!ReadPlan(TReadPlan::Everything(Selected), report))
        return report;
    const TChipImage kept = ImageOfReadCells(report.Chip);
    file << FormatChipImage(kept, false);
    file.flush();
    if (!file)
        return Refused(TCommandOutcome::BadFile, path + ": write failed", "Not written");
    report.Text =
        "Read " +
        std::to_string(report.Chip.size() - static_cast<std::size_t>(Selected.EepromBytes)) +
        " words and " + std::to_string(Selected.EepromBytes) + " data EEPROM bytes into " + path +
        " (" + std::to_string(kept.Words.size() + kept.Eeprom.size()) + " not erased)";
    report.Status = "Chip read";
    return report;
}

TCommandReport TChipCommands::Verify(const TChipImage& image) {
    if (const auto outside = FirstCellOutsideChip(image, Selected.Memory()))
        return Refused(TCommandOutcome::BadFile, OutsideText(*outside, "nothing was read"),
                       "Not verified");
    if (const std::string problem = CheckDevice(); !problem.empty())
        return Refused(TCommandOutcome::ChipRefused, problem, "Wrong or absent chip");
    const TWordImage cells = FileCells(image);
    TReadPlan plan(Selected);
    for (const auto& [key, value] : cells) {
        if (IsEeprom(key))
            plan.Eeprom.at(key - EepromWordBase) = true;
        else if (key < ConfigSpaceStart)
            plan.Program.at(key) = true;
        else
            plan.Config.set(key - ConfigSpaceStart);
    }
    TCommandReport report;
    if (!ReadPlan(plan, report))
        return report;
    const std::uint16_t implemented = Selected.ConfigImplemented;
    std::string listed;
    for (const auto& [key, want] : cells) {
        const std::uint16_t chip = report.Chip.at(key);
        const std::uint16_t differ =
            key == ConfigWordAddress ? (chip ^ want) & implemented : chip ^ want;
        if (differ == 0)
            continue;
        report.Differing.insert(key);
        if (report.Differing.size() <= MismatchesListed)
            listed += (listed.empty() ? "" : "\n") + MismatchText(key, chip, want);
    }
    if (report.Differing.empty()) {
        report.Text = "Verify OK: " + CellsText(cells) + " match the file";
        report.Status = "Verify OK";
        return report;
    }
    if (report.Differing.size() > MismatchesListed)
        listed += "\n... " + std::to_string(report.Differing.size() - MismatchesListed) + " more";
    report.Outcome = TCommandOutcome::Disagrees;
    report.Text = listed;
    report.Status = Counted(report.Differing.size(), "cell") + " differ";
    return report;
}

TCommandReport TChipCommands::BlankCheck() {
    if (const std::string problem = CheckDevice(); !problem.empty())
        return Refused(TCommandOutcome::ChipRefused, problem, "Wrong or absent chip");
    TCommandReport report;
    if (!ReadPlan(TReadPlan::ErasedCells(Selected, true), report))
        return report;
    for (const auto& [key, word] : report.Chip)
        if (!IsErasedCell(key, word))
            report.Differing.insert(key);
    const std::string cells = std::to_string(report.Chip.size()) + " cells";
    if (report.Differing.empty()) {
        report.Text = "Blank: all " + cells + " are erased";
        report.Status = "Blank";
        return report;
    }
    const std::uint16_t first = *report.Differing.begin();
    report.Outcome = TCommandOutcome::Disagrees;
    report.Text = "Not blank: " + std::to_string(report.Differing.size()) + " of " + cells +
                  " are not erased, the first at " + CellPlace(first) + " (" +
                  HexWord(report.Chip.at(first)) + ")";
    report.Status = "Not blank";
    return report;
}

TCommandReport TChipCommands::DeviceId() {
    TReadPlan plan(Selected);
    plan.Config.set(DeviceIdAddress - ConfigSpaceStart);
    TCommandReport report;
    if (!ReadPlan(plan, report))
        return report;
    const std::uint16_t deviceId = report.Chip.at(DeviceIdAddress);
    const TDeviceCheck check =
        TWholeChipJob::JudgeDeviceId(deviceId, {TDevicePolicy::Named, &Selected});
    if (check.Verdict != TDeviceVerdict::Accepted) {
        std::string text = DeviceProblem(check);
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
        return Refused(TCommandOutcome::ChipRefused, text,
                       check.Verdict == TDeviceVerdict::OtherPart ? "Another chip"
                                                                  : "No chip of ours");
    }
    report.Text = IdentityText(*check.Identity, deviceId);
    report.Status = check.Identity->Part->Name;
    return report;
}

} // namespace tolvik
