#pragma once

#include "host/ProgrammingLines.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvik {

// Where a board puts one line on an FTDI chip's bit-bang bus: the bus bit
// (D0-D7) and whether the board inverts it. A line may be driven from two
// bits tied together through the board (a push-pull pair); Bit2 is then the
// second. NoBit: not wired (the target's power when the board does not
// switch it).
constexpr std::uint8_t NoFtdiBit = 0xFF;
struct TFtdiWire {
    std::uint8_t Bit = NoFtdiBit;
    bool Inverted = false;
    std::uint8_t Bit2 = NoFtdiBit;
    bool Inverted2 = false;
    constexpr bool Present() const { return Bit != NoFtdiBit; }
    friend constexpr bool operator==(const TFtdiWire&, const TFtdiWire&) = default;
};

// A bus bit a board wants at one level while programming (a buffer enable,
// the other half of a level shifter).
struct TFtdiHeld {
    std::uint8_t Bit = NoFtdiBit;
    bool High = false;
    friend constexpr bool operator==(const TFtdiHeld&, const TFtdiHeld&) = default;
};
constexpr std::size_t MaxFtdiHeld = 4;

// A board on the bit-bang bus: the bit of each line (indexed by TLine) and
// the bits it holds. Every bit but data in's is an output.
struct TFtdiWiring {
    std::array<TFtdiWire, LineCount> Lines{};
    std::array<TFtdiHeld, MaxFtdiHeld> Held{};

    constexpr const TFtdiWire& Of(TLine line) const {
        return Lines[static_cast<std::size_t>(line)];
    }
    constexpr TFtdiWire& Of(TLine line) { return Lines[static_cast<std::size_t>(line)]; }
    friend constexpr bool operator==(const TFtdiWiring&, const TFtdiWiring&) = default;
};

// A bus bit by name: D0-D7, or the FT232R's names for the same bits (TXD
// D0, RXD D1, RTS D2, CTS D3, DTR D4, DSR D5, DCD D6, RI D7), any case.
std::optional<std::uint8_t> FtdiBitNamed(std::string_view name);
// "D3 (CTS)".
std::string FtdiBitName(std::uint8_t bit);

// The bits the host drives, as the direction mask of ftdi_set_bitmode.
std::uint8_t FtdiOutputMask(const TFtdiWiring& wiring);

// The byte that puts these levels on the bus (every other output bit as in
// `from`): each line's bits at their levels through the board's inversion.
std::uint8_t FtdiApply(const TFtdiWiring& wiring, std::uint8_t from, TLine line, bool high);
// The byte before anything is driven: clock and data low, no Vpp, target
// off, held bits at their levels.
std::uint8_t FtdiRestingByte(const TFtdiWiring& wiring);
// The level of data in within a byte read from the bus.
bool FtdiDataInLevel(const TFtdiWiring& wiring, std::uint8_t pins);

// A wiring from one line of text, "vpp=TXD,clock=DTR,data=RXD,data-in=CTS",
// '/' before a bit the board inverts, "a+b" for two tied bits,
// "hold=D5" (held high) or "hold=/D5" (held low). vpp, clock, data and
// data-in are needed; vdd is left out when the board does not switch power.
// A bit used twice, or data in on an output bit, is refused: the bus cannot
// turn a bit round within a transfer.
struct TFtdiWiringRead {
    std::optional<TFtdiWiring> Wiring;
    std::string Error;
};
TFtdiWiringRead ParseFtdiWiring(std::string_view text);
// The wiring as ParseFtdiWiring reads it back.
std::string FtdiWiringText(const TFtdiWiring& wiring);

} // namespace tolvik
