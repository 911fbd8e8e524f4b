#include "timing/HighResTimer.h"

#include <mutex>

namespace tolvik {

TMMTimerThread::TMMTimerThread(bool createSuspended, std::unique_ptr<TPeriodicTimer> periodicTimer)
    : TimerEvent(std::move(periodicTimer)) {
    if (!TimerEvent) {
        TimerEvent = MakeSystemPeriodicTimer();
    }
    if (!createSuspended) {
        Start();
    }
}

TMMTimerThread::~TMMTimerThread() {
    // Execute uses this object's members: it must have ended before they go.
    Terminate();
    WaitFor();
}

void TMMTimerThread::ApplyAccuracy(std::uint32_t value) {
    // The value first, then the flag: Execute clears the flag before it reads
    // the values, so a write during an arming is seen at the next pass.
    Accuracy.store(value);
    SettingsChanged.store(true);
}

void TMMTimerThread::ApplyResolution(std::uint32_t value) {
    Resolution.store(value);
    SettingsChanged.store(true);
}

std::int64_t TMMTimerThread::ReadStamp() {
    const std::shared_lock lock(StampLock);
    return TickStamp;
}

void TMMTimerThread::PublishStamp(std::int64_t value) {
    const std::unique_lock lock(StampLock);
    TickStamp = value;
}

bool TMMTimerThread::WaitForTick() {
    return WakeEvent.WaitFor(2 * std::uint64_t{Resolution.load()});
}

void TMMTimerThread::Arm() {
    TimerId = TimerEvent->Arm(Resolution.load(), Accuracy.load());
    Armed.store(TimerId != 0);
}

void TMMTimerThread::Execute() {
    SettingsChanged.store(false);
    Arm();
    while (!Terminated()) {
        if (SettingsChanged.exchange(false)) {
            TimerEvent->Stop(TimerId);
            Arm();
        }
        // A timer that could not be armed never ticks; the wait then ends
        // only when Terminate interrupts it, so disabling never hangs.
        TimerEvent->WaitTick();
        PublishStamp(CounterReader ? CounterReader() : 0);
        WakeEvent.Set();
    }
    TimerEvent->Stop(TimerId);
    TimerId = 0;
    Armed.store(false);
}

void TMMTimerThread::TerminatedSet() {
    TimerEvent->Interrupt();
}

} // namespace tolvik
