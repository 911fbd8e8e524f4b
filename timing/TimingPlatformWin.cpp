#include "timing/MultimediaTimer.h"
#include "timing/Thread.h"
#include "timing/TimingPlatform.h"
#include "timing/WindowsApi.h"
#include "timing/X86Counter.h"

#include <array>

namespace tolvik {

namespace {

// Windows relative thread priorities of tpIdle .. tpTimeCritical.
constexpr std::array<int, 7> RelativePriority{THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                                              THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                                              THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                                              THREAD_PRIORITY_TIME_CRITICAL};

// The performance counter and its frequency, the multimedia timer and the
// Windows priorities, as the timer was first written for. Results of the
// priority calls are not examined: a refused real-time class (an ordinary
// user gets the high class instead) leaves the thread as Windows allows.
class TWindowsTimingPlatform final : public TTimingPlatform {
public:
    bool HasCpuid() override { return X86HasCpuid(); }
    bool HasTimeStampCounter() override { return X86HasTimeStampCounter(); }
    std::int64_t ReadTimeStampCounter() override { return X86ReadTimeStampCounter(); }

    std::int64_t ReadPerformanceCounter() override {
        LARGE_INTEGER count{};
        QueryPerformanceCounter(&count);
        return count.QuadPart;
    }

    std::int64_t PerformanceFrequency() override {
        LARGE_INTEGER frequency{};
        QueryPerformanceFrequency(&frequency);
        return frequency.QuadPart;
    }

    std::uint32_t MinTimerPeriod() override { return MultimediaMinPeriod(); }

    void Sleep(std::uint32_t milliseconds) override { ::Sleep(milliseconds); }

    // Policy holds the process's priority class, Priority the thread's
    // relative priority.
    TScheduling GetCallingThreadScheduling() override {
        TScheduling saved;
        saved.Policy = static_cast<int>(GetPriorityClass(GetCurrentProcess()));
        saved.Priority = GetThreadPriority(GetCurrentThread());
        return saved;
    }

    void SetCallingThreadScheduling(const TScheduling& scheduling) override {
        // The thread's priority first, then the class, the reverse of the raise.
        SetThreadPriority(GetCurrentThread(), scheduling.Priority);
        SetPriorityClass(GetCurrentProcess(), static_cast<DWORD>(scheduling.Policy));
    }

    void RaiseCallingThreadForCalibration() override {
        SetPriorityClass(GetCurrentProcess(), REALTIME_PRIORITY_CLASS);
        // Time-critical in the real-time class is base priority 31, the top.
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
    }

    // The class is not applied: Windows gives priority classes to processes,
    // not to threads, and the timer thread must not move the whole program.
    void SetThreadScheduling(pid_t thread, TThreadClass /*threadClass*/,
                             TThreadPriority priority) override {
        HANDLE handle = OpenThread(THREAD_SET_INFORMATION | THREAD_QUERY_INFORMATION, FALSE,
                                   static_cast<DWORD>(thread));
        if (handle == nullptr) {
            return;
        }
        const auto index = static_cast<unsigned>(priority) % RelativePriority.size();
        SetThreadPriority(handle, RelativePriority.at(index));
        CloseHandle(handle);
    }

    std::unique_ptr<TPeriodicTimer> CreatePeriodicTimer() override {
        return MakeSystemPeriodicTimer();
    }
};

} // namespace

pid_t CallingThreadId() {
    return static_cast<pid_t>(GetCurrentThreadId());
}

TTimingPlatform& SystemTimingPlatform() {
    static TWindowsTimingPlatform platform;
    return platform;
}

} // namespace tolvik
