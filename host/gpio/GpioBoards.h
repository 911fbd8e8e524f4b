#pragma once

#include "host/gpio/GpioWiring.h"

#include <span>
#include <string_view>

namespace tolvik {

// A programming board on a single-board computer's GPIO header that the
// user can pick by name: its wiring, and a note saying what it is and where
// its circuit is published.
struct TGpioBoard {
    const char* Name;
    const char* Note;
    TGpioWiring Wiring;
};

std::span<const TGpioBoard> GpioBoardPresets();
// The preset of that name, or null.
const TGpioBoard* FindGpioBoardPreset(std::string_view name);

} // namespace tolvik
