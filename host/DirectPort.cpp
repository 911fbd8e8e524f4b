#include "host/HardwarePorts.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#if (defined(__x86_64__) || defined(__i386__)) && __has_include(<sys/io.h>)
#define TOLVIK_HAVE_PORT_IO 1
#include <sys/io.h>
#else
#define TOLVIK_HAVE_PORT_IO 0
#endif

namespace tolvik {

namespace {

constexpr unsigned RegisterCount = 3; // data, status, control

[[maybe_unused]] std::string RangeText(std::uint16_t base) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04x-0x%04x", static_cast<unsigned>(base),
                  static_cast<unsigned>(base + RegisterCount - 1));
    return text;
}

[[maybe_unused]] std::string IopermRefusal(std::uint16_t base, int error) {
    const std::string what =
        "ioperm " + RangeText(base) + " refused: " + std::generic_category().message(error);
    switch (error) {
    case EPERM:
        return what + " (needs root or CAP_SYS_RAWIO)";
    case ENOSYS:
        return what + " (no port I/O in this container or virtual machine)";
    default:
        return what;
    }
}

} // namespace

TDirectPort::TDirectPort() {
#if TOLVIK_HAVE_PORT_IO
    for (const TLptPort& port : LptPorts) {
        if (ioperm(port.Base, RegisterCount, 1) == 0)
            Granted.push_back(port.Base);
        else
            RefusalLines.push_back(IopermRefusal(port.Base, errno));
    }
#else
    RefusalLines.emplace_back("direct port I/O needs an x86 processor");
#endif
}

TDirectPort::~TDirectPort() {
#if TOLVIK_HAVE_PORT_IO
    for (std::uint16_t base : Granted)
        ioperm(base, RegisterCount, 0);
#endif
}

bool TDirectPort::IsGranted(std::uint16_t address) const {
    for (std::uint16_t base : Granted)
        if (address >= base && address - base < static_cast<int>(RegisterCount))
            return true;
    return false;
}

void TDirectPort::Out(std::uint16_t address, std::uint8_t value) {
    // Outside the granted ranges outb would fault the process.
    if (!IsGranted(address))
        return;
#if TOLVIK_HAVE_PORT_IO
    outb(value, address);
#else
    (void)value;
#endif
}

std::uint8_t TDirectPort::In(std::uint16_t address) {
    if (!IsGranted(address))
        return FloatingPortValue;
#if TOLVIK_HAVE_PORT_IO
    return inb(address);
#else
    return FloatingPortValue;
#endif
}

std::string TDirectPort::RefusalReason() const {
    return DriverStarted() ? std::string{} : JoinRefusals(RefusalLines);
}

bool TDirectPort::Serves(std::uint16_t base) const {
    for (std::uint16_t b : Granted)
        if (b == base)
            return true;
    return false;
}

} // namespace tolvik
