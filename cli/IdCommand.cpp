#include "cli/Commands.h"
#include "job/DeviceText.h"
#include "job/ResultText.h"

namespace tolvik {

// The device ID as a part and revision; printed even with -q, since it is
// what the command was asked for.
int IdCommand(TCliSession& session) {
    const TCliOptions& options = session.Options();
    const TIdResult result = JobWithProgress(session).DeviceId(DeviceRequestOf(options),
                                                               session.Console().SelectedPart());
    FinishProgress(session);
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        session.Console().Answer(IdText(result, "id"));
        return ExitStatus::Done;
    case TCommandOutcome::Interrupted:
        return ReportInterrupted(session, IdText(result, "id"));
    default:
        session.Console().Error(DeviceRefusedText(result.Device, *options.Device,
                                                  session.HostHint(), TChipCommand::DeviceId));
        return ExitStatus::ChipDisagrees;
    }
}

} // namespace tolvik
