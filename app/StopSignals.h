#pragma once

#include <QObject>

#include <memory>

namespace tolvik {

// The system's requests to end the program (SIGTERM and SIGHUP: logout,
// kill) turned into a Qt signal on the GUI thread, also during the passes
// a run makes at each word. The previous handlers come back when this is
// destroyed. One at a time. StopSignalsPosix.cpp catches the signals;
// on Windows, where a logoff reaches the window as a close request,
// StopSignalsWindows.cpp has nothing to catch.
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
    struct TCatcher;
    std::unique_ptr<TCatcher> Catcher;
};

} // namespace tolvik
