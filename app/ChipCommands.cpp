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

TCommandReport Report(TCommandOutcome outcome, std::string text, std::string status) {
    TCommandReport report;
    report.Outcome = outcome;
    report.Text = Sentence(std::move(text));
    report.Status = std::move(status);
    return report;
}

// The window's names of its commands, for the report of a stop.
constexpr const char* ReadName = "read chip";
constexpr const char* VerifyName = "verify";
constexpr const char* BlankName = "blank check";
constexpr const char* IdName = "device ID";
constexpr const char* ProgramName = "the whole-chip run";

} // namespace

TChipCommands::TChipCommands(TIcsp& icsp, const TPart& selected, int portNumber, TProgress progress,
                             TStopCheck stop)
    : Icsp(icsp), Selected(selected), PortNumber(portNumber), Progress(std::move(progress)),
      Stop(std::move(stop)) {}

TChipJob TChipCommands::Job() {
    return TChipJob(Icsp, Progress, Stop);
}

std::optional<TCommandReport> TChipCommands::Refusal(const TDeviceCheck& check,
                                                     TChipCommand command) const {
    if (!check.Checked || check.Verdict == TDeviceVerdict::Accepted)
        return std::nullopt;
    return Report(TCommandOutcome::DeviceRefused,
                  DeviceRefusedText(check, Selected,
                                    "LPT " + std::to_string(PortNumber) + " in Options", command),
                  check.Verdict == TDeviceVerdict::OtherPart ? "Another chip"
                  : check.Verdict == TDeviceVerdict::NoChip  ? "No chip"
                                                             : "No chip of ours");
}

TCommandReport TChipCommands::ProgramWholeChip(const TChipImage& image) {
    const TJobResult result = Job().Program(image, {Request(), false});
    if (auto refused = Refusal(result.Device, TChipCommand::Program))
        return *refused;
    std::string text = ProgramText(result, image, ProgramName);
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        if (const std::string note = ProtectionNoteText(result); !note.empty())
            text += "\n" + Sentence(note);
        return Report(TCommandOutcome::Done, text, "Programmed and verified");
    case TJobOutcome::CellOutsideChip:
    case TJobOutcome::NothingToProgram:
    case TJobOutcome::KeepEepromRefused:
        return Report(TCommandOutcome::FileRefused, text, "Not written");
    case TJobOutcome::VerifyError: {
        TCommandReport report = Report(TCommandOutcome::Disagrees, text, "Verify error");
        const TImageCell& cell = *result.Image.Mismatch;
        const auto key = static_cast<std::uint16_t>(
            cell.Region == TImageRegion::Eeprom ? EepromWordBase + cell.Address : cell.Address);
        report.Differing.insert(key);
        report.Chip[key] = result.Image.ChipValue;
        return report;
    }
    case TJobOutcome::Interrupted:
        return Report(TCommandOutcome::Interrupted, text, "Stopped");
    case TJobOutcome::DeviceRefused:
        break;
    }
    return Report(TCommandOutcome::DeviceRefused, text, "Not written");
}

TCommandReport TChipCommands::ReadChip(const std::string& path,
                                       const TSaveProtected& saveProtected) {
    // Opened first: a file that cannot be written should not cost a whole
    // read of the chip. Nothing is replaced until the read has succeeded.
    TOutputFile file(path);
    if (const std::string error = file.Open(); !error.empty())
        return Report(TCommandOutcome::FileRefused, path + ": " + error + "; the chip was not read",
                      "Not read");
    const TReadResult result = Job().Read(Request());
    if (auto refused = Refusal(result.Device, TChipCommand::Read))
        return *refused;
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        break;
    case TCommandOutcome::Protected:
        if (!saveProtected || !saveProtected(Sentence(ProtectedChipText(result.Protection)))) {
            TCommandReport report = Report(TCommandOutcome::Protected,
                                           ReadText(result, path, ReadName), "Protected chip");
            report.Chip = result.Chip;
            return report;
        }
        break;
    default:
        return Report(result.Outcome, ReadText(result, path, ReadName),
                      result.Outcome == TCommandOutcome::Interrupted ? "Stopped" : "Not read");
    }
    file.Write(FormatChipImage(result.Image, false));
    if (const std::string error = file.Commit(); !error.empty())
        return Report(TCommandOutcome::FileRefused,
                      path + ": " + error + "; the file was not written, " + path +
                          " is as it was",
                      "Not written");
    TReadResult done = result;
    done.Outcome = TCommandOutcome::Done;
    TCommandReport report =
        Report(TCommandOutcome::Done, ReadText(done, path, ReadName), "Chip read");
    report.Chip = result.Chip;
    return report;
}

TCommandReport TChipCommands::Verify(const TChipImage& image) {
    const TVerifyResult result = Job().Verify(image, true, Request());
    if (auto refused = Refusal(result.Device, TChipCommand::Verify))
        return *refused;
    const std::string text = VerifyText(result, "the file", VerifyName);
    TCommandReport report;
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        report = Report(TCommandOutcome::Done, text, "Verify OK");
        break;
    case TCommandOutcome::Disagrees:
        report = Report(TCommandOutcome::Disagrees, text,
                        std::to_string(result.Differing.size()) +
                            (result.Differing.size() == 1 ? " cell differs" : " cells differ"));
        report.Differing.insert(result.Differing.begin(), result.Differing.end());
        break;
    case TCommandOutcome::FileRefused:
        return Report(TCommandOutcome::FileRefused, text, "Not verified");
    default:
        return Report(result.Outcome, text, "Stopped");
    }
    report.Chip = result.Chip;
    return report;
}

TCommandReport TChipCommands::BlankCheck() {
    const TBlankResult result = Job().BlankCheck(Request());
    if (auto refused = Refusal(result.Device, TChipCommand::BlankCheck))
        return *refused;
    const std::string text = BlankText(result, BlankName);
    TCommandReport report;
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        report = Report(TCommandOutcome::Done, text, "Blank");
        break;
    case TCommandOutcome::Disagrees:
        report = Report(TCommandOutcome::Disagrees, text,
                        result.Protection ? "Not blank (protected)" : "Not blank");
        for (const auto& [key, word] : result.Blank.Read)
            if (!IsErasedCell(key, word))
                report.Differing.insert(key);
        break;
    default:
        return Report(result.Outcome, text, "Stopped");
    }
    report.Chip = result.Blank.Read;
    return report;
}

TCommandReport TChipCommands::DeviceId() {
    const TIdResult result = Job().DeviceId(Request(), Selected);
    if (result.Outcome == TCommandOutcome::Interrupted)
        return Report(result.Outcome, IdText(result, IdName), "Stopped");
    if (auto refused = Refusal(result.Device, TChipCommand::DeviceId))
        return *refused;
    TCommandReport report = Report(TCommandOutcome::Done, IdText(result, IdName),
                                   result.Device.Identity->Part->Name);
    report.Chip[DeviceIdAddress] = result.Device.DeviceId;
    return report;
}

} // namespace tolvik
