#pragma once

#include "job/WholeChipJob.h"

#include <cstdint>
#include <string>

namespace tolvik {

// "PIC16F877A rev 0 (device ID 0x0E20)"
std::string IdentityText(const TDeviceIdentity& identity, std::uint16_t deviceId);

// Why a device check did not accept the chip, in the words both front ends
// show; empty when it was accepted. selected is the part asked for (named
// in the OtherPart case); portHint says where the user chooses the port
// ("--port 1", "LPT 1 in Options").
std::string DeviceProblemText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& portHint);

} // namespace tolvik
