#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "hex/HexProgrammer.h"
#include "job/DeviceText.h"
#include "job/ResultText.h"

namespace tolvik {
namespace {

TChipCommand CommandOf(const TCliOptions& options) {
    switch (options.Command) {
    case TCliCommand::Verify:
        return TChipCommand::Verify;
    case TCliCommand::Read:
        return TChipCommand::Read;
    case TCliCommand::BlankCheck:
        return TChipCommand::BlankCheck;
    case TCliCommand::Erase:
        return TChipCommand::Erase;
    case TCliCommand::Id:
        return TChipCommand::DeviceId;
    default:
        return TChipCommand::Program;
    }
}

const char* StageLabel(TJobStage stage) {
    switch (stage) {
    case TJobStage::KeepEepromCheck:
        return "configuration";
    case TJobStage::Program:
        return "program";
    case TJobStage::BlankCheck:
        return "blank-check";
    case TJobStage::Read:
        return "read";
    case TJobStage::Verify:
        return "verify";
    case TJobStage::DeviceId:
        return "id";
    }
    return "";
}

} // namespace

const TPart* NamedPart(const TCliOptions& options) {
    return options.DeviceAuto ? nullptr : options.Device;
}

TDeviceRequest DeviceRequestOf(const TCliOptions& options) {
    if (options.DeviceAuto)
        return {TDevicePolicy::Auto, nullptr};
    return {options.Force ? TDevicePolicy::Force : TDevicePolicy::Named, options.Device};
}

int ReportDeviceCheck(TCliSession& session, const TDeviceCheck& check) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    if (!check.Checked)
        return ExitStatus::Done;
    if (check.Verdict == TDeviceVerdict::Accepted) {
        if (options.DeviceAuto) {
            console.SetSelectedPart(*check.Part);
            console.Detail(std::string("Device: ") + check.Part->Name + " rev " +
                           std::to_string(check.Identity->Revision));
        }
        return ExitStatus::Done;
    }
    const std::string port = session.HostHint();
    if (check.Forced) {
        console.Error(DeviceProblemText(check, *options.Device, port) + "; going on as a " +
                      check.Part->Name + " (--force)");
        return ExitStatus::Done;
    }
    // Forcing goes past another part, never past a chip that does not answer
    // nor past a board that cannot enter the part's programming mode.
    const bool cannotEnter = check.Verdict == TDeviceVerdict::CannotEnter;
    const bool forceHelps = !options.DeviceAuto && !options.Force &&
                            check.Verdict != TDeviceVerdict::NoChip && !cannotEnter;
    console.Error(DeviceRefusedText(check, *options.Device, port, CommandOf(options)) +
                  (forceHelps ? " (--force goes on)" : ""));
    return cannotEnter ? ExitStatus::BadInput : ExitStatus::ChipDisagrees;
}

TChipJob JobWithProgress(TCliSession& session) {
    TConsole& console = session.Console();
    TProgressBar& bar = console.Progress();
    // The jobs' far moves of the chip's counter, for the time left; the bar
    // takes them only while it runs.
    session.Icsp().WatchMoves([&bar](int sent, int planned) { bar.Move(sent, planned); });
    return TChipJob(
        session.Icsp(),
        [&bar](long done, long total) {
            bar.Update(total == 0 ? 100 : static_cast<int>(done * 100 / total), done, total);
        },
        [&console] { return console.StopRequested(); },
        [&session, &bar](TJobStage stage) {
            if (bar.Active())
                bar.Finish();
            bar.Start(StageLabel(stage), &session.Clock());
        },
        [&bar](TImageStep step) { bar.Relabel(ImageStepText(step)); });
}

void FinishProgress(TCliSession& session) {
    if (session.Console().Progress().Active())
        session.Console().Progress().Finish();
}

int LoadImageFile(TCliSession& session, THexReadResult& file) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    if (session.LoadedFile()) {
        file = *session.LoadedFile();
        return ExitStatus::Done; // a refused file ended the run at its first reading
    }
    file = ReadHexFile(path);
    session.LoadedFile() = file;
    switch (file.Error) {
    case THexReadError::None:
        for (const std::string& warning : file.Warnings)
            console.Error(path + ": warning: " + warning);
        return ExitStatus::Done;
    case THexReadError::FileError:
    case THexReadError::TooLarge:
    case THexReadError::Doubtful:
        console.Error(path + ": " +
                      HexRefusalText(file, session.Options().Command == TCliCommand::Verify));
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

int ReportFileRefused(TCliSession& session, const std::string& text) {
    session.Console().Error(session.Options().File + ": " + text);
    return ExitStatus::BadInput;
}

int ReportInterrupted(TCliSession& session, const std::string& text) {
    FinishProgress(session);
    session.Console().Error("interrupted: " + text);
    return InterruptedStatus();
}

int InterruptedStatus() {
    return 128 + StopSignal();
}

} // namespace tolvik
