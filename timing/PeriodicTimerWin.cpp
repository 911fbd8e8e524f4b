#include "timing/MultimediaTimer.h"
#include "timing/WindowsApi.h"

// After windows.h, which it needs.
#include <mmsystem.h>

#include <array>

namespace tolvik {

std::uint32_t MultimediaMinPeriod() {
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) != MMSYSERR_NOERROR || caps.wPeriodMin == 0) {
        return MinTimerPeriod;
    }
    return caps.wPeriodMin;
}

TMultimediaPeriodicTimer::TMultimediaPeriodicTimer()
    : TickEvent(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      InterruptEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
    const std::uint32_t finest = MultimediaMinPeriod();
    if (timeBeginPeriod(finest) == TIMERR_NOERROR) {
        RaisedPeriod = finest;
    }
}

TMultimediaPeriodicTimer::~TMultimediaPeriodicTimer() {
    Stop(ArmedId);
    if (RaisedPeriod != 0) {
        timeEndPeriod(RaisedPeriod);
    }
    for (void* handle : {TickEvent, InterruptEvent}) {
        if (handle != nullptr) {
            CloseHandle(handle);
        }
    }
}

std::uint32_t TMultimediaPeriodicTimer::Arm(std::uint32_t periodMs, std::uint32_t accuracyMs) {
    Stop(ArmedId);
    if (TickEvent == nullptr || periodMs < MinTimerPeriod || periodMs > MaxTimerPeriod) {
        return 0;
    }
    // With TIME_CALLBACK_EVENT_SET the "callback" is the event to set.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast)
    const auto callback = reinterpret_cast<LPTIMECALLBACK>(TickEvent);
    ArmedId =
        timeSetEvent(periodMs, accuracyMs, callback, 0, TIME_PERIODIC | TIME_CALLBACK_EVENT_SET);
    return ArmedId;
}

void TMultimediaPeriodicTimer::Stop(std::uint32_t timerId) {
    if (timerId == 0 || timerId != ArmedId) {
        return;
    }
    timeKillEvent(timerId);
    ArmedId = 0;
}

bool TMultimediaPeriodicTimer::WaitTick() {
    if (InterruptEvent == nullptr || TickEvent == nullptr) {
        // Without the events (the system refused them) wait in short steps,
        // so that the thread still sees its terminate flag.
        ::Sleep(1);
        return false;
    }
    const std::array<HANDLE, 2> handles{InterruptEvent, TickEvent};
    const DWORD which = WaitForMultipleObjects(handles.size(), handles.data(), FALSE, INFINITE);
    return which == WAIT_OBJECT_0 + 1;
}

void TMultimediaPeriodicTimer::Interrupt() {
    if (InterruptEvent != nullptr) {
        SetEvent(InterruptEvent);
    }
}

std::unique_ptr<TPeriodicTimer> MakeSystemPeriodicTimer() {
    return std::make_unique<TMultimediaPeriodicTimer>();
}

} // namespace tolvik
