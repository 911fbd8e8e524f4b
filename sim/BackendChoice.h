#pragma once

#include "host/PortBackend.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <memory>

namespace tolvik {

// The back end a front end asked for. Sim makes a simulated chip that stamps
// its lines with simClock (which must outlive the back end) and starts from
// sim.PreloadHexFile when set. When that file cannot be read or is not valid
// HEX, the result is a back end without access (DriverStarted false, Name
// "sim") whose RefusalReason says why, exactly as a refused hardware port
// does. Every other kind is OpenHardwarePort's. Never null.
std::unique_ptr<TPortBackend> OpenPort(TBackendKind kind, const TSimSettings& sim,
                                       TClock& simClock);

// The simulated chip behind a back end OpenPort made, or null when it is
// not one (hardware, or a refused sim).
TSimulatedTarget* SimulatedTargetOf(TPortBackend& port);

} // namespace tolvik
