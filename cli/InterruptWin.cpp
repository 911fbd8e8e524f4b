#include "cli/Interrupt.h"

#include "timing/WindowsApi.h"

#include <atomic>

namespace tolvik {

namespace {

// The Linux numbers of the signals that these console events stand for, so
// that both systems exit with the same status: Ctrl-C and Ctrl-Break as
// SIGINT (130), closing the console as a terminal hanging up (SIGHUP, 129),
// log-off and shut-down as SIGTERM (143).
constexpr int InterruptNumber = 2;
constexpr int HangUpNumber = 1;
constexpr int TerminateNumber = 15;

std::atomic<int> FirstSignal{0};
std::atomic<const TEmergencyRelease*> Release{nullptr};

void ReleaseAndExit(int number) {
    if (const TEmergencyRelease* release = Release.load())
        release->ReleaseNow();
    ExitProcess(static_cast<UINT>(128 + number));
}

int NumberOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return InterruptNumber;
    case CTRL_CLOSE_EVENT:
        return HangUpNumber;
    default:
        return TerminateNumber;
    }
}

// Windows runs this on a thread of its own, while the command goes on. The
// first event only asks the command to stop; a second one releases the lines
// from here and ends the process at once.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    const int number = NumberOf(event);
    int none = 0;
    if (!FirstSignal.compare_exchange_strong(none, number))
        ReleaseAndExit(number);
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT)
        return TRUE;
    // Closing, log-off and shut-down end the process as soon as the handler
    // returns: hold it while the command stops, resets the target and
    // releases the lines (Windows allows a few seconds), and let the main
    // thread's exit end it.
    for (;;)
        Sleep(INFINITE);
}

} // namespace

void InstallStopSignals() {
    // A program started in a process group of its own begins with Ctrl-C
    // ignored; the command line always wants it.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int StopSignal() {
    return FirstSignal.load();
}

void SetEmergencyRelease(const TEmergencyRelease* release) {
    Release.store(release);
}

} // namespace tolvik
