#include "job/DeviceText.h"

#include "job/ResultText.h"

namespace tolvik {

std::string IdentityText(const TDeviceIdentity& identity, std::uint16_t deviceId) {
    return std::string(identity.Part->Name) + " rev " + std::to_string(identity.Revision) +
           " (device ID " + WordText(deviceId) + ")";
}

std::string DeviceProblemText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& linesHint) {
    const std::uint16_t id = check.DeviceId;
    switch (check.Verdict) {
    case TDeviceVerdict::Accepted:
        break;
    case TDeviceVerdict::NoChip:
        return "no chip answers: the device ID reads " + WordText(id) +
               (id == 0 ? " (the data line stays low)" : " (nothing drives the data line)") +
               "; check the target's power, the cable and " + linesHint;
    case TDeviceVerdict::Unknown:
        return "the device ID " + WordText(id) + " is not a " + PartNamesText();
    case TDeviceVerdict::OtherPart:
        return "the chip is a " + IdentityText(*check.Identity, id) + ", not the selected " +
               selected.Name;
    case TDeviceVerdict::CannotEnter:
        return std::string("the ") + check.Unenterable->Name +
               " enters programming mode with Vpp before Vdd, and this board does not switch "
               "the target's power";
    }
    return {};
}

std::string DeviceRefusedText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& linesHint, TChipCommand command) {
    const char* undone = "";
    switch (command) {
    case TChipCommand::Program:
        undone = "; nothing was erased or written";
        break;
    case TChipCommand::Verify:
        undone = "; nothing was compared";
        break;
    case TChipCommand::Read:
        undone = "; nothing was written";
        break;
    case TChipCommand::BlankCheck:
        undone = "; nothing was read";
        break;
    case TChipCommand::Erase:
        undone = "; nothing was erased";
        break;
    case TChipCommand::DeviceId:
        break;
    }
    return DeviceProblemText(check, selected, linesHint) + undone;
}

} // namespace tolvik
