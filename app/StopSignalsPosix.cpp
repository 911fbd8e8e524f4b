#include "app/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace tolvik {

namespace {

int WriteEnd = -1;

void OnStopSignal(int number) {
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(WriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

// The handler only writes a byte into a pipe; a socket notifier reports it
// from the event loop.
struct TStopSignals::TCatcher {
    int Pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> Notifier;
    struct sigaction OldTerm {};
    struct sigaction OldHup {};
};

TStopSignals::TStopSignals() : Catcher(std::make_unique<TCatcher>()) {
    int* pipe = Catcher->Pipe;
    if (pipe2(pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    WriteEnd = pipe[1];
    Catcher->Notifier = std::make_unique<QSocketNotifier>(pipe[0], QSocketNotifier::Read);
    connect(Catcher->Notifier.get(), &QSocketNotifier::activated, this, [this, pipe] {
        unsigned char byte = 0;
        bool any = false;
        while (read(pipe[0], &byte, 1) == 1)
            any = true;
        if (any)
            emit Arrived();
    });
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &Catcher->OldTerm);
    sigaction(SIGHUP, &action, &Catcher->OldHup);
}

TStopSignals::~TStopSignals() {
    if (Catcher->Pipe[0] < 0)
        return;
    sigaction(SIGTERM, &Catcher->OldTerm, nullptr);
    sigaction(SIGHUP, &Catcher->OldHup, nullptr);
    WriteEnd = -1;
    Catcher->Notifier.reset();
    close(Catcher->Pipe[0]);
    close(Catcher->Pipe[1]);
}

} // namespace tolvik
