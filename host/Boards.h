#pragma once

#include "host/Wiring.h"

#include <span>
#include <string>
#include <string_view>

namespace tolvik {

// A parallel-port programming board the user can pick by name: its wiring
// and one line saying what it is.
struct TBoard {
    const char* Name;
    const char* Note;
    TWiring Wiring;
};

// The board the window has always driven: the default everywhere.
constexpr std::string_view DefaultBoardName = "tolvik";

// Every preset, the default first.
std::span<const TBoard> BoardPresets();
// The preset of that name (case as listed), or null.
const TBoard* FindBoardPreset(std::string_view name);

// The wiring as one line of the --wiring option: "vpp=/5,vdd=/4,clock=3,
// data=2,data-in=10", then any held pins ("hold=/7") and the board's own
// bit delay ("bit-delay=10"); parsing it gives the same wiring back.
std::string WiringText(const TWiring& wiring);

} // namespace tolvik
