#pragma once

#include <cstdint>
#include <memory>

namespace tolvik {

// The periodic timer service that drives the timer thread: once armed it
// sets its tick event every period until stopped. The tick event is
// auto-reset: several expiries that nobody waited for count as one tick.
class TPeriodicTimer {
public:
    TPeriodicTimer() = default;
    virtual ~TPeriodicTimer() = default;
    TPeriodicTimer(const TPeriodicTimer&) = delete;
    TPeriodicTimer& operator=(const TPeriodicTimer&) = delete;
    TPeriodicTimer(TPeriodicTimer&&) = delete;
    TPeriodicTimer& operator=(TPeriodicTimer&&) = delete;

    // Arms a timer with the given period and accuracy in milliseconds and
    // gives its identifier, or 0 when the service cannot arm it. Arming
    // replaces any timer armed before.
    virtual std::uint32_t Arm(std::uint32_t periodMs, std::uint32_t accuracyMs) = 0;
    virtual void Stop(std::uint32_t timerId) = 0;
    // Blocks until the next tick (true) or until Interrupt has been called
    // (false). Without an armed timer only Interrupt ends it.
    virtual bool WaitTick() = 0;
    // Ends the current and every later WaitTick; safe from any thread.
    virtual void Interrupt() = 0;
};

// Periods the service accepts, in milliseconds.
inline constexpr std::uint32_t MinTimerPeriod = 1;
inline constexpr std::uint32_t MaxTimerPeriod = 1'000'000;

// The system's own service: TTimerFdPeriodicTimer on Linux,
// TMultimediaPeriodicTimer on Windows.
std::unique_ptr<TPeriodicTimer> MakeSystemPeriodicTimer();

// The Linux service: a periodic timerfd on CLOCK_MONOTONIC, with an eventfd
// beside it for Interrupt. Both descriptors live as long as the object.
class TTimerFdPeriodicTimer final : public TPeriodicTimer {
public:
    TTimerFdPeriodicTimer();
    ~TTimerFdPeriodicTimer() override;
    TTimerFdPeriodicTimer(const TTimerFdPeriodicTimer&) = delete;
    TTimerFdPeriodicTimer& operator=(const TTimerFdPeriodicTimer&) = delete;
    TTimerFdPeriodicTimer(TTimerFdPeriodicTimer&&) = delete;
    TTimerFdPeriodicTimer& operator=(TTimerFdPeriodicTimer&&) = delete;

    std::uint32_t Arm(std::uint32_t periodMs, std::uint32_t accuracyMs) override;
    void Stop(std::uint32_t timerId) override;
    bool WaitTick() override;
    void Interrupt() override;

private:
    int TimerFd = -1;
    int InterruptFd = -1;
    std::uint32_t ArmedId = 0;
    std::uint32_t LastId = 0;
};

} // namespace tolvik
