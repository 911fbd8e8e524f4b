#pragma once

#include "host/HostRegistry.h"

namespace tolvik {

// The GPIO host as the front ends offer it: --host gpio[:CHIP], its presets
// for --board, GPIO board files, and --wiring in CHIP:LINE form. Without a
// board it takes the first preset; CHIP moves every line of the board to
// that chip.
const THostEntry& GpioHostEntry();

} // namespace tolvik
