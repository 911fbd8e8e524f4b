#pragma once

#include "icsp/DeviceFacts.h"

#include <cstdint>

namespace tolvik {

// Where the chip's address counter stands, as the host knows it from the
// commands it sent: the entry into programming mode puts it at 0, Load
// Configuration at 0x2000, each Increment Address one further.
class TCounterCursor {
public:
    TCounterCursor() = default;
    explicit TCounterCursor(std::uint16_t address) : Address_(address) {}

    std::uint16_t Address() const { return Address_; }
    void AtEntry() { Address_ = 0; }
    void AtConfigSpace() { Address_ = ConfigSpaceStart; }
    void Stepped() { ++Address_; }

    // The commands that take the counter from where it stands to an
    // address. It only moves forward, so a lower address starts over from
    // the entry; configuration space is reached by Load Configuration.
    struct TMove {
        bool Reenter = false;
        bool LoadConfiguration = false;
        int Increments = 0;
    };
    TMove PlanMove(std::uint16_t target) const;

private:
    std::uint16_t Address_ = 0;
};

inline TCounterCursor::TMove TCounterCursor::PlanMove(std::uint16_t target) const {
    TMove move;
    std::uint16_t at = Address_;
    if (target < at) {
        move.Reenter = true;
        at = 0;
    }
    if (target >= ConfigSpaceStart && at < ConfigSpaceStart) {
        move.LoadConfiguration = true;
        at = ConfigSpaceStart;
    }
    move.Increments = target - at;
    return move;
}

} // namespace tolvik
