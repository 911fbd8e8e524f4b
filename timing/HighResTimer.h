#pragma once

#include "timing/Clock.h"
#include "timing/Event.h"
#include "timing/PeriodicTimer.h"
#include "timing/Scheduling.h"
#include "timing/Thread.h"
#include "timing/TimingPlatform.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>

namespace tolvik {

// Reads the selected counter: a signed 64-bit count.
using TCounterReader = std::function<std::int64_t()>;

// The thread an enabled THighResTimer runs beside the GUI thread. At every
// tick of its periodic timer it reads the owner's counter, publishes the
// reading as the tick stamp and sets the wake-up event, so that a long wait
// can block tick by tick instead of spinning.
class TMMTimerThread final : public TThread {
public:
    // The owner always passes true: the thread runs only once Start is
    // called. The periodic timer comes from the owner's platform.
    TMMTimerThread(bool createSuspended, std::unique_ptr<TPeriodicTimer> periodicTimer);
    ~TMMTimerThread() override;
    TMMTimerThread(const TMMTimerThread&) = delete;
    TMMTimerThread& operator=(const TMMTimerThread&) = delete;
    TMMTimerThread(TMMTimerThread&&) = delete;
    TMMTimerThread& operator=(TMMTimerThread&&) = delete;

    // Set by the owner before Start and only read afterwards.
    void SetCounterReader(TCounterReader reader) { CounterReader = std::move(reader); }

    // Each write re-arms the periodic timer once, at the start of the next
    // pass: after the tick the thread is waiting for.
    void ApplyAccuracy(std::uint32_t value);
    void ApplyResolution(std::uint32_t value);

    // The counter value taken at the last tick; 0 before the first.
    std::int64_t ReadStamp();
    void PublishStamp(std::int64_t value);
    // Returns at the next tick, or after 2 x Resolution ms. True when a tick
    // (or one that came while nobody waited) released it.
    bool WaitForTick();
    // Whether the periodic timer is armed and ticking. One that could not be
    // armed (a Resolution of 0, or beyond what the system takes) never
    // ticks: a wait must then spin instead of blocking on ticks.
    bool Ticking() const { return Armed.load(); }

protected:
    void Execute() override;
    void TerminatedSet() override;

private:
    void Arm();

    TCounterReader CounterReader;
    std::atomic<std::uint32_t> Accuracy{0};
    std::uint32_t TimerId = 0;
    std::atomic<bool> Armed{false};
    // Plays the part of the tick event: its expiries wake Execute.
    std::unique_ptr<TPeriodicTimer> TimerEvent;
    TEvent WakeEvent;
    std::atomic<bool> SettingsChanged{true};
    std::int64_t TickStamp = 0;
    std::atomic<std::uint32_t> Resolution{1};
    std::shared_mutex StampLock;
};

// Microsecond waits for the programmer. A wait turns into a deadline on the
// selected counter (the time-stamp counter, or CLOCK_MONOTONIC), blocks on
// the timer thread's ticks while the next tick is due no later than the
// deadline, and spins on the counter for the rest. Disabled, every wait
// returns at once. All operations belong to one thread (the GUI thread).
class THighResTimer final : public TClock {
public:
    // Detects the time-stamp counter and calibrates for 100 ms.
    THighResTimer();
    explicit THighResTimer(TTimingPlatform& platform);
    ~THighResTimer() override;
    THighResTimer(const THighResTimer&) = delete;
    THighResTimer& operator=(const THighResTimer&) = delete;
    THighResTimer(THighResTimer&&) = delete;
    THighResTimer& operator=(THighResTimer&&) = delete;

    // Measures CountSpeed: from the performance-counter frequency alone when
    // UseTSC is false (at once), otherwise against the time-stamp counter
    // over the given milliseconds plus 10 ms, in the real-time class.
    void Calibrate(std::uint32_t milliseconds);
    std::int64_t MicrosecondsToCounts(std::uint32_t us) const;
    // Rounded up: a wait of these counts is never shorter than ns.
    std::int64_t NanosecondsToCounts(std::uint32_t ns) const;
    void WaitMicroseconds(std::uint32_t us) override;
    // Marks on the selected counter; a wait from a mark is timed as
    // WaitMicroseconds is, to a deadline us after the mark.
    std::int64_t WaitMark() override { return CounterReader(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override;
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override;
    // A wait finer than a microsecond spins to its deadline: a tick is a
    // millisecond away.
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override;
    // CLOCK_MONOTONIC, whichever counter the waits use.
    std::int64_t NowNanoseconds() override;
    // The selected counter, as the waits read it.
    std::int64_t ReadCounter() const { return CounterReader(); }

    std::uint32_t GetAccuracy() const { return Accuracy; }
    void SetAccuracy(std::uint32_t value);
    double GetCountSpeed() const { return CountSpeed; }
    // Accepted and ignored, as for the other values the timer measures.
    void SetCountSpeed(double /*value*/) {}
    bool GetEnabled() const { return Enabled; }
    void SetEnabled(bool value);
    std::uint32_t GetMinAccuracy() const { return MinAccuracy; }
    void SetMinAccuracy(std::uint32_t /*value*/) {}
    std::uint32_t GetMinResolution() const { return MinResolution; }
    void SetMinResolution(std::uint32_t /*value*/) {}
    std::uint32_t GetResolution() const { return Resolution; }
    void SetResolution(std::uint32_t value);
    TThreadClass GetThreadClass() const { return ThreadClass; }
    void SetThreadClass(TThreadClass value);
    TThreadPriority GetThreadPriority() const { return ThreadPriority; }
    void SetThreadPriority(TThreadPriority value);
    bool GetTSC() const { return TSC; }
    bool GetUseTSC() const { return UseTSC; }
    void SetUseTSC(bool value);

    // Resolution in counts, as last computed from a Resolution write.
    std::int64_t GetResolutionCounts() const { return ResolutionCounts; }

private:
    void SelectCounter();
    void WaitUntil(std::int64_t deadline);
    // The deadline counts after the mark (after now for a mark from the
    // other counter).
    std::int64_t DeadlineFrom(std::int64_t mark, std::int64_t counts);
    void UpdateResolutionCounts();
    void ApplyScheduling();
    void StoreCountSpeed(double candidate);

    TTimingPlatform& Platform;
    std::uint32_t Accuracy = 0;
    double CountSpeed = 0.0;
    bool Enabled = false;
    std::uint32_t MinAccuracy = 0;
    std::uint32_t MinResolution = 0;
    std::uint32_t Resolution = 0;
    TThreadClass ThreadClass = tcNormal;
    TThreadPriority ThreadPriority = tpNormal;
    bool TSC = false;
    bool UseTSC = false;

    std::int64_t ResolutionCounts = 0;
    std::unique_ptr<TMMTimerThread> TimerThread;
    TCounterReader CounterReader;
    TMonotonicClock Monotonic;
};

} // namespace tolvik
