// The timer thread: arming, re-arming, stamps, the wake-up event and its
// end. Fake ticks make the order of events exact; the last tests use the
// real periodic timer.
#include "FakePlatform.h"
#include "timing/HighResTimer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <vector>

namespace tolvik {
namespace {

using test::TFakeTicks;
using TArmings = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class TimerThread : public testing::Test {
protected:
    TimerThread() : Thread(true, std::make_unique<test::TFakePeriodicTimer>(Ticks)) {
        Thread.SetCounterReader([this] { return Counter.load(); });
    }
    void TickAt(std::int64_t at) {
        Counter = at;
        Ticks->Fire();
        ++Taken;
        ASSERT_TRUE(Ticks->AwaitWaitingAfter(Taken));
    }

    std::shared_ptr<TFakeTicks> Ticks = std::make_shared<TFakeTicks>();
    std::atomic<std::int64_t> Counter{0};
    TMMTimerThread Thread;
    int Taken = 0;
};

TEST_F(TimerThread, WritesBeforeTheStartMakeOneArmingWithTheLastValues) {
    Thread.ApplyResolution(5);
    Thread.ApplyAccuracy(2);
    Thread.ApplyResolution(7);
    EXPECT_EQ(Thread.ReadStamp(), 0);
    Thread.Start();
    ASSERT_TRUE(Ticks->AwaitWaitingAfter(0));
    TickAt(100);
    TickAt(200);
    const std::lock_guard lock(Ticks->Mutex);
    EXPECT_EQ(Ticks->Armings, (TArmings{{7, 2}}));
}

TEST_F(TimerThread, AResolutionWriteReArmsOnceAfterThePendingTick) {
    Thread.Start();
    ASSERT_TRUE(Ticks->AwaitWaitingAfter(0));
    Thread.ApplyResolution(4);
    // The thread is waiting for a tick of the old timer: nothing changes yet.
    EXPECT_EQ(Ticks->ArmCount(), 1U);
    TickAt(1000);
    EXPECT_EQ(Thread.ReadStamp(), 1000);
    TickAt(2000);
    TickAt(3000);
    Thread.ApplyAccuracy(3);
    TickAt(4000);
    const std::lock_guard lock(Ticks->Mutex);
    EXPECT_EQ(Ticks->Armings, (TArmings{{1, 0}, {4, 0}, {4, 3}}));
    // Each re-arming stops the timer it replaces.
    EXPECT_EQ(Ticks->Stops, (std::vector<std::uint32_t>{1, 2}));
}

TEST_F(TimerThread, WaitForTickTakesATickThatCameWhileNobodyWaited) {
    Thread.ApplyResolution(50);
    Thread.Start();
    ASSERT_TRUE(Ticks->AwaitWaitingAfter(0));
    TickAt(7);
    EXPECT_TRUE(Thread.WaitForTick());
    // No tick now: the wait ends on its time-out, 2 x Resolution.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Thread.WaitForTick());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
}

TEST_F(TimerThread, TerminatingFinishesThePassWithOneMoreStampAndWakeUp) {
    Thread.Start();
    ASSERT_TRUE(Ticks->AwaitWaitingAfter(0));
    TickAt(10);
    EXPECT_TRUE(Thread.WaitForTick());
    Counter = 25;
    Thread.Terminate();
    Thread.WaitFor();
    EXPECT_EQ(Thread.ReadStamp(), 25);
    EXPECT_TRUE(Thread.WaitForTick());
    const std::lock_guard lock(Ticks->Mutex);
    EXPECT_EQ(Ticks->Stops, (std::vector<std::uint32_t>{1}));
    EXPECT_EQ(Ticks->ArmedId, 0U);
}

// A timer that cannot be armed never ticks; the thread must still end once
// told to, whether the bad period came at the start or while it ran.
TEST(TimerThreadUnarmable, EndsOnTerminate) {
    struct TCase {
        const char* What;
        std::uint32_t StartPeriod;
        std::uint32_t LaterPeriod;
    };
    for (const TCase& c :
         {TCase{"period 0", 0, 0},
          TCase{"period beyond the service", MaxTimerPeriod + 1, MaxTimerPeriod + 1},
          TCase{"period 0 written while ticking", 1, 0}}) {
        SCOPED_TRACE(c.What);
        TMMTimerThread thread(true, MakeSystemPeriodicTimer());
        thread.SetCounterReader([] { return std::int64_t{1}; });
        thread.ApplyResolution(c.StartPeriod);
        thread.Start();
        if (c.LaterPeriod != c.StartPeriod) {
            // Let the first timer tick, so that the bad period is taken by a
            // re-arming at the start of a pass.
            thread.WaitForTick();
            thread.ApplyResolution(c.LaterPeriod);
            thread.WaitForTick();
        }
        thread.Terminate();
        thread.WaitFor();
    }
}

// A wait on a timer whose periodic timer never ticks spins to its deadline:
// blocking on ticks would hold it for 2 x Resolution ms each time (over half
// an hour for the largest period).
TEST(HighResTimerUnarmable, DisablingNeverHangsAndWaitsStillEnd) {
    for (const std::uint32_t resolution : {std::uint32_t{0}, MaxTimerPeriod + 1}) {
        SCOPED_TRACE(resolution);
        THighResTimer timer;
        timer.SetResolution(resolution);
        timer.SetEnabled(true);
        const std::int64_t before = timer.ReadCounter();
        timer.WaitMicroseconds(2000);
        EXPECT_GE(timer.ReadCounter() - before, timer.MicrosecondsToCounts(2000));
        timer.SetEnabled(false);
        EXPECT_FALSE(timer.GetEnabled());
    }
}

std::int64_t MonotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

// Stamps from a real periodic timer. The period is checked by the median
// gap with wide bounds, so that a loaded machine does not fail the test,
// while a thread that publishes without waiting for its tick (gaps near 0)
// or misses most ticks does.
TEST(TimerThreadTicking, StampsNeverGoBackAndLieAboutOnePeriodApart) {
    constexpr std::uint32_t PeriodMs = 2;
    constexpr std::int64_t PeriodNs = std::int64_t{PeriodMs} * 1'000'000;
    TMMTimerThread thread(true, MakeSystemPeriodicTimer());
    thread.SetCounterReader(MonotonicNs);
    thread.ApplyResolution(PeriodMs);
    thread.Start();

    std::vector<std::int64_t> stamps;
    while (stamps.size() < 60) {
        thread.WaitForTick();
        const std::int64_t stamp = thread.ReadStamp();
        if (stamp != 0 && (stamps.empty() || stamp != stamps.back())) {
            ASSERT_TRUE(stamps.empty() || stamp > stamps.back());
            stamps.push_back(stamp);
        }
    }
    thread.Terminate();
    thread.WaitFor();

    std::vector<std::int64_t> gaps;
    for (std::size_t i = 1; i < stamps.size(); ++i) {
        gaps.push_back(stamps[i] - stamps[i - 1]);
    }
    std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
    const std::int64_t median = gaps[gaps.size() / 2];
    EXPECT_GE(median, PeriodNs / 2);
    EXPECT_LE(median, PeriodNs * 10);
}

} // namespace
} // namespace tolvik
