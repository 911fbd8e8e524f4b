#include "timing/Clock.h"

#include <ctime>

namespace tolvik {

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

std::int64_t ReadMonotonic() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * NanosecondsPerSecond + ts.tv_nsec;
}

// An absolute deadline, so that a signal that interrupts the sleep does not
// make the wait longer when it is resumed.
void SleepUntil(std::int64_t deadline) {
    timespec until{};
    until.tv_sec = deadline / NanosecondsPerSecond;
    until.tv_nsec = deadline % NanosecondsPerSecond;
    // The clock decides, not the sleep's result: a signal ends the sleep
    // early, and on Windows the sleep counts in whole milliseconds of another
    // clock and may wake a little before the deadline.
    while (ReadMonotonic() < deadline) {
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
    }
}

} // namespace

void TMonotonicClock::WaitMicroseconds(std::uint32_t us) {
    SleepUntil(ReadMonotonic() + std::int64_t{us} * 1000);
}

std::int64_t TMonotonicClock::WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) {
    const std::int64_t due = mark + std::int64_t{us} * 1000;
    SleepUntil(due);
    return due;
}

std::int64_t TMonotonicClock::WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) {
    const std::int64_t due = mark + std::int64_t{ns};
    while (ReadMonotonic() < due) {
    }
    return due;
}

std::int64_t TMonotonicClock::NowNanoseconds() {
    return ReadMonotonic();
}

} // namespace tolvik
