#include "host/ftdi/FtdiBoards.h"

#include <algorithm>
#include <array>

namespace tolvik {

namespace {

constexpr TFtdiWire Bit(std::uint8_t bit, bool inverted = false) {
    return {bit, inverted, NoFtdiBit, false};
}
constexpr TFtdiWire Tied(std::uint8_t bit, std::uint8_t bit2) {
    return {bit, false, bit2, false};
}
constexpr TFtdiWire NotWired{};

// Lines in TLine order: clock, data out, Vpp, Vdd, data in.
constexpr std::array<TFtdiBoard, 2> Presets{{
    {"ft232r-lvp",
     "FT232R breakout wired as fpicprog publishes it (github.com/gphalkes/fpicprog, README, "
     "'Connecting the programmer' and 'Chips using a PGM pin'): TXD to MCLR, DTR to PGC, "
     "RXD to PGD (read back on the same pin), CTS to PGM held high; the target powered from "
     "the adapter's VCC. Low-voltage entry: MCLR rises to VDD, not to 13 V, so the chip's "
     "LVP bit must be on (it is on an erased chip).",
     {{{Bit(4), Bit(1), Bit(0), NotWired, Bit(1)}}, {{{3, true}}}}},
    {"ft245r-usbprog",
     "FT245RL programmer of usbprog (github.com/AndreyDobrovolskyOdessa/usbprog, usbprog.sch "
     "and picprog/ft245pins.h): D0 switches the boosted Vpp onto MCLR, D1 (/MCLR) held high, "
     "D2 (power-down discharge) held low, D3 PGC, D4 (/PWRUP) switches the target's VDD, "
     "PGD driven by D6 (pull-up) and D5 (/pull-down) together and read on D7.",
     {{{Bit(3), Tied(6, 5), Bit(0), Bit(4, true), Bit(7)}}, {{{1, true}, {2, false}}}}},
}};

} // namespace

std::span<const TFtdiBoard> FtdiBoardPresets() {
    return Presets;
}

const TFtdiBoard* FindFtdiBoardPreset(std::string_view name) {
    const auto found =
        std::ranges::find_if(Presets, [&](const TFtdiBoard& board) { return board.Name == name; });
    return found == Presets.end() ? nullptr : &*found;
}

} // namespace tolvik
