/*
 * Installs its signal handlers only once the pipe and its notifier exist, and restores the old
 * ones before closing the pipe, so the handler has an open pipe to write to.
 */
#include "app/StopSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tolvik {

namespace {

int WriteEnd = -1;

void OnStopSignal(int number) {
    // The write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(number);
    // A full pipe already holds a wake-up; nothing is lost by dropping this one.
    [[maybe_unused]] const ssize_t written = write(WriteEnd, &byte, 1);
    errno = saved;
}

} // namespace

TStopSignals::TStopSignals() {
    // On failure both ends stay -1, which tells the destructor there is nothing to undo.
    if (pipe2(Pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    WriteEnd = Pipe[1];
    Notifier = std::make_unique<QSocketNotifier>(Pipe[0], QSocketNotifier::Read);
    connect(Notifier.get(), &QSocketNotifier::activated, this, &TStopSignals::Drain);
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, &OldTerm);
    sigaction(SIGHUP, &action, &OldHup);
}

TStopSignals::~TStopSignals() {
    if (Pipe[0] < 0)
        return;
    sigaction(SIGTERM, &OldTerm, nullptr);
    sigaction(SIGHUP, &OldHup, nullptr);
    WriteEnd = -1;
    Notifier.reset();
    close(Pipe[0]);
    close(Pipe[1]);
}

void TStopSignals::Drain() {
    unsigned char byte = 0;
    bool any = false;
    // SIGTERM and SIGHUP pending together leave two bytes but give one Arrived.
    while (read(Pipe[0], &byte, 1) == 1)
        any = true;
    if (any)
        emit Arrived();
}

} // namespace tolvik
