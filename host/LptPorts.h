#pragma once

#include <array>
#include <cstdint>

namespace tolvik {

// The two ports the program knows, LPT1 and LPT2: the base address the line
// operations use and the ppdev device that serves it. The one place these
// addresses are written down.
struct TLptPort {
    std::uint16_t Base;
    const char* PpdevDevice;
};
constexpr std::array<TLptPort, 2> LptPorts{{{0x378, "/dev/parport0"}, {0x278, "/dev/parport1"}}};
constexpr std::uint16_t Lpt1Base = LptPorts[0].Base;
constexpr std::uint16_t Lpt2Base = LptPorts[1].Base;

} // namespace tolvik
