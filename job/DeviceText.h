#pragma once

#include "job/WholeChipJob.h"

#include <cstdint>
#include <string>

namespace tolvik {

// "PIC16F877A rev 0 (device ID 0x0E20)"
std::string IdentityText(const TDeviceIdentity& identity, std::uint16_t deviceId);

// Why a device check did not accept the chip, in the words both front ends
// show; empty when it was accepted. selected is the part asked for (named
// in the OtherPart case); linesHint names what carries the lines and where
// the user chooses them (CommandLineHostHint, WindowHostHint: "the port
// (--port 1)", "the port (LPT 1 in Options)").
std::string DeviceProblemText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& linesHint);

// The chip commands, for what a refusal leaves undone.
enum class TChipCommand { Program, Verify, Read, BlankCheck, Erase, DeviceId };

// DeviceProblemText and what the command therefore did not do ("; nothing
// was erased or written"), as both front ends end a refused command.
std::string DeviceRefusedText(const TDeviceCheck& check, const TPart& selected,
                              const std::string& linesHint, TChipCommand command);

} // namespace tolvik
