#pragma once

#include <cstdint>

namespace tolvik {

// The one way the programmer waits between two line changes. The real
// THighResTimer implements it, and so does TVirtualClock, which only counts.
// NowNanoseconds gives the time on the clock's own scale, so that whatever
// watches the lines (the simulated chip, a VCD file) stamps each change with
// the same time that the waits are measured in.
//
// A line wait counts from the line change it follows, not from the moment
// it is asked for: the time the port takes to write, and whatever the host
// does after the write, are then part of the wait instead of added to it.
// WaitMark reads the scale the clock waits on at a change; a wait from that
// mark ends us microseconds after it (at once when that has passed) and
// returns the mark moved on by us, so that consecutive waits add up from
// one change. A write that took longer than the host's allowance for one
// (the process was held up while writing) may have changed its line late:
// its waits then count from its end instead (WriteMark). A clock that keeps
// no such scale waits from the call.
class TClock {
public:
    virtual ~TClock() = default;
    virtual void WaitMicroseconds(std::uint32_t us) = 0;
    virtual std::int64_t NowNanoseconds() = 0;
    virtual std::int64_t WaitMark() { return NowNanoseconds(); }
    // The mark of a write issued at `issued` that has just returned, when a
    // write is expected to take at most allowanceNs.
    virtual std::int64_t WriteMark(std::int64_t /*issued*/, std::int64_t /*allowanceNs*/) {
        return WaitMark();
    }
    virtual std::int64_t WaitMicrosecondsFrom(std::int64_t /*mark*/, std::uint32_t us) {
        WaitMicroseconds(us);
        return WaitMark();
    }
    // The same for a wait finer than a microsecond (a serial half bit). A
    // clock without a finer scale waits the whole microseconds that cover
    // it: a wait is never cut short.
    virtual std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) {
        return WaitMicrosecondsFrom(mark, (ns + 999) / 1000);
    }
};

// Virtual time: a wait advances the clock by exactly the time asked for and
// returns at once. A full chip image runs in a fraction of a second of CPU.

class TVirtualClock final : public TClock {
public:
    void WaitMicroseconds(std::uint32_t us) override { Now += std::int64_t{us} * 1000; }
    std::int64_t NowNanoseconds() override { return Now; }
    std::int64_t WaitMark() override { return Now; }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        return Now - issued > allowanceNs ? Now : issued;
    }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override {
        const std::int64_t due = mark + std::int64_t{us} * 1000;
        if (due > Now)
            Now = due;
        return due;
    }
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override {
        const std::int64_t due = mark + std::int64_t{ns};
        if (due > Now)
            Now = due;
        return due;
    }
    // For tests that step the lines themselves at finer than a microsecond.
    void AdvanceNanoseconds(std::int64_t ns) { Now += ns; }

private:
    std::int64_t Now = 0;
};

// Real time from CLOCK_MONOTONIC; waits sleep. Used where something needs a
// time stamp before the high-resolution timer exists (a simulated chip made
// at start-up) and by code that has no timer of its own.
class TMonotonicClock final : public TClock {
public:
    void WaitMicroseconds(std::uint32_t us) override;
    std::int64_t NowNanoseconds() override;
    std::int64_t WaitMark() override { return NowNanoseconds(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        const std::int64_t now = NowNanoseconds();
        return now - issued > allowanceNs ? now : issued;
    }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override;
    // Spins: a sleep cannot end within a microsecond.
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override;
};

} // namespace tolvik
