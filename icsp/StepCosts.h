#pragma once

#include "icsp/Parts.h"
#include "icsp/TimingProfile.h"

#include <cstdint>

namespace tolvik {

// The line time of the window's run's steps, as the timing profile holds
// the lines for a part on a host that adds no time of its own: the erase,
// one Increment Address, and one program word (its load and programming
// cycle, the read-back and the Increment Address after it). A run weighs
// what it has done and what it has left by them, so that a clock can tell
// the time left while thousands of increments go out between two words.
struct TStepCosts {
    std::int64_t EraseNs = 0;
    std::int64_t IncrementNs = 0;
    std::int64_t WordNs = 0;
};

TStepCosts RunStepCosts(const TTimingProfile& timing, const TPart& part);

} // namespace tolvik
