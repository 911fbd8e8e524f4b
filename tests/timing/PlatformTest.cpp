// The small system layer under the timer: events, the periodic timer,
// scheduling requests, the monotonic clock and the processor's counters.
#include "timing/Clock.h"
#include "timing/Event.h"
#include "timing/PeriodicTimer.h"
#include "timing/Scheduling.h"
#include "timing/TimingPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tolvik {
namespace {

TEST(Event, IsAutoResetAndKeepsASetThatNobodyWaitedFor) {
    TEvent event;
    EXPECT_FALSE(event.WaitFor(0));
    event.Set();
    event.Set(); // still one pending set
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_FALSE(event.WaitFor(0));

    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        event.Set();
    });
    event.Wait();
    setter.join();
    EXPECT_FALSE(event.WaitFor(1));
}

TEST(PeriodicTimer, RefusesPeriodsOutsideItsRange) {
    const auto periodic = MakeSystemPeriodicTimer();
    TPeriodicTimer& timer = *periodic;
    EXPECT_EQ(timer.Arm(0, 0), 0U);
    EXPECT_EQ(timer.Arm(MaxTimerPeriod + 1, 0), 0U);
    const std::uint32_t id = timer.Arm(1, 0);
    EXPECT_NE(id, 0U);
    EXPECT_TRUE(timer.WaitTick());
    timer.Stop(id);
}

TEST(PeriodicTimer, InterruptEndsEveryWaitEvenWithoutAnArmedTimer) {
    const auto periodic = MakeSystemPeriodicTimer();
    TPeriodicTimer& timer = *periodic;
    std::thread interrupter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        timer.Interrupt();
    });
    EXPECT_FALSE(timer.WaitTick());
    interrupter.join();
    EXPECT_FALSE(timer.WaitTick());
}

TEST(PeriodicTimer, StoppingAReplacedTimerLeavesTheNewOneTicking) {
    const auto periodic = MakeSystemPeriodicTimer();
    TPeriodicTimer& timer = *periodic;
    const std::uint32_t first = timer.Arm(1, 0);
    const std::uint32_t second = timer.Arm(1, 0);
    EXPECT_NE(first, second);
    timer.Stop(first);
    EXPECT_TRUE(timer.WaitTick());
    EXPECT_TRUE(timer.WaitTick());
    timer.Stop(second);
}

TEST(Scheduling, MapsClassAndPriorityToTheLinuxScheduler) {
    using R = TSchedulingRequest;
    struct TCase {
        TThreadClass Class = tcNormal;
        TThreadPriority Priority = tpNormal;
        R Expected;
    };
    for (const TCase& c : {
             TCase{tcNormal, tpNormal, {R::spOther, 0, 0}},
             TCase{tcNormal, tpHighest, {R::spOther, 0, -4}},
             TCase{tcNormal, tpLowest, {R::spOther, 0, 4}},
             TCase{tcIdle, tpLower, {R::spOther, 0, 12}},
             TCase{tcHigh, tpHigher, {R::spOther, 0, -12}},
             TCase{tcNormal, tpIdle, {R::spIdle, 0, 0}},
             TCase{tcNormal, tpTimeCritical, {R::spFifo, 15, 0}},
             TCase{tcHigh, tpTimeCritical, {R::spFifo, 15, 0}},
             TCase{tcRealTime, tpIdle, {R::spFifo, 16, 0}},
             TCase{tcRealTime, tpNormal, {R::spFifo, 24, 0}},
             TCase{tcRealTime, tpTimeCritical, {R::spFifo, 31, 0}},
         }) {
        EXPECT_EQ(SchedulingFor(c.Class, c.Priority), c.Expected)
            << int{c.Class} << " " << int{c.Priority};
    }
}

TEST(MonotonicClock, SleepsAtLeastTheWaitAndNeverGoesBack) {
    TMonotonicClock clock;
    const std::int64_t start = clock.NowNanoseconds();
    clock.WaitMicroseconds(2000);
    const std::int64_t end = clock.NowNanoseconds();
    EXPECT_GE(end - start, 2'000'000);
}

TEST(SystemTimingPlatform, OffersAPerformanceCounterAndOnX86ATimeStampCounter) {
    TTimingPlatform& platform = SystemTimingPlatform();
#ifdef _WIN32
    // QueryPerformanceFrequency: at least a megahertz on every Windows since XP.
    EXPECT_GE(platform.PerformanceFrequency(), 1'000'000);
    EXPECT_GE(platform.MinTimerPeriod(), 1U);
#else
    EXPECT_EQ(platform.PerformanceFrequency(), 1'000'000'000);
    EXPECT_EQ(platform.MinTimerPeriod(), 1U);
#endif
    const std::int64_t p0 = platform.ReadPerformanceCounter();
    const std::int64_t p1 = platform.ReadPerformanceCounter();
    EXPECT_GE(p1, p0);
#if defined(__x86_64__)
    EXPECT_TRUE(platform.HasCpuid());
    EXPECT_TRUE(platform.HasTimeStampCounter());
    const std::int64_t t0 = platform.ReadTimeStampCounter();
    platform.Sleep(1);
    EXPECT_GT(platform.ReadTimeStampCounter(), t0);
#else
    EXPECT_FALSE(platform.HasCpuid());
#endif
}

} // namespace
} // namespace tolvik
