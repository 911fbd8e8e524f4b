#include "job/DeviceText.h"

#include <cstdio>

namespace tolvik {
namespace {

std::string WordHex(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", word);
    return text;
}

} // namespace

std::string IdentityText(const TDeviceIdentity& identity, std::uint16_t deviceId) {
    return std::string(identity.Part->Name) + " rev " + std::to_string(identity.Revision) +
           " (device ID " + WordHex(deviceId) + ")";
}

std::string DeviceProblemText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& portHint) {
    const std::uint16_t id = check.DeviceId;
    switch (check.Verdict) {
    case TDeviceVerdict::Accepted:
        break;
    case TDeviceVerdict::NoChip:
        return "no chip answers: the device ID reads " + WordHex(id) +
               (id == 0 ? " (the data line stays low)" : " (nothing drives the data line)") +
               "; check the target's power, the cable and the port (" + portHint + ")";
    case TDeviceVerdict::Unknown:
        return "the device ID " + WordHex(id) + " is not a " + PartNamesText();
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

} // namespace tolvik
