#include "app/ChipCommands.h"

#include "job/DeviceText.h"
#include "job/OutputFile.h"
#include "job/ResultText.h"

#include <cctype>

namespace tolvik {
namespace {

// The library's sentences start in lower case for the command line's
// "interrupted: " to go before; a message box starts with a capital.
std::string Sentence(std::string text) {
    if (!text.empty())
        text.front() = static_cast<char>(std::toupper(static_cast<unsigned char>(text.front())));
    return text;
}

TCommandReport Report(TChipCommand command, TCommandOutcome outcome, std::string text) {
    TCommandReport report;
    report.Outcome = outcome;
    report.Text = Sentence(std::move(text));
    report.Status = ShortResultText(command, outcome);
    return report;
}

// The window's names of its commands, for the report of a stop.
constexpr const char* ReadName = "read chip";
constexpr const char* VerifyName = "verify";
constexpr const char* BlankName = "blank check";
constexpr const char* IdName = "device ID";
constexpr const char* ProgramName = "the whole-chip run";

} // namespace

TChipCommands::TChipCommands(TIcsp& icsp, const TPart& selected, std::string portHint,
                             TProgress progress, TStopCheck stop)
    : Icsp(icsp), Selected(selected), PortHint(std::move(portHint)), Progress(std::move(progress)),
      Stop(std::move(stop)) {}

TChipJob TChipCommands::Job() {
    return TChipJob(Icsp, Progress, Stop);
}

std::optional<TCommandReport> TChipCommands::Refusal(const TDeviceCheck& check,
                                                     TChipCommand command) const {
    if (!check.Checked || check.Verdict == TDeviceVerdict::Accepted)
        return std::nullopt;
    return Report(command, TCommandOutcome::DeviceRefused,
                  DeviceRefusedText(check, Selected, PortHint, command));
}

TCommandReport TChipCommands::ProgramWholeChip(const TChipImage& image) {
    constexpr TChipCommand Command = TChipCommand::Program;
    const TJobResult result = Job().Program(image, {Request(), false, {}});
    if (auto refused = Refusal(result.Device, Command))
        return *refused;
    std::string text = ProgramText(result, image, ProgramName);
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        if (const std::string note = ProtectionNoteText(result); !note.empty())
            text += "\n" + Sentence(note);
        return Report(Command, TCommandOutcome::Done, text);
    case TJobOutcome::CellOutsideChip:
    case TJobOutcome::NothingToProgram:
    case TJobOutcome::KeepEepromRefused:
    case TJobOutcome::RegionRefused: // the window writes the whole chip
        return Report(Command, TCommandOutcome::FileRefused, text);
    case TJobOutcome::OtherRegionChanged:
        return Report(Command, TCommandOutcome::Disagrees, text);
    case TJobOutcome::VerifyError: {
        TCommandReport report = Report(Command, TCommandOutcome::Disagrees, text);
        const TImageCell& cell = *result.Image.Mismatch;
        const auto key = static_cast<std::uint16_t>(
            cell.Region == TImageRegion::Eeprom ? EepromWordBase + cell.Address : cell.Address);
        report.Differing.insert(key);
        report.Chip[key] = result.Image.ChipValue;
        return report;
    }
    case TJobOutcome::Interrupted:
        return Report(Command, TCommandOutcome::Interrupted, text);
    case TJobOutcome::DeviceRefused:
        break;
    }
    return Report(Command, TCommandOutcome::DeviceRefused, text);
}

TCommandReport TChipCommands::ReadChip(const std::string& path,
                                       const TSaveProtected& saveProtected) {
    constexpr TChipCommand Command = TChipCommand::Read;
    // Opened first: a file that cannot be written should not cost a whole
    // read of the chip. Nothing is replaced until the read has succeeded.
    TOutputFile file(path);
    if (const std::string error = file.Open(); !error.empty())
        return Report(Command, TCommandOutcome::FileRefused, OutputRefusedText(path, error));
    const TReadResult result = Job().Read(Request());
    if (auto refused = Refusal(result.Device, Command))
        return *refused;
    if (result.Outcome == TCommandOutcome::Protected &&
        (!saveProtected || !saveProtected(Sentence(ProtectedChipText(result.Protection))))) {
        TCommandReport report =
            Report(Command, TCommandOutcome::Protected, ReadText(result, path, ReadName));
        report.Chip = result.Chip;
        return report;
    }
    if (result.Outcome != TCommandOutcome::Done && result.Outcome != TCommandOutcome::Protected) {
        // The chip view shows the cells read before a stop, marked partial.
        TCommandReport report = Report(Command, result.Outcome, ReadText(result, path, ReadName));
        report.Chip = result.Chip;
        return report;
    }
    file.Write(FormatChipImage(result.Image, false));
    if (const std::string error = file.Commit(); !error.empty())
        return Report(Command, TCommandOutcome::FileRefused, OutputFailedText(path, error));
    TReadResult done = result;
    done.Outcome = TCommandOutcome::Done;
    TCommandReport report = Report(Command, TCommandOutcome::Done, ReadText(done, path, ReadName));
    report.Chip = result.Chip;
    return report;
}

TCommandReport TChipCommands::Verify(const TChipImage& image) {
    constexpr TChipCommand Command = TChipCommand::Verify;
    const TVerifyResult result = Job().Verify(image, true, Request());
    if (auto refused = Refusal(result.Device, Command))
        return *refused;
    TCommandReport report =
        Report(Command, result.Outcome, VerifyText(result, "the file", VerifyName));
    report.Differing.insert(result.Differing.begin(), result.Differing.end());
    report.Chip = result.Chip;
    return report;
}

TCommandReport TChipCommands::BlankCheck() {
    constexpr TChipCommand Command = TChipCommand::BlankCheck;
    const TBlankResult result = Job().BlankCheck(Request());
    if (auto refused = Refusal(result.Device, Command))
        return *refused;
    TCommandReport report = Report(Command, result.Outcome, BlankText(result, BlankName));
    if (result.Outcome == TCommandOutcome::Interrupted)
        return report;
    for (const auto& [key, word] : result.Blank.Read)
        if (!IsErasedCell(key, word))
            report.Differing.insert(key);
    report.Chip = result.Blank.Read;
    return report;
}

TCommandReport TChipCommands::DeviceId() {
    constexpr TChipCommand Command = TChipCommand::DeviceId;
    const TIdResult result = Job().DeviceId(Request(), Selected);
    if (result.Outcome == TCommandOutcome::Interrupted)
        return Report(Command, result.Outcome, IdText(result, IdName));
    if (auto refused = Refusal(result.Device, Command))
        return *refused;
    TCommandReport report = Report(Command, TCommandOutcome::Done, IdText(result, IdName));
    report.Chip[DeviceIdAddress] = result.Device.DeviceId;
    return report;
}

} // namespace tolvik
