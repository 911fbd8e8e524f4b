#pragma once

#include "host/PortBackend.h"

#include <string>

namespace tolvik {

// Why the program has no port access, as far as the window can tell from
// the back end asked for and the LPT1 device.
enum class TPortProblem {
    AccessOff,        // --backend none
    SimulatorRefused, // the simulated chip could not start (its --sim-load file)
    DeviceMissing,    // no /dev/parport0: no port, or ppdev not loaded
    NoPermission,     // the device is there but not open to this user
    PortInUse,        // opened, but another driver holds the port
    NoRawIo,          // --backend direct without the right to port I/O
};

// The LPT1 device the window starts on.
inline constexpr const char* Lpt1Device = "/dev/parport0";

TPortProblem DiagnosePort(TBackendKind kind, const std::string& device);

// The missing-driver message on this system: what failed and the remedy,
// with CR line breaks. refusal is the back end's own account (used for the
// simulated chip, whose reason is the whole story).
std::string MissingPortText(TPortProblem problem, const std::string& device,
                            const std::string& refusal);

} // namespace tolvik
