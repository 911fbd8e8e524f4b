#pragma once

#include "host/Wiring.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// One line of a GPIO chip as a board uses it: the chip (a path such as
// /dev/gpiochip0, a name such as gpiochip0, its number or its label) and the
// line on it (an offset, or the line's name), active-low where the board
// inverts it (a high line gives the chip a low signal). An empty chip: the
// board does not switch that signal.
struct TGpioPin {
    std::string Chip;
    std::string Line;
    bool ActiveLow = false;

    bool Present() const { return !Chip.empty(); }
    friend bool operator==(const TGpioPin&, const TGpioPin&) = default;
};

// An extra line a board wants at one level while it programs (a buffer
// enable, the PGM pin of a low-voltage entry).
struct TGpioHeld {
    TGpioPin Pin;
    bool High = true;
    friend bool operator==(const TGpioHeld&, const TGpioHeld&) = default;
};
constexpr std::size_t MaxGpioHeld = 4;

// A board on GPIO lines: for each programming line where it is. Data in
// without a line of its own shares the data-out line: the host then drives
// that line low or lets it go (the board's pull-up, or the chip, sets it),
// and reads it back on the same line.
struct TGpioWiring {
    std::array<TGpioPin, LineCount> Lines{}; // indexed by TLine
    std::vector<TGpioHeld> Held;

    const TGpioPin& Of(TLine line) const { return Lines[static_cast<std::size_t>(line)]; }
    TGpioPin& Of(TLine line) { return Lines[static_cast<std::size_t>(line)]; }
    bool SharedData() const { return !Of(TLine::DataIn).Present(); }
    friend bool operator==(const TGpioWiring&, const TGpioWiring&) = default;
};

// A GPIO wiring read from text, or why it was refused: Error names the
// place ("boards/pi:3: ", "--wiring 'clock=x': ") and the reason.
struct TGpioWiringRead {
    std::optional<TGpioWiring> Wiring;
    std::string Error;
};

// A GPIO board file: one signal a line, "SIGNAL LINE" or "SIGNAL = LINE",
// '#' starting a comment. Signals: vpp, vdd, clock, data, data-in, and hold
// for an extra line held at a level while programming. LINE is CHIP:LINE
// ("gpiochip0:17", "/dev/gpiochip0:17", "pinctrl-bcm2711:GPIO17"), '!'
// before it when the board inverts the line (for hold: the line is held
// low). vpp, clock and data are needed; data-in is left out when data goes
// both ways on one line, vdd when the board does not switch the target's
// power. source names the file in messages.
TGpioWiringRead ParseGpioWiringFile(std::string_view text, const std::string& source);

// The same entries in one line, separated by commas:
// "vpp=!gpiochip0:6,clock=!gpiochip0:17,data=gpiochip0:27".
TGpioWiringRead ParseGpioWiringOption(std::string_view text);

// The wiring as ParseGpioWiringOption reads it.
std::string GpioWiringText(const TGpioWiring& wiring);

// The same lines on another chip: for a board whose lines all sit on one
// chip, moved to the chip the user names (its path, name, number or label).
TGpioWiring GpioWiringOnChip(TGpioWiring wiring, const std::string& chip);

} // namespace tolvik
