#pragma once

#include "host/Wiring.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tolvik {

// A fast run's bit delay on a parallel-port board when the user gives none.
// The data pins (2-9) are push-pull on every port: such a board takes the
// shortest bit delay. The control pins (1, 14, 16, 17) are open-collector
// with a pull-up on many ports, so a rising edge there takes microseconds
// once a cable is on it (4.7 kOhm x 1 nF = 4.7 us): a board with its clock
// or data out on one takes a delay whose halves outlast such an edge.
// A bit delay of 0 would leave no setup or hold around the clock edges.
constexpr std::uint32_t MinBitDelayUs = 1;
constexpr std::uint32_t MaxBitDelayUs = 1000;
constexpr std::uint32_t DataPinsBitDelayUs = MinBitDelayUs;
constexpr std::uint32_t ControlPinBitDelayUs = 10;

// A fast run's bit delay and where it comes from, for -v: "the board's
// own", "the board's: data out on control pin 1, whose rising edge is
// slow", "the board's: clock and data out on data pins", "the host's: its
// lines are push-pull"; empty when the user gave it.
struct TBitDelay {
    std::uint32_t Us = DataPinsBitDelayUs;
    std::string Reason;
};

// The bit delay the board names (TWiring::BitDelayUs), else the one its
// clock and data out pins call for.
TBitDelay BoardBitDelay(const TWiring& wiring);

// The bit delay of a fast run: the one the user gave, else the board's
// (BoardBitDelay) on the parallel port, else DataPinsBitDelayUs: a GPIO
// line or an FTDI pin is push-pull, a GPIO line's change through the
// kernel takes longer than the shortest half bit anyway, and an FTDI bus
// holds every state for whole bytes at its rate. board: the parallel-port
// wiring, null on another host.
TBitDelay FastBitDelay(std::optional<std::uint32_t> given, const TWiring* board);

// A bit delay as written by the user (a board file's bit-delay, --bit-delay):
// the microseconds, or 0 when the text is not a whole number from
// MinBitDelayUs to MaxBitDelayUs.
std::uint32_t ParseBitDelay(std::string_view text);
// Why such a text was refused: "takes a whole number of microseconds from
// 1 to 1000".
std::string BitDelayRule();

} // namespace tolvik
