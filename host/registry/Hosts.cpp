#include "host/registry/Hosts.h"

#ifdef TOLVIK_HAS_GPIO
#include "host/gpio/GpioHost.h"
#endif

#include <array>

namespace tolvik {
namespace {

#ifndef TOLVIK_HAS_GPIO
#ifdef _WIN32
constexpr std::string_view NoGpio =
    "this Windows build drives the parallel port only: the GPIO host is the Linux build's";
#else
constexpr std::string_view NoGpio = "this build was made without the GPIO host (libgpiod)";
#endif
#endif
#if !defined(TOLVIK_HAS_FTDI) && defined(_WIN32)
constexpr std::string_view NoFtdi =
    "this Windows build drives the parallel port only: the FTDI host is the Linux build's";
#elif !defined(TOLVIK_HAS_FTDI)
constexpr std::string_view NoFtdi = "this build was made without the FTDI host (libftdi1)";
#endif

const THostEntry* FtdiHost() {
#ifdef TOLVIK_HAS_FTDI
    return &FtdiHostEntry();
#else
    static const TAbsentHost absent("ftdi", "an FTDI USB adapter in synchronous bit-bang mode",
                                    NoFtdi);
    return &absent;
#endif
}

const THostEntry& GpioHost() {
#ifdef TOLVIK_HAS_GPIO
    return GpioHostEntry();
#else
    static const TAbsentHost absent("gpio", "GPIO lines through the kernel's GPIO character device",
                                    NoGpio);
    return absent;
#endif
}

} // namespace

std::span<const THostEntry* const> BuiltInHosts() {
    static const std::array<const THostEntry*, 3> hosts{&LptHost(), &GpioHost(), FtdiHost()};
    return hosts;
}

} // namespace tolvik
