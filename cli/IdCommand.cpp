#include "cli/Commands.h"

namespace tolvik {

int IdCommand(TCliSession& session) {
    TReadPlan plan;
    plan.Config.set(DeviceIdAddress - ConfigSpaceStart);
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "id");
    if (!read)
        return InterruptedStatus();
    const std::uint16_t deviceId = read->at(DeviceIdAddress);
    const auto identity = IdentifyDevice(deviceId);
    if (!identity) {
        session.Console().Error("Device ID " + WordText(deviceId) +
                                " is not a PIC16F877 or PIC16F877A (is the target connected "
                                "and powered?)");
        return ExitStatus::ChipDisagrees;
    }
    const std::string name = DeviceName(identity->Variant);
    const std::string text = name + " rev " + std::to_string(identity->Revision) + " (device ID " +
                             WordText(deviceId) + ")";
    if (identity->Variant != session.Options().Device) {
        session.Console().Error(text + ", not the selected " +
                                DeviceName(session.Options().Device));
        return ExitStatus::ChipDisagrees;
    }
    session.Console().Result(text);
    return ExitStatus::Done;
}

} // namespace tolvik
