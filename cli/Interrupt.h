#pragma once

#include "host/ProgrammingLines.h"

namespace tolvik {

// SIGINT, SIGTERM and SIGHUP ask the command to stop at its next safe point
// (after the word or frame in hand), reset the target and release the lines;
// the process then exits with 128 + the signal's number. A second signal
// while stopping releases the lines at once, from the handler, and exits.
void InstallStopSignals();

// The first stop signal received, or 0.
int StopSignal();

// What a second signal does to the lines before the process exits: the
// host's own emergency release (see TEmergencyRelease), which must outlive
// its publication. Null for none.
void SetEmergencyRelease(const TEmergencyRelease* release);

} // namespace tolvik
