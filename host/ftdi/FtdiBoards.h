#pragma once

#include "host/ftdi/FtdiWiring.h"

#include <span>
#include <string_view>

namespace tolvik {

// An FTDI programming board the user can pick by name: its wiring and a
// note that says what it is and where the wiring was published.
struct TFtdiBoard {
    const char* Name;
    const char* Note;
    TFtdiWiring Wiring;
};

// Every preset, the default first.
std::span<const TFtdiBoard> FtdiBoardPresets();
const TFtdiBoard* FindFtdiBoardPreset(std::string_view name);

} // namespace tolvik
