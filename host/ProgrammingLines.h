#pragma once

#include "host/Wiring.h"

#include <span>

namespace tolvik {

// One line at one level: high is the level the chip sees (Vpp applied, the
// target enabled, the clock or the data line at 1).
struct TLineLevel {
    TLine Line;
    bool High;
};

// The lines as the device protocol drives them, whatever carries them to
// the chip. Set changes several lines in one step: a parallel port writes
// each register that holds one of them once, in the order their lines
// first appear, even when the value does not change; lines the board does
// not switch are left out. DataIn reads the line the chip drives back.
class TProgrammingLines {
public:
    virtual ~TProgrammingLines() = default;
    virtual void Set(std::span<const TLineLevel> levels) = 0;
    virtual bool DataIn() = 0;
};

} // namespace tolvik
