#pragma once

#include "host/PortBackend.h"
#include "host/Wiring.h"

#include <cstdint>

namespace tolvik {

// SIGINT, SIGTERM and SIGHUP ask the command to stop at its next safe point
// (after the word or frame in hand), reset the target and release the lines;
// the process then exits with 128 + the signal's number. A second signal
// while stopping releases the lines at once, from the handler, and exits.
void InstallStopSignals();

// The first stop signal received, or 0.
int StopSignal();

// The port that a second signal may write from its handler: only a back end
// whose Out is safe there (a system call, no lock, no allocation), at the
// port base in use, on the board the wiring describes. Null for none.
void SetSignalReleasePort(TPortBackend* port, std::uint16_t base,
                          const TWiring& wiring = DefaultWiring);

} // namespace tolvik
