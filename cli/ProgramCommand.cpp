#include "cli/Commands.h"
#include "hex/HexProgrammer.h"
#include "job/ResultText.h"

namespace tolvik {
namespace {

// What --exact leaves out of a file that holds more than the window's run
// writes, said before the run starts; nothing for a file it cannot read
// (the run says why).
void NoteLeftOut(TCliSession& session) {
    if (session.Options().Verbosity == TVerbosity::Quiet)
        return;
    const THexReadResult file = ReadHexFile(session.Options().File);
    if (file.Error != THexReadError::None)
        return;
    const std::string leftOut = LeftOutSentence(file.Image);
    if (!leftOut.empty())
        session.Console().Error(leftOut + " (--exact)");
}

// Erase + Program + Verify, exactly as the window's command runs it.
int ExactProgram(TCliSession& session) {
    TConsole& console = session.Console();
    NoteLeftOut(session);
    THexProgrammer programmer(session.State(), console, session.Icsp());
    if (!programmer.LoadHexFile()) {
        if (!console.LastMessageKind())
            console.Error(session.Options().File + ": cannot be loaded");
        return ExitStatus::BadInput;
    }
    const TRunOutcome outcome = programmer.RunProgramming();
    console.Progress().Finish();
    switch (outcome) {
    case TRunOutcome::Completed:
        return ExitStatus::Done;
    case TRunOutcome::VerifyError:
        return ExitStatus::ChipDisagrees;
    case TRunOutcome::ChecksumError:
    case TRunOutcome::NotIntelHex:
    case TRunOutcome::BeyondPart:
        return ExitStatus::BadInput;
    case TRunOutcome::Interrupted:
        return ReportInterrupted(session, RunStoppedText("program --exact", programmer.ChipErased(),
                                                         session.State().WordsWritten,
                                                         session.State().WordTotal));
    case TRunOutcome::OutOfText:
        break;
    }
    // The window shows nothing here; a script must still learn that the file
    // ended before its end record, so that a cut-short file is not taken
    // for a programmed chip.
    console.Error(session.Options().File +
                  ": the file ends without an end record; the words up to there are written "
                  "and verified");
    return ExitStatus::BadInput;
}

} // namespace

// The whole chip by the whole-chip job: the file read here, the job's
// result printed; the job checks the cells and the device ID, then erases
// and writes program memory, IDs, data EEPROM and the configuration word,
// reading every cell back.
int ProgramCommand(TCliSession& session) {
    if (session.Options().Exact)
        return ExactProgram(session);
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    if (const TImageCheck check = TWholeChipJob::CheckImage(file.Image, file.EndRecord,
                                                            TImageUse::Program, WidestParts());
        check.Problem != TImageProblem::None)
        return ReportFileRefused(session,
                                 ImageProblemText(check, TImageUse::Program, NamedPart(options)));
    // --only leaves the chip's configuration word as it is.
    if (!file.Image.Words.contains(ConfigWordAddress) && !options.Only.Any())
        console.Error(options.File + ": warning: " + NoConfigWordText());
    TJobRequest request;
    request.Device = DeviceRequestOf(options);
    request.KeepEeprom = options.KeepEeprom;
    request.Only = options.Only;
    const TJobResult result = JobWithProgress(session).Program(file.Image, request);
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done)
        return status;
    // Worked out for the part the device check settled on, now that it is known.
    if (const std::string note = options.Only.Any() ? std::string() : ProtectionNoteText(result);
        !note.empty())
        console.Error("note: " + note);
    const std::string text = ProgramText(result, file.Image, "program");
    switch (result.Outcome) {
    case TJobOutcome::Completed:
        console.Result(text);
        return ExitStatus::Done;
    case TJobOutcome::CellOutsideChip:
    case TJobOutcome::NothingToProgram:
        // Beyond every part the job stops before the device ID names one;
        // a part named on the command line is still the one to measure by.
        if (result.Part == nullptr && result.Outcome == TJobOutcome::CellOutsideChip) {
            TImageCheck check;
            check.Problem = TImageProblem::CellOutsideChip;
            check.OutsideByte = result.OutsideByte;
            check.Reach = result.OutsideReach;
            return ReportFileRefused(
                session, ImageProblemText(check, TImageUse::Program, NamedPart(options)));
        }
        return ReportFileRefused(session, text);
    case TJobOutcome::KeepEepromRefused:
        console.Error("--keep-eeprom: " + text);
        return ExitStatus::BadInput;
    case TJobOutcome::RegionRefused:
        console.Error(text);
        return ExitStatus::BadInput;
    case TJobOutcome::OtherRegionChanged:
    case TJobOutcome::Interrupted:
        return ReportInterrupted(session, text);
    case TJobOutcome::VerifyError:
        if (const std::string hint = SlowChipHintText(options.WaitScale); !hint.empty()) {
            console.Error(text + "\n(" + hint + ": --wait-scale 2)");
            return ExitStatus::ChipDisagrees;
        }
        break;
    case TJobOutcome::DeviceRefused:
        break;
    }
    console.Error(text);
    return ExitStatus::ChipDisagrees;
}

} // namespace tolvik
