#pragma once

#include "timing/Clock.h"

#include <cstdint>

namespace tolvik {

// The holds of lines that change at each call: each waits on the clock,
// counted from the last change and moved on by each hold since, so that
// consecutive holds add up from that change.
class TLineHolds {
public:
    explicit TLineHolds(TClock& clock) : Clock_(clock), EdgeMark(clock.WaitMark()) {}

    TClock& Clock() const { return Clock_; }
    // A line changed at mark (TClock::WaitMark or TClock::WriteMark).
    void ChangedAt(std::int64_t mark) { EdgeMark = mark; }
    void Microseconds(std::uint32_t us) {
        if (us != 0)
            EdgeMark = Clock_.WaitMicrosecondsFrom(EdgeMark, us);
    }
    void Nanoseconds(std::uint32_t ns) {
        if (ns != 0)
            EdgeMark = Clock_.WaitNanosecondsFrom(EdgeMark, ns);
    }

private:
    TClock& Clock_;
    std::int64_t EdgeMark;
};

} // namespace tolvik
