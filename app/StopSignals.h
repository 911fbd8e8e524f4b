#pragma once

#include <QObject>

#include <csignal>
#include <memory>

class QSocketNotifier;

namespace tolvik {

// SIGTERM and SIGHUP (logout, kill) turned into a Qt signal on the GUI
// thread: the handler only writes a byte into a pipe, and a socket notifier
// reports it from the event loop, also from the passes a run makes at each
// word. The previous handlers come back when this is destroyed. One at a time.
class TStopSignals final : public QObject {
    Q_OBJECT

public:
    TStopSignals();
    ~TStopSignals() override;
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

signals:
    void Arrived();

private:
    void Drain();

    int Pipe[2] = {-1, -1};
    std::unique_ptr<QSocketNotifier> Notifier;
    struct sigaction OldTerm {};
    struct sigaction OldHup {};
};

} // namespace tolvik
