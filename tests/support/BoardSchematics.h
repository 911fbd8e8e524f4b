#pragma once

// Every board preset's wiring as the boards' schematics give it, typed in
// from the board wirings table (connector levels; "/" = the board inverts
// the line), and decoded here with code of its own: a preset that drifts
// from its board, or a decoder that reads the table as the presets' code
// does, cannot hide behind the other.
//
// Adding a board: one row, its columns copied from the board's schematic
// as written there. A host whose lines are no DB25 pins (GPIO lines, FTDI
// bus bits) gets a table of its own in this style: one row per preset,
// the line's place as the host's schematic writes it, "/" for inverted.
#include "host/Wiring.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <string_view>

namespace tolvik::test {

struct TSchematicRow {
    const char* Preset; // the preset's name
    // Each line's pin as "5", "/5", "14+17" (two pins tied), "" when the
    // board does not switch it.
    const char* Vpp;
    const char* Vdd;
    const char* Clock;
    const char* DataOut;
    const char* DataIn;
    const char* Held; // pins held while programming: "/7 /4" (low), "9" (high)
};

inline void PrintTo(const TSchematicRow& row, std::ostream* os) {
    *os << row.Preset;
}

// clang-format off
constexpr std::array<TSchematicRow, 15> BoardSchematics{{
    // Preset            Vpp   Vdd   Clock DataOut  DataIn Held
    {"tolvik",           "5",  "3",  "2",  "1",     "10",  ""},
    {"tait-7407-pnp",    "/5", "/4", "3",  "2",     "10",  ""},
    {"tait-7406-pnp",    "5",  "4",  "/3", "/2",    "/10", ""},
    {"tait-7406-4066",   "/5", "/4", "/3", "/2",    "/10", ""},
    {"tait-7407-4066",   "5",  "4",  "3",  "2",     "10",  ""},
    {"p16pro40",         "/5", "/4", "3",  "2",     "10",  ""},
    // The variant moves Vpp to pin 6 and keeps the column's inversion.
    {"p16pro40-vpp6",    "/6", "/4", "3",  "2",     "10",  ""},
    {"propic2",          "/5", "/4", "3",  "2",     "10",  ""},
    {"epic-plus",        "/5", "/4", "3",  "2",     "10",  ""},
    {"ett-high-vpp",     "/5", "/4", "3",  "2",     "10",  ""},
    {"ett-low-vpp",      "3",  "5",  "2",  "1",     "10",  ""},
    {"pip84-v1",         "/6", "/2", "5",  "4",     "/12", ""},
    {"pip84-v2",         "/6", "/2", "5",  "4",     "/10", ""},
    {"an589",            "5",  "",   "3",  "2",     "10",  "/7 /4"},
    {"noppp",            "/2", "",   "1",  "14+17", "11",  ""},
}};
// clang-format on

namespace schematic {

// "/12" -> pin 12, inverted; advances past what it read.
constexpr bool ReadPin(std::string_view& text, std::uint8_t& pin, bool& inverted) {
    inverted = !text.empty() && text.front() == '/';
    if (inverted)
        text.remove_prefix(1);
    unsigned value = 0;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        value = value * 10 + static_cast<unsigned>(text[digits++] - '0');
    text.remove_prefix(digits);
    pin = static_cast<std::uint8_t>(value);
    return digits > 0 && value <= 25;
}

constexpr TPinWire Wire(std::string_view text) {
    TPinWire wire{};
    if (text.empty())
        return wire;
    ReadPin(text, wire.Pin, wire.Inverted);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        ReadPin(text, wire.Pin2, wire.Inverted2);
    }
    return wire;
}

} // namespace schematic

// The row as a wiring.
constexpr TWiring SchematicWiring(const TSchematicRow& row) {
    TWiring wiring{};
    wiring.Of(TLine::Vpp) = schematic::Wire(row.Vpp);
    wiring.Of(TLine::Vdd) = schematic::Wire(row.Vdd);
    wiring.Of(TLine::Clock) = schematic::Wire(row.Clock);
    wiring.Of(TLine::DataOut) = schematic::Wire(row.DataOut);
    wiring.Of(TLine::DataIn) = schematic::Wire(row.DataIn);
    std::string_view held = row.Held;
    for (TPinHeld& entry : wiring.Held) {
        while (!held.empty() && held.front() == ' ')
            held.remove_prefix(1);
        if (held.empty())
            break;
        bool low = false;
        schematic::ReadPin(held, entry.Pin, low);
        entry.High = !low;
    }
    return wiring;
}

} // namespace tolvik::test
