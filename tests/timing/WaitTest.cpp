// WaitMicroseconds: the deterministic cases run on the fake platform, where
// the counter moves only when the test moves it and ticks come only when the
// test fires them; the last case runs on the real system.
#include "FakePlatform.h"
#include "timing/HighResTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <thread>

namespace tolvik {
namespace {

using test::TFakePlatform;

// Polls until the condition holds, for at most a generous bound.
template <class Pred> bool Eventually(Pred pred) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(WaitMicroseconds, ReturnsAtOnceWhileDisabled) {
    TFakePlatform platform;
    THighResTimer timer(platform);
    // The counter never moves: any wait that waited would never end.
    for (const std::uint32_t us : {0U, 50U, 10'000U, std::numeric_limits<std::uint32_t>::max()}) {
        const int reads = platform.CounterReads;
        timer.WaitMicroseconds(us);
        EXPECT_EQ(platform.CounterReads - reads, 1) << us;
    }
}

TEST(WaitMicroseconds, ZeroReadsTheCounterTwiceWithoutBlocking) {
    TFakePlatform platform;
    THighResTimer timer(platform);
    timer.SetEnabled(true);
    const int reads = platform.CounterReads;
    timer.WaitMicroseconds(0);
    EXPECT_EQ(platform.CounterReads - reads, 2);
}

// A wait from a mark ends us after the mark, however long ago that was: on
// a counter that never moves, a wait whose deadline has passed returns at
// once with the deadline, so the next one adds up from there. A mark ahead
// of the counter (read before a counter switch) counts from now instead.
TEST(WaitMicrosecondsFrom, CountsFromTheMarkNotFromTheCall) {
    TFakePlatform platform;
    platform.Tsc = false;
    platform.Frequency = 1'000'000; // one count per microsecond
    platform.PerfCounter = 1'000;
    THighResTimer timer(platform);
    EXPECT_EQ(timer.WaitMicrosecondsFrom(900, 60), 1'000); // disabled: now, no wait
    timer.SetEnabled(true);
    EXPECT_EQ(timer.WaitMark(), 1'000);
    EXPECT_EQ(timer.WaitMicrosecondsFrom(900, 60), 960);
    EXPECT_EQ(timer.WaitMicrosecondsFrom(960, 40), 1'000);
    EXPECT_EQ(timer.WaitMicrosecondsFrom(5'000'000, 0), 1'000);
}

// A wait finer than a microsecond counts from the mark as well, in counts
// rounded up: at 3 counts per microsecond 100 ns is one count, never none,
// and 500 ns two.
TEST(WaitNanosecondsFrom, CountsFromTheMarkRoundedUpToWholeCounts) {
    TFakePlatform platform;
    platform.Tsc = false;
    platform.Frequency = 3'000'000;
    platform.PerfCounter = 1'000;
    THighResTimer timer(platform);
    timer.SetEnabled(true);
    EXPECT_EQ(timer.WaitNanosecondsFrom(900, 100), 901);
    EXPECT_EQ(timer.WaitNanosecondsFrom(901, 500), 903);
    EXPECT_EQ(timer.WaitNanosecondsFrom(903, 0), 903);
}

TEST(WaitMicrosecondsFrom, VirtualTimeAddsUpFromTheMark) {
    TVirtualClock clock;
    const std::int64_t mark = clock.WaitMark();
    clock.AdvanceNanoseconds(30'000); // the write took 30 us
    EXPECT_EQ(clock.WaitMicrosecondsFrom(mark, 50), 50'000);
    EXPECT_EQ(clock.NowNanoseconds(), 50'000);
    EXPECT_EQ(clock.WaitMicrosecondsFrom(50'000, 50), 100'000);
    EXPECT_EQ(clock.NowNanoseconds(), 100'000);
    // Finer than a microsecond, to the nanosecond.
    EXPECT_EQ(clock.WaitNanosecondsFrom(100'000, 250), 100'250);
    EXPECT_EQ(clock.WaitNanosecondsFrom(100'250, 250), 100'500);
    EXPECT_EQ(clock.NowNanoseconds(), 100'500);
}

// CountSpeed 1 count per microsecond and a 10 s period: ResolutionCounts is
// 10'000'000 and a blocking step lasts until a fired tick (its time-out,
// 20 s, is never reached). The waiter's counter reads show what it does: one
// read per wake-up while it blocks, a stream of reads once it spins.
class TwoPhaseWait : public testing::Test {
public:
    TwoPhaseWait(const TwoPhaseWait&) = delete;
    TwoPhaseWait& operator=(const TwoPhaseWait&) = delete;
    TwoPhaseWait(TwoPhaseWait&&) = delete;
    TwoPhaseWait& operator=(TwoPhaseWait&&) = delete;

protected:
    TwoPhaseWait() {
        Platform.Tsc = false;
        Platform.Frequency = 1'000'000;
        Platform.PerfCounter = 0;
        Timer = std::make_unique<THighResTimer>(Platform);
        Timer->SetResolution(10'000);
        Timer->SetEnabled(true);
        EXPECT_TRUE(Platform.Ticks->AwaitWaitingAfter(0));
    }
    ~TwoPhaseWait() override {
        // Whatever went wrong, let the waiter end.
        Platform.PerfCounter = std::numeric_limits<std::int64_t>::max();
        if (Waiter.joinable()) {
            Waiter.join();
        }
        Timer.reset();
    }

    void StartWait(std::uint32_t us) {
        Waiter = std::thread([this, us] {
            Timer->WaitMicroseconds(us);
            ReturnedAt = Platform.PerfCounter.load();
            Done = true;
        });
    }
    // Fires one tick with the counter at `at` and waits until the thread has
    // taken it and sits waiting for the next.
    void TickAt(std::int64_t at) {
        Platform.PerfCounter = at;
        Platform.Ticks->Fire();
        ++Ticks;
        ASSERT_TRUE(Platform.Ticks->AwaitWaitingAfter(Ticks));
    }
    // Reads by the waiter alone: every read minus one per tick taken.
    int WaiterReads() const { return Platform.CounterReads - Ticks; }
    // True when the waiter's reads stay at `reads` for a while: it blocks.
    bool StaysAt(int reads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return WaiterReads() == reads && !Done;
    }

    TFakePlatform Platform;
    std::unique_ptr<THighResTimer> Timer;
    std::thread Waiter;
    std::atomic<bool> Done{false};
    std::atomic<std::int64_t> ReturnedAt{0};
    int Ticks = 0;
};

TEST_F(TwoPhaseWait, BlocksTickByTickThenSpinsToTheDeadline) {
    const int before = Platform.CounterReads;
    StartWait(30'000'000); // deadline 30'000'000, blocking until a stamp passes 20'000'000
    ASSERT_TRUE(Eventually([&] { return WaiterReads() - before == 2; }));
    EXPECT_TRUE(StaysAt(before + 2));

    TickAt(15'000'000); // the next tick is still due before the deadline: block again
    ASSERT_TRUE(Eventually([&] { return WaiterReads() - before == 3; }));
    EXPECT_TRUE(StaysAt(before + 3));

    TickAt(20'000'000); // deadline - one period == stamp: still blocks
    ASSERT_TRUE(Eventually([&] { return WaiterReads() - before == 4; }));
    EXPECT_TRUE(StaysAt(before + 4));

    TickAt(20'000'001); // the next tick would come past the deadline: spin
    ASSERT_TRUE(Eventually([&] { return WaiterReads() - before > 1000; }));
    const int ticks = Ticks;
    Platform.PerfCounter = 29'999'999;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(Done) << "returned before its deadline";

    Platform.PerfCounter = 30'000'000;
    Waiter.join();
    EXPECT_TRUE(Done);
    EXPECT_EQ(ReturnedAt, 30'000'000);
    EXPECT_EQ(Ticks, ticks);
}

TEST_F(TwoPhaseWait, NeverBlocksWhenTheDeadlineIsWithinAPeriodOfTheLastTick) {
    TickAt(5'000'000);
    const int before = WaiterReads();
    StartWait(9'999'999); // deadline 14'999'999 - 10'000'000 < 5'000'000
    ASSERT_TRUE(Eventually([&] { return WaiterReads() - before > 1000; }));
    EXPECT_FALSE(Done);
    Platform.PerfCounter = 14'999'999;
    Waiter.join();
    EXPECT_EQ(ReturnedAt, 14'999'999);
}

TEST_F(TwoPhaseWait, ADeadlineBeyondTheCounterRangeWrapsLikeTheCounter) {
    // Near the top of the counter the 64-bit deadline wraps negative: the
    // wait then ends at its first test, as signed comparison has it.
    Platform.PerfCounter = std::numeric_limits<std::int64_t>::max() - 10;
    Timer->WaitMicroseconds(100);
    SUCCEED();
}

// Real time: the system platform, the selected counter (the time-stamp
// counter where there is one) and real ticks.
TEST(WaitMicrosecondsOnTheSystem, NeverReturnsBeforeItsDeadlineOnTheCounter) {
    THighResTimer timer;
    timer.SetEnabled(true);
    timer.Calibrate(50);
    for (const std::uint32_t us : {0U, 1U, 50U, 90U, 900U, 2000U, 10'000U}) {
        for (int repeat = 0; repeat < 5; ++repeat) {
            const std::int64_t before = timer.ReadCounter();
            timer.WaitMicroseconds(us);
            const std::int64_t after = timer.ReadCounter();
            EXPECT_GE(after - before, timer.MicrosecondsToCounts(us)) << us;
        }
    }
}

} // namespace
} // namespace tolvik
