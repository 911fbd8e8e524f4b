#pragma once

#include "host/gpio/GpioWiring.h"

#include <optional>
#include <span>
#include <string>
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

// A GPIO board chosen by the user, as the front ends show it.
struct TGpioBoardChoice {
    std::string Name; // the preset's or the file's name, or the path given
    std::string Note; // the preset's note, or where the file was found
    TGpioWiring Wiring;
};

struct TGpioBoardLookup {
    std::optional<TGpioBoardChoice> Board;
    std::string Error;
};

// A GPIO board by preset name, by the name of a file in the user's board
// folder (the parallel-port boards' folder), or by a path (anything with a
// '/' in it, or an existing file). A file that does not parse is refused
// with the line and the reason.
TGpioBoardLookup LookUpGpioBoard(const std::string& nameOrPath);

} // namespace tolvik
