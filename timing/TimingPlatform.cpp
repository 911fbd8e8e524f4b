#include "timing/TimingPlatform.h"
#include "timing/Thread.h"
#include "timing/X86Counter.h"

#include <cerrno>
#include <ctime>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tolvik {

namespace {

constexpr std::int64_t NanosecondsPerSecond = 1'000'000'000;

class TSystemTimingPlatform final : public TTimingPlatform {
public:
    bool HasCpuid() override { return X86HasCpuid(); }
    bool HasTimeStampCounter() override { return X86HasTimeStampCounter(); }
    std::int64_t ReadTimeStampCounter() override { return X86ReadTimeStampCounter(); }

    std::int64_t ReadPerformanceCounter() override {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t{ts.tv_sec} * NanosecondsPerSecond + ts.tv_nsec;
    }

    std::int64_t PerformanceFrequency() override { return NanosecondsPerSecond; }

    std::uint32_t MinTimerPeriod() override { return tolvik::MinTimerPeriod; }

    void Sleep(std::uint32_t milliseconds) override {
        timespec left{};
        left.tv_sec = static_cast<time_t>(milliseconds / 1000);
        left.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000L;
        while (nanosleep(&left, &left) != 0 && errno == EINTR) {
        }
    }

    TScheduling GetCallingThreadScheduling() override {
        TScheduling saved;
        sched_param param{};
        saved.Policy = sched_getscheduler(0);
        sched_getparam(0, &param);
        saved.Priority = param.sched_priority;
        return saved;
    }

    void SetCallingThreadScheduling(const TScheduling& scheduling) override {
        sched_param param{};
        param.sched_priority = scheduling.Priority;
        sched_setscheduler(0, scheduling.Policy, &param);
    }

    void RaiseCallingThreadForCalibration() override {
        Apply(0, SchedulingFor(tcRealTime, tpTimeCritical));
    }

    void SetThreadScheduling(pid_t thread, TThreadClass threadClass,
                             TThreadPriority priority) override {
        Apply(thread, SchedulingFor(threadClass, priority));
    }

    std::unique_ptr<TPeriodicTimer> CreatePeriodicTimer() override {
        return MakeSystemPeriodicTimer();
    }

private:
    // thread 0 is the calling thread.
    static void Apply(pid_t thread, const TSchedulingRequest& request) {
        sched_param param{};
        switch (request.Policy) {
        case TSchedulingRequest::spFifo:
            param.sched_priority = request.RtPriority;
            sched_setscheduler(thread, SCHED_FIFO, &param);
            break;
        case TSchedulingRequest::spIdle:
            sched_setscheduler(thread, SCHED_IDLE, &param);
            break;
        case TSchedulingRequest::spOther: {
            sched_setscheduler(thread, SCHED_OTHER, &param);
            // Relative to the nice value of the process as a whole, which
            // is the nice value of its main thread.
            errno = 0;
            const int base = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
            if (errno == 0) {
                setpriority(PRIO_PROCESS, static_cast<id_t>(thread), base + request.NiceOffset);
            }
            break;
        }
        }
    }
};

} // namespace

pid_t CallingThreadId() {
    return gettid();
}

TTimingPlatform& SystemTimingPlatform() {
    static TSystemTimingPlatform platform;
    return platform;
}

} // namespace tolvik
