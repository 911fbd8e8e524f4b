#include "cli/Commands.h"
#include "job/DeviceText.h"

namespace tolvik {

// The device ID as a part and revision; printed even with -q, since it is
// what the command was asked for.
int IdCommand(TCliSession& session) {
    TReadPlan plan(session.Console().SelectedPart());
    plan.Config.set(DeviceIdAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "id");
    if (!read)
        return InterruptedStatus();
    const std::uint16_t deviceId = read->at(DeviceIdAddress);
    const TDeviceCheck check =
        TWholeChipJob::JudgeDeviceId(deviceId, DeviceRequestOf(session.Options()));
    if (check.Verdict != TDeviceVerdict::Accepted) {
        session.Console().Error(DeviceProblemText(session.Options(), check));
        return ExitStatus::ChipDisagrees;
    }
    session.Console().Answer(IdentityText(*check.Identity, deviceId));
    return ExitStatus::Done;
}

} // namespace tolvik
