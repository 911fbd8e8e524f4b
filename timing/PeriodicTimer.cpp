#include "timing/PeriodicTimer.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace tolvik {

namespace {

constexpr long NanosecondsPerMillisecond = 1'000'000;

timespec Milliseconds(std::uint32_t ms) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ms / 1000);
    ts.tv_nsec = static_cast<long>(ms % 1000) * NanosecondsPerMillisecond;
    return ts;
}

void CloseIfOpen(int fd) {
    if (fd >= 0) {
        close(fd);
    }
}

} // namespace

TTimerFdPeriodicTimer::TTimerFdPeriodicTimer()
    : TimerFd(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC)), InterruptFd(eventfd(0, EFD_CLOEXEC)) {}

TTimerFdPeriodicTimer::~TTimerFdPeriodicTimer() {
    CloseIfOpen(TimerFd);
    CloseIfOpen(InterruptFd);
}

std::uint32_t TTimerFdPeriodicTimer::Arm(std::uint32_t periodMs, std::uint32_t accuracyMs) {
    if (TimerFd < 0 || periodMs < MinTimerPeriod || periodMs > MaxTimerPeriod) {
        return 0;
    }
    // The accuracy asked for becomes the timer slack of the calling thread
    // (the ticking thread), which bounds how late the kernel may wake it.
    // Accuracy 0 asks for the least slack there is.
    const unsigned long slackNs =
        accuracyMs == 0 ? 1UL : static_cast<unsigned long>(accuracyMs) * NanosecondsPerMillisecond;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg)
    prctl(PR_SET_TIMERSLACK, slackNs, 0UL, 0UL, 0UL);

    itimerspec spec{};
    spec.it_interval = Milliseconds(periodMs);
    spec.it_value = Milliseconds(periodMs);
    if (timerfd_settime(TimerFd, 0, &spec, nullptr) != 0) {
        return 0;
    }
    if (++LastId == 0) {
        LastId = 1;
    }
    ArmedId = LastId;
    return ArmedId;
}

void TTimerFdPeriodicTimer::Stop(std::uint32_t timerId) {
    if (timerId == 0 || timerId != ArmedId) {
        return;
    }
    const itimerspec off{};
    timerfd_settime(TimerFd, 0, &off, nullptr);
    ArmedId = 0;
}

bool TTimerFdPeriodicTimer::WaitTick() {
    // Without both descriptors (the process ran out of them) poll in short
    // steps, so that the thread still sees its terminate flag.
    const int timeoutMs = (TimerFd < 0 || InterruptFd < 0) ? 1 : -1;
    for (;;) {
        std::array<pollfd, 2> fds{{{InterruptFd, POLLIN, 0}, {TimerFd, POLLIN, 0}}};
        const int ready = poll(fds.data(), fds.size(), timeoutMs);
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0) {
            return false;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return false;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            std::uint64_t expiries = 0;
            if (read(TimerFd, &expiries, sizeof expiries) == sizeof expiries) {
                return true;
            }
        }
    }
}

void TTimerFdPeriodicTimer::Interrupt() {
    const std::uint64_t one = 1;
    // The counter only grows; it is never read, so every later poll sees it.
    [[maybe_unused]] const auto written = write(InterruptFd, &one, sizeof one);
}

std::unique_ptr<TPeriodicTimer> MakeSystemPeriodicTimer() {
    return std::make_unique<TTimerFdPeriodicTimer>();
}

} // namespace tolvik
