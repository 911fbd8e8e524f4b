#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace tolvik {

// The programming lines between host and chip. The host drives the first
// four and reads DataIn (the chip's RB7 as it comes back).
enum class TLine : std::uint8_t { Clock, DataOut, Vpp, Vdd, DataIn };
constexpr std::size_t LineCount = 5;

// Where a board puts one line on the DB25 connector: the pin, and whether
// the board inverts it (a high pin gives the chip a low line). Pin 0: the
// board does not switch the line (an always-powered target has no Vdd).
// A board may drive one output line from two pins of the same register,
// tied together (NOPPP's data out on 14 and 17): Pin2, 0 when unused; the
// two pins always carry the same line level.
struct TPinWire {
    std::uint8_t Pin = 0;
    bool Inverted = false;
    std::uint8_t Pin2 = 0;
    bool Inverted2 = false;
    friend constexpr bool operator==(const TPinWire&, const TPinWire&) = default;
};

// The connector's output pins: data D0-D7 on 2-9 (push-pull on every
// port), control on 1, 14, 16 and 17 (open-collector with a pull-up on
// many ports).
constexpr bool IsDataPin(int pin) {
    return pin >= 2 && pin <= 9;
}
constexpr bool IsControlPin(int pin) {
    return pin == 1 || pin == 14 || pin == 16 || pin == 17;
}

// An extra pin a board wants at one level while it programs (a buffer
// enable, a "connect target" line). Pin 0: unused entry.
struct TPinHeld {
    std::uint8_t Pin = 0;
    bool High = false;
    friend constexpr bool operator==(const TPinHeld&, const TPinHeld&) = default;
};
constexpr std::size_t MaxHeldPins = 4;

// A board's wiring, in connector levels: which pin carries each line and
// which extra pins it holds. What the port itself inverts between register
// bit and pin (pins 1, 11, 14 and 17) belongs to whoever drives the port,
// not to the wiring. Pins: data D0-D7 are pins 2-9; control /STROBE 1,
// /AUTOFEED 14, INIT 16, /SELECTIN 17; status ACK 10, BUSY 11, PAPER-OUT 12,
// SELECT 13, ERROR 15.
struct TWiring {
    std::array<TPinWire, LineCount> Lines{}; // indexed by TLine
    std::array<TPinHeld, MaxHeldPins> Held{};
    // The bit delay a fast run takes on this board unless the user gives
    // one, in us, where the board names its own; 0: the one its pins call
    // for (host/BitDelay.h).
    std::uint32_t BitDelayUs = 0;

    constexpr const TPinWire& Of(TLine line) const { return Lines[static_cast<std::size_t>(line)]; }
    constexpr TPinWire& Of(TLine line) { return Lines[static_cast<std::size_t>(line)]; }
    friend constexpr bool operator==(const TWiring&, const TWiring&) = default;
};

// Our board, the one the window has always driven: clock on pin 2 (D0),
// target enable on pin 3 (D1), Vpp on pin 5 (D3), data out on pin 1
// (/STROBE) and data in on pin 10 (ACK), none inverted by the board.
constexpr TWiring DefaultWiring{{{
                                    {2, false},  // Clock
                                    {1, false},  // DataOut
                                    {5, false},  // Vpp
                                    {3, false},  // Vdd: the target enable
                                    {10, false}, // DataIn
                                }},
                                {}};

} // namespace tolvik
