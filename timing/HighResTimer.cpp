#include "timing/HighResTimer.h"

#include <cmath>
#include <limits>

namespace tolvik {

namespace {

// Linux stands where the NT family stands: a 1 ms periodic timer.
constexpr std::uint32_t NtMinAccuracy = 1;
// Counts per microsecond of the CLOCK_MONOTONIC counter; the speed taken
// when no calibration has ever produced a usable one.
constexpr double NominalCountSpeed = 1000.0;
constexpr std::uint32_t ConstructionCalibrationMs = 100;
constexpr std::uint32_t SettleMs = 10;

// Counter arithmetic wraps like the 64-bit registers it comes from.
std::int64_t WrapAdd(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + static_cast<std::uint64_t>(b));
}

std::int64_t WrapSub(std::int64_t a, std::int64_t b) {
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b));
}

bool IsUsableSpeed(double speed) {
    return std::isfinite(speed) && speed > 0.0;
}

} // namespace

THighResTimer::THighResTimer() : THighResTimer(SystemTimingPlatform()) {}

THighResTimer::THighResTimer(TTimingPlatform& platform)
    : Platform(platform), MinAccuracy(NtMinAccuracy), MinResolution(Platform.MinTimerPeriod()),
      Resolution(MinAccuracy) {
    // CountSpeed is still 0 here, so ResolutionCounts starts at 0 and stays
    // there until Resolution is next written.
    UpdateResolutionCounts();
    if (Platform.HasCpuid() && Platform.HasTimeStampCounter()) {
        TSC = true;
        UseTSC = true;
    }
    SelectCounter();
    Calibrate(ConstructionCalibrationMs);
}

THighResTimer::~THighResTimer() {
    SetEnabled(false);
}

void THighResTimer::StoreCountSpeed(double candidate) {
    // A speed of 0, infinity or NaN would make every wait end at once (or
    // never): keep the last good value instead.
    if (IsUsableSpeed(candidate)) {
        CountSpeed = candidate;
    } else if (!IsUsableSpeed(CountSpeed)) {
        CountSpeed = NominalCountSpeed;
    }
}

void THighResTimer::Calibrate(std::uint32_t milliseconds) {
    const std::int64_t frequency = Platform.PerformanceFrequency();
    const auto performanceSpeed =
        static_cast<double>(static_cast<long double>(frequency) / 1'000'000.0L);
    if (!UseTSC) {
        StoreCountSpeed(performanceSpeed);
        return;
    }

    const TScheduling saved = Platform.GetCallingThreadScheduling();
    Platform.RaiseCallingThreadForCalibration();
    Platform.Sleep(SettleMs);
    const std::int64_t t0 = Platform.ReadTimeStampCounter();
    const std::int64_t p0 = Platform.ReadPerformanceCounter();
    Platform.Sleep(milliseconds);
    const std::int64_t t1 = Platform.ReadTimeStampCounter();
    const std::int64_t p1 = Platform.ReadPerformanceCounter();
    Platform.SetCallingThreadScheduling(saved);

    if (!IsUsableSpeed(performanceSpeed)) {
        StoreCountSpeed(0.0);
        return;
    }
    const auto elapsedUs =
        static_cast<double>(static_cast<long double>(WrapSub(p1, p0)) / performanceSpeed);
    if (!(elapsedUs > 0.0)) {
        StoreCountSpeed(0.0);
        return;
    }
    StoreCountSpeed(static_cast<double>(static_cast<long double>(WrapSub(t1, t0)) / elapsedUs));
}

std::int64_t THighResTimer::MicrosecondsToCounts(std::uint32_t us) const {
    // long double carries a 64-bit significand on x86-64; llrint rounds in
    // the default mode, to nearest with halves to even.
    const long double product = static_cast<long double>(us) * static_cast<long double>(CountSpeed);
    constexpr long double Limit = 0x1p63L;
    if (!(product < Limit)) {
        return std::numeric_limits<std::int64_t>::max();
    }
    return std::llrint(product);
}

void THighResTimer::WaitMicroseconds(std::uint32_t us) {
    const std::int64_t start = CounterReader();
    if (!Enabled) {
        return;
    }
    WaitUntil(WrapAdd(start, MicrosecondsToCounts(us)));
}

std::int64_t THighResTimer::NanosecondsToCounts(std::uint32_t ns) const {
    return static_cast<std::int64_t>(
        std::ceil(static_cast<long double>(ns) * static_cast<long double>(CountSpeed) / 1000.0L));
}

