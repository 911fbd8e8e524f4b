#include "cli/Interrupt.h"

#include "icsp/Icsp.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace tolvik {

namespace {

volatile std::sig_atomic_t FirstSignal = 0;
std::atomic<TPortBackend*> ReleasePort{nullptr};
// Worked out before the port is published, so the handler only writes them.
TLineWrites ReleaseWrites;

static_assert(std::atomic<TPortBackend*>::is_always_lock_free);

extern "C" void OnStopSignal(int signo) {
    if (FirstSignal == 0) {
        FirstSignal = signo;
        return;
    }
    if (TPortBackend* port = ReleasePort.load()) {
        for (const TLineWrite& write : ReleaseWrites)
            port->Out(write.Address, write.Value);
    }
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

void SetSignalReleasePort(TPortBackend* port, std::uint16_t base, const TWiring& wiring) {
    ReleasePort.store(nullptr);
    ReleaseWrites = ReleaseLinesWrites(wiring, base);
    ReleasePort.store(port != nullptr && port->OutIsSignalSafe() ? port : nullptr);
}

} // namespace tolvik
