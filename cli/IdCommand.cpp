#include "cli/Commands.h"

namespace tolvik {

int IdCommand(TCliSession& session) {
    TReadPlan plan(session.Console().SelectedPart());
    plan.Config.set(DeviceIdAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "id");
    if (!read)
        return InterruptedStatus();
    const std::uint16_t deviceId = read->at(DeviceIdAddress);
    const auto identity = IdentifyDevice(deviceId);
    if (!identity) {
        session.Console().Error("Device ID " + WordText(deviceId) + " is not a " + PartNamesText() +
                                " (check the target's power, "
                                "the cable and the port)");
        return ExitStatus::ChipDisagrees;
    }
    const std::string name = identity->Part->Name;
    const std::string text = name + " rev " + std::to_string(identity->Revision) + " (device ID " +
                             WordText(deviceId) + ")";
    if (!session.Options().DeviceAuto && identity->Part != session.Options().Device) {
        session.Console().Error("the chip is a " + text + ", not the selected " +
                                session.Options().Device->Name);
        return ExitStatus::ChipDisagrees;
    }
    session.Console().Result(text);
    return ExitStatus::Done;
}

} // namespace tolvik
