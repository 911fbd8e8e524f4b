#pragma once

#include "cli/Console.h"
#include "cli/Options.h"
#include "host/BoardFiles.h"
#include "host/HostRegistry.h"
#include "icsp/Icsp.h"
#include "icsp/ProgrammerState.h"
#include "job/HexFile.h"
#include "timing/Clock.h"

#include <memory>
#include <optional>

namespace tolvik {

class THighResTimer;
class TLineStack;
class TSimulatedTarget;
class TOutputFile;

// Exit statuses of tolvik-cli.
namespace ExitStatus {
constexpr int Done = 0;
constexpr int ChipDisagrees = 1;
constexpr int BadInput = 2;
constexpr int NoPortAccess = 3;
} // namespace ExitStatus

// Everything one run of the command line owns, from start-up to shut-down,
// as the main window owns it: the programmer state, the port back end (with
// the trace and VCD recorders in front of it), the clock, and the line
// operations over them.
class TCliSession {
public:
    explicit TCliSession(const TCliOptions& options);
    ~TCliSession();
    TCliSession(const TCliSession&) = delete;
    TCliSession& operator=(const TCliSession&) = delete;

    // Opens the back end, writes the start-up line state and starts the
    // timer. Returns an exit status other than Done when the command cannot
    // run (no port access, a simulated-chip option that does not hold).
    int Start();
    // Releases the lines as the window does when it closes, writes the
    // simulated chip's dump and reports its violations. Returns Done,
    // BadInput (a file that could not be written) or ChipDisagrees (the run
    // broke one of the simulated chip's rules).
    int Finish();

    const TCliOptions& Options() const { return Opts; }
    TConsole& Console() { return *ConsolePtr; }
    ProgrammerState& State() { return *StatePtr; }
    TIcsp& Icsp();
    TClock& Clock() { return *BaseClock; } // the clock that times the run, undecorated
    // The parallel port's board; on another host, OtherHost says the rest.
    const TBoardChoice& Board() const { return BoardInUse; }
    // The command's file as first read (standard input can be read once).
    std::optional<THexReadResult>& LoadedFile() { return Loaded; }
    // The host when it is not the parallel port, opened; null on the port.
    const TOpenHost* OtherHost() const { return OpenedHost.get(); }
    const THostEntry& Host() const { return *HostEntry; }
    // Where the user chooses the lines, for a device check's advice
    // ("--port 1", "--host gpio:CHIP and --board gpio2pic").
    std::string HostHint() const;

private:
    int ChooseHost();
    int ChooseBoard();
    int OpenBackend();
    int OpenOtherHost();
    void StartClock();

    const TCliOptions& Opts;
    const THostEntry* HostEntry = nullptr;
    std::string HostArgument;
    std::unique_ptr<TOpenHost> OpenedHost;
    TBoardChoice BoardInUse;
    // A fast run's bit delay: --bit-delay, else the board's.
    TBitDelay BitDelay;
    std::unique_ptr<ProgrammerState> StatePtr;
    std::unique_ptr<TConsole> ConsolePtr;

    TVirtualClock VirtualClock;
    TMonotonicClock MonotonicClock;
    std::unique_ptr<THighResTimer> Timer;
    TClock* BaseClock = nullptr;              // the waits: the timer, or the virtual clock
    TClock* StampClock = nullptr;             // times the simulated chip and the VCD see
    std::unique_ptr<TTickingClock> LineClock; // BaseClock, moving the progress bar
    std::int64_t StartNs = 0;                 // StampClock when the back end opened

    std::unique_ptr<TPortBackend> Backend;
    std::unique_ptr<TEmergencyRelease> Release; // what a second stop signal does
    TSimulatedTarget* Sim = nullptr;            // Backend, when it is the simulated chip

    std::unique_ptr<TOutputFile> TraceFile;
    std::unique_ptr<TOutputFile> VcdFile;
    std::unique_ptr<TLineStack> Stack;
    std::optional<THexReadResult> Loaded;
};

} // namespace tolvik
