/*
 * Holds the table of built-in boards and turns a wiring back into text. The small constexpr
 * helpers build the rows from pin numbers and polarity. BoardPresets and FindBoardPreset give
 * views into the one constant table, so their results stay valid while the program runs and need
 * no freeing. WiringText writes entries with the signal names and slashes that the --wiring option
 * reads.
 */
#include "host/Boards.h"

#include <algorithm>
#include <array>

namespace tolvik {
namespace {

// The 0 in third place means that no second pin is tied to the line; noppp's data line, which has
// one, is written out in full in its row.
constexpr TPinWire Pin(std::uint8_t pin) {
    return {pin, false, 0, false};
}
constexpr TPinWire Inv(std::uint8_t pin) {
    return {pin, true, 0, false};
}
// Pin 0 marks a line the board does not switch, as with Vdd on an589; WiringText leaves such a
// line out.
constexpr TPinWire None{};

// The five wires have the same type, so two given in the wrong order still compile: a row must
// keep to vpp, vdd, clock, data, data in. Held slots left empty have pin 0 and hold nothing.
constexpr TWiring Wires(TPinWire vpp, TPinWire vdd, TPinWire clock, TPinWire data, TPinWire dataIn,
                        std::array<TPinHeld, MaxHeldPins> held = {}) {
    TWiring wiring{};
    wiring.Of(TLine::Vpp) = vpp;
    wiring.Of(TLine::Vdd) = vdd;
    wiring.Of(TLine::Clock) = clock;
    wiring.Of(TLine::DataOut) = data;
    wiring.Of(TLine::DataIn) = dataIn;
    wiring.Held = held;
    return wiring;
}

// Connector levels as the boards' schematics give them; "inverted" means a
// high pin gives the chip a low line (an inverting buffer, a PNP switch).
const std::array<TBoard, 15> Presets{{
    {"tolvik", "the window's board: target enable on pin 3, data out on /STROBE", DefaultWiring},
    {"tait-7407-pnp", "Tait-style board, 7407 buffers, PNP transistors switching Vpp and Vdd",
     Wires(Inv(5), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"tait-7406-pnp", "Tait-style board, 7406 inverting buffers, PNP transistors on Vpp and Vdd",
     Wires(Pin(5), Pin(4), Inv(3), Inv(2), Inv(10))},
    {"tait-7406-4066", "Tait-style board, 7406 inverting buffers, 4066 switches on Vpp and Vdd",
     Wires(Inv(5), Inv(4), Inv(3), Inv(2), Inv(10))},
    {"tait-7407-4066", "Tait-style board, 7407 buffers, 4066 switches on Vpp and Vdd",
     Wires(Pin(5), Pin(4), Pin(3), Pin(2), Pin(10))},
    {"p16pro40", "P16PRO40, 7407 buffers; build pages disagree on polarity: check with pins",
     Wires(Inv(5), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"p16pro40-vpp6", "P16PRO40 variant with Vpp on pin 6; polarity as unsure as p16pro40's",
     Wires(Inv(6), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"propic2", "Propic 2 with Vpp on pin 5 (jumpers move it to /6 or /7: write a board file)",
     Wires(Inv(5), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"epic-plus", "EPIC+", Wires(Inv(5), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"ett-high-vpp", "ETT board, high-voltage programming",
     Wires(Inv(5), Inv(4), Pin(3), Pin(2), Pin(10))},
    {"ett-low-vpp", "ETT board, low-Vpp wiring", Wires(Pin(3), Pin(5), Pin(2), Pin(1), Pin(10))},
    {"pip84-v1", "SM6LKM PIP-84, first version: data in on PAPER-OUT",
     Wires(Inv(6), Inv(2), Pin(5), Pin(4), Inv(12))},
    {"pip84-v2", "SM6LKM PIP-84, second version: data in on ACK",
     Wires(Inv(6), Inv(2), Pin(5), Pin(4), Inv(10))},
    {"an589", "Microchip AN589: Vdd not switched; buffer enables /7 and /4 held low",
     Wires(Pin(5), None, Pin(3), Pin(2), Pin(10), {{{7, false}, {4, false}, {}, {}}})},
    {"noppp", "NOPPP: Vdd not switched; data out on pins 14 and 17 tied, data in on BUSY",
     Wires(Inv(2), None, Pin(1), {14, false, 17, false}, Pin(11))},
}};

std::string PinText(std::uint8_t pin, bool inverted) {
    return (inverted ? "/" : "") + std::to_string(pin);
}

} // namespace

std::span<const TBoard> BoardPresets() {
    return Presets;
}

// The name must match exactly, case included. The result is null when no preset has it.
const TBoard* FindBoardPreset(std::string_view name) {
    const auto it =
        std::ranges::find_if(Presets, [name](const TBoard& b) { return b.Name == name; });
    return it == Presets.end() ? nullptr : &*it;
}

// For an589 this gives "vpp=5,clock=3,data=2,data-in=10,hold=/7,hold=/4": vdd is left out as it
// has no pin, and a pin held low gets the slash.
std::string WiringText(const TWiring& wiring) {
    static constexpr std::array<std::pair<TLine, const char*>, LineCount> Order{{
        {TLine::Vpp, "vpp"},
        {TLine::Vdd, "vdd"},
        {TLine::Clock, "clock"},
        {TLine::DataOut, "data"},
        {TLine::DataIn, "data-in"},
    }};
    std::string text;
    const auto add = [&text](const std::string& entry) {
        if (!text.empty())
            text += ',';
        text += entry;
    };
    for (const auto& [line, name] : Order) {
        const TPinWire& wire = wiring.Of(line);
        if (wire.Pin == 0)
            continue;
        std::string entry = std::string(name) + '=' + PinText(wire.Pin, wire.Inverted);
        if (wire.Pin2 != 0)
            entry += '+' + PinText(wire.Pin2, wire.Inverted2);
        add(entry);
    }
    // PinText puts the slash before an inverted pin, while a held pin stores its level, hence the
    // negation: High false becomes "/7".
    for (const TPinHeld& held : wiring.Held)
        if (held.Pin != 0)
            add("hold=" + PinText(held.Pin, !held.High));
    // A delay of 0 means the board names none. Writing it out would give an entry that
    // ParseBitDelay refuses.
    if (wiring.BitDelayUs != 0)
        add("bit-delay=" + std::to_string(wiring.BitDelayUs));
    return text;
}

} // namespace tolvik
