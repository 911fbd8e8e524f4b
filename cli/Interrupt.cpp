#include "cli/Interrupt.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace tolvik {

namespace {

volatile std::sig_atomic_t FirstSignal = 0;
std::atomic<const TEmergencyRelease*> Release{nullptr};

static_assert(std::atomic<const TEmergencyRelease*>::is_always_lock_free);

extern "C" void OnStopSignal(int signo) {
    if (FirstSignal == 0) {
        FirstSignal = signo;
        return;
    }
    if (const TEmergencyRelease* release = Release.load())
        release->ReleaseNow();
    _exit(128 + signo);
}

} // namespace

void InstallStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signo : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signo, &action, nullptr);
}

int StopSignal() {
    return FirstSignal;
}

void SetEmergencyRelease(const TEmergencyRelease* release) {
    Release.store(release);
}

} // namespace tolvik
