#pragma once

#include "host/LptPorts.h"
#include "host/PortBackend.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tolvik {

// What a read yields where there is no access: 0xFF, as an input register
// with nothing driving it floats high. Status bit 6 then reads as 1, so a
// word read from nowhere is 0x3FFF, exactly as from an absent target.
constexpr std::uint8_t FloatingPortValue = 0xFF;

// No access: writes do nothing, reads yield FloatingPortValue.
class TNoPort final : public TPortBackend {
public:
    explicit TNoPort(std::string reason) : Reason(std::move(reason)) {}
    void Out(std::uint16_t, std::uint8_t) override {}
    std::uint8_t In(std::uint16_t) override { return FloatingPortValue; }
    bool DriverStarted() const override { return false; }
    std::string RefusalReason() const override { return Reason; }
    std::string Name() const override { return "none"; }

private:
    std::string Reason;
};

// Linux ppdev: each port's device is opened and claimed exclusively when the
// back end is made, and released when it goes. The card's real base address
// does not matter, so PCIe cards work; an ordinary user needs group lp.
// Access is granted when at least one of the two ports is claimed; the
// registers of a port that is not claimed behave as with no access.
class TPpdevPort final : public TPortBackend {
public:
    TPpdevPort(); // LPT1 from /dev/parport0, LPT2 from /dev/parport1
    // For tests and unusual set-ups: devices for LPT1 and LPT2 (empty: none).
    TPpdevPort(const std::string& lpt1Device, const std::string& lpt2Device);
    ~TPpdevPort() override;
    TPpdevPort(const TPpdevPort&) = delete;
    TPpdevPort& operator=(const TPpdevPort&) = delete;

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override;
    std::string RefusalReason() const override;
    std::string Name() const override { return "ppdev"; }
    bool OutIsSignalSafe() const override { return true; }

    // Whether the port at this base is claimed.
    bool Serves(std::uint16_t base) const;
    // Why a port was not claimed, one line each, also while the other one
    // is: the front ends may show it when the user picks that port.
    const std::vector<std::string>& Refusals() const { return RefusalLines; }
    // Whether a parallel port is there at all: some device exists and has a
    // port behind it, whether or not it could be claimed (busy, no right).
    bool PortPresent() const { return Present; }

private:
    struct TDevice {
        std::uint16_t Base = 0;
        int Fd = -1;
    };
    void Open(std::uint16_t base, const std::string& device);
    const TDevice* Find(std::uint16_t address, std::uint16_t& offset) const;

    std::vector<TDevice> Devices; // only the claimed ones
    std::vector<std::string> RefusalLines;
    bool Present = false;
};

// Direct port I/O with ioperm and outb/inb at the literal LPT base addresses
// (LptPorts; x86 only; root or CAP_SYS_RAWIO). The permission belongs to the
// thread that made the back end and to threads it starts afterwards, so the
// port is to be used from those. Addresses outside a granted range are never
// touched: they behave as with no access.
class TDirectPort final : public TPortBackend {
public:
    TDirectPort();
    ~TDirectPort() override;
    TDirectPort(const TDirectPort&) = delete;
    TDirectPort& operator=(const TDirectPort&) = delete;

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return !Granted.empty(); }
    std::string RefusalReason() const override;
    std::string Name() const override { return "direct"; }
    bool OutIsSignalSafe() const override { return true; }

    bool Serves(std::uint16_t base) const;
    const std::vector<std::string>& Refusals() const { return RefusalLines; }

private:
    bool IsGranted(std::uint16_t address) const;

    std::vector<std::uint16_t> Granted; // bases of the granted 3-register ranges
    std::vector<std::string> RefusalLines;
};

// Joins refusal lines for RefusalReason: one line each, separated by '\n'.
std::string JoinRefusals(const std::vector<std::string>& lines);

// The auto choice over the given ppdev devices: ppdev when it claims a port;
// direct I/O only where no parallel port device is there at all and the
// process already holds the right to the ports; else no access, with every
// reason. A port that is there but busy or forbidden is not gone around.
std::unique_ptr<TPortBackend> OpenAutoPort(const std::string& lpt1Device,
                                           const std::string& lpt2Device);

} // namespace tolvik