std::int64_t THighResTimer::DeadlineFrom(std::int64_t mark, std::int64_t counts) {
    const std::int64_t now = CounterReader();
    // A mark never lies ahead of the counter unless it was read from the
    // other counter before a switch: such a wait counts from now.
    const std::int64_t from = WrapSub(now, mark) < 0 ? now : mark;
    return WrapAdd(from, counts);
}

std::int64_t THighResTimer::WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) {
    if (!Enabled) {
        return CounterReader();
    }
    const std::int64_t deadline = DeadlineFrom(mark, MicrosecondsToCounts(us));
    WaitUntil(deadline);
    return deadline;
}

std::int64_t THighResTimer::WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) {
    if (!Enabled) {
        return CounterReader();
    }
    const std::int64_t deadline = DeadlineFrom(mark, NanosecondsToCounts(ns));
    while (WrapSub(CounterReader(), deadline) < 0) {
    }
    return deadline;
}

std::int64_t THighResTimer::WriteMark(std::int64_t issued, std::int64_t allowanceNs) {
    const std::int64_t now = CounterReader();
    const auto took = static_cast<double>(WrapSub(now, issued)) / CountSpeed;
    return took * 1000.0 > static_cast<double>(allowanceNs) ? now : issued;
}

void THighResTimer::WaitUntil(std::int64_t deadline) {
    bool blocking = true;
    for (;;) {
        const std::int64_t now = CounterReader();
        if (now >= deadline) {
            return;
        }
        if (blocking) {
            // Block while the tick after the last one is due no later than
            // the deadline; from the first period that ends past it, spin.
            // No tick comes from a periodic timer that could not be armed:
            // blocking on it would hold every wait for 2 x Resolution ms.
            const std::int64_t stamp = TimerThread->ReadStamp();
            if (!TimerThread->Ticking() || WrapSub(deadline, ResolutionCounts) < stamp) {
                blocking = false;
            } else {
                TimerThread->WaitForTick();
            }
        }
    }
}

std::int64_t THighResTimer::NowNanoseconds() {
    return Monotonic.NowNanoseconds();
}

void THighResTimer::SetAccuracy(std::uint32_t value) {
    Accuracy = value;
    if (TimerThread) {
        TimerThread->ApplyAccuracy(value);
    }
}

void THighResTimer::SetResolution(std::uint32_t value) {
    Resolution = value;
    UpdateResolutionCounts();
    if (TimerThread) {
        TimerThread->ApplyResolution(value);
    }
}

void THighResTimer::SetEnabled(bool value) {
    if (value == Enabled) {
        return;
    }
    Enabled = value;
    if (value) {
        TimerThread = std::make_unique<TMMTimerThread>(true, Platform.CreatePeriodicTimer());
        TimerThread->ApplyAccuracy(Accuracy);
        TimerThread->ApplyResolution(Resolution);
        TimerThread->SetCounterReader(CounterReader);
        TimerThread->Start();
        // Class and priority written while disabled take effect now.
        ApplyScheduling();
    } else if (TimerThread) {
        TimerThread->Terminate();
        TimerThread->WaitFor();
        TimerThread.reset();
    }
}

void THighResTimer::SetThreadClass(TThreadClass value) {
    ThreadClass = value;
    if (TimerThread) {
        ApplyScheduling();
    }
}

void THighResTimer::SetThreadPriority(TThreadPriority value) {
    ThreadPriority = value;
    if (TimerThread) {
        ApplyScheduling();
    }
}

void THighResTimer::SetUseTSC(bool value) {
    if (value == UseTSC) {
        return;
    }
    if (!TSC) {
        UseTSC = false;
    } else if (!Enabled) {
        // While enabled the running thread keeps the counter it was given.
        UseTSC = value;
        SelectCounter();
    }
    Calibrate(ConstructionCalibrationMs);
}

void THighResTimer::SelectCounter() {
    TTimingPlatform* platform = &Platform;
    if (UseTSC) {
        CounterReader = [platform] { return platform->ReadTimeStampCounter(); };
    } else {
        CounterReader = [platform] { return platform->ReadPerformanceCounter(); };
    }
}

void THighResTimer::UpdateResolutionCounts() {
    // The product is taken as a 32-bit number of microseconds.
    ResolutionCounts = MicrosecondsToCounts(static_cast<std::uint32_t>(Resolution * 1000U));
}

void THighResTimer::ApplyScheduling() {
    Platform.SetThreadScheduling(TimerThread->Handle(), ThreadClass, ThreadPriority);
}

} // namespace tolvik
