#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tolvik {

// Byte-wide access to the three registers of a parallel port: data at the
// base, status at base + 1, control at base + 2. Each Out has reached the
// port when it returns. Whether the program has access (DriverStarted) is
// settled once, when the back end is made; without access Out does nothing
// and does not fail.
class TPortBackend {
public:
    virtual ~TPortBackend() = default;
    virtual void Out(std::uint16_t address, std::uint8_t value) = 0;
    virtual std::uint8_t In(std::uint16_t address) = 0;
    virtual bool DriverStarted() const = 0;
    // Why access was refused, for the user to read; empty with access.
    virtual std::string RefusalReason() const = 0;
    // Short name for messages and logs: "ppdev", "direct", "sim", "none".
    virtual std::string Name() const = 0;
    // True when Out may be called from a signal handler: it is one system
    // call or port instruction, with no lock and no allocation.
    virtual bool OutIsSignalSafe() const { return false; }
    // How long an Out may take and still count as changing its lines at the
    // moment it was issued, in ns (see TParallelPortLines). A port's
    // register access takes about 1 us and changes the pins at the same
    // point of each access, so two writes stand as far apart on the pins as
    // they were issued.
    virtual std::int64_t WriteAllowanceNs() const { return 1500; }
};

enum class TBackendKind { Auto, Ppdev, Direct, Sim, None };

// "auto", "ppdev", "direct", "sim", "none"; nullopt for anything else.
std::optional<TBackendKind> ParseBackendKind(const std::string& name);

// Opens a hardware back end (Auto, Ppdev, Direct, None). Never returns null:
// a refused kind yields a back end without access that carries the reasons.
// Sim is made by the simulated-target layer, not here.
std::unique_ptr<TPortBackend> OpenHardwarePort(TBackendKind kind);

} // namespace tolvik
