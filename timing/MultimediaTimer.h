#pragma once

#include "timing/PeriodicTimer.h"

#include <cstdint>

namespace tolvik {

// The Windows service: the multimedia periodic timer (timeSetEvent with
// TIME_PERIODIC | TIME_CALLBACK_EVENT_SET) setting an auto-reset event at
// every expiry, and a manual-reset event beside it for Interrupt. While the
// object lives the system timer runs at its finest period (timeBeginPeriod),
// so that the ticks, and Sleep, keep to the millisecond.
class TMultimediaPeriodicTimer final : public TPeriodicTimer {
public:
    TMultimediaPeriodicTimer();
    ~TMultimediaPeriodicTimer() override;
    TMultimediaPeriodicTimer(const TMultimediaPeriodicTimer&) = delete;
    TMultimediaPeriodicTimer& operator=(const TMultimediaPeriodicTimer&) = delete;
    TMultimediaPeriodicTimer(TMultimediaPeriodicTimer&&) = delete;
    TMultimediaPeriodicTimer& operator=(TMultimediaPeriodicTimer&&) = delete;

    std::uint32_t Arm(std::uint32_t periodMs, std::uint32_t accuracyMs) override;
    void Stop(std::uint32_t timerId) override;
    bool WaitTick() override;
    void Interrupt() override;

private:
    void* TickEvent = nullptr;      // HANDLE, auto-reset
    void* InterruptEvent = nullptr; // HANDLE, manual reset: stays set
    std::uint32_t ArmedId = 0;
    std::uint32_t RaisedPeriod = 0; // what timeBeginPeriod was given, 0 for nothing
};

// The multimedia timer service's smallest period in ms (timeGetDevCaps),
// or MinTimerPeriod when the service does not answer.
std::uint32_t MultimediaMinPeriod();

} // namespace tolvik
