#include "cli/Commands.h"
#include "job/ResultText.h"

namespace tolvik {

// Every cell an erase clears: program memory, the IDs, the configuration
// word and data EEPROM. The device ID and the reserved words are not cells
// of the user's.
int BlankCheckCommand(TCliSession& session) {
    const TBlankResult result =
        JobWithProgress(session).BlankCheck(DeviceRequestOf(session.Options()));
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done)
        return status;
    const std::string text = BlankText(result, "blank-check");
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        session.Console().Result(text);
        return ExitStatus::Done;
    case TCommandOutcome::Interrupted:
        return ReportInterrupted(session, text);
    default:
        session.Console().Error(text);
        return ExitStatus::ChipDisagrees;
    }
}

} // namespace tolvik
