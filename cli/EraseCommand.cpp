#include "cli/Commands.h"
#include "job/ResultText.h"

namespace tolvik {

// The whole chip erased after the device-ID check, then read back blank
// (not under the window's timing, whose line sequence stays as it is); with --exact, the
// window's Erase command: erase, then let go of the data line, the chip
// left in programming mode until the lines are released at the end.
int EraseCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    if (options.Exact) {
        session.Icsp().EraseDevice();
        session.Icsp().ReleaseDataLine();
        console.Result(std::string("Erased (") + console.SelectedPart().Name + ")");
        return ExitStatus::Done;
    }
    const TEraseCommandResult result =
        JobWithProgress(session).Erase(DeviceRequestOf(options), options.KeepEeprom);
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done)
        return status;
    const std::string text = EraseText(result, "erase");
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        console.Result(text);
        return ExitStatus::Done;
    case TCommandOutcome::Interrupted:
        return ReportInterrupted(session, text);
    case TCommandOutcome::FileRefused:
        console.Error("--keep-eeprom: " + text);
        return ExitStatus::BadInput;
    default:
        console.Error(text);
        return ExitStatus::ChipDisagrees;
    }
}

} // namespace tolvik
