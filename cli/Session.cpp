#include "cli/Session.h"

#include "cli/Interrupt.h"
#include "hex/HexProgrammer.h"
#include "host/Boards.h"
#include "host/LptPorts.h"
#include "host/registry/Hosts.h"
#include "icsp/LineStack.h"
#include "job/OutputFile.h"
#include "sim/BackendChoice.h"
#include "sim/SimulatedTarget.h"
#include "timing/HighResTimer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace tolvik {
namespace {

// The window calibrates for three seconds; a command line that runs one
// command does well with a fifth of a second.
constexpr std::uint32_t CalibrationMilliseconds = 200;
constexpr std::size_t ViolationsShown = 10;

// Whether a file can be written at the end of the run, asked before the
// chip is touched so that the run is not wasted; nothing is created.
std::string WritableProblem(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path file(path);
    if (std::filesystem::is_directory(file, ec))
        return std::strerror(EISDIR);
    if (std::filesystem::exists(file, ec))
        return access(path.c_str(), W_OK) == 0 ? "" : std::strerror(errno);
    const std::filesystem::path parent =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return access(parent.string().c_str(), W_OK) == 0 ? "" : std::strerror(errno);
}

} // namespace

TCliSession::TCliSession(const TCliOptions& options)
    : Opts(options), StatePtr(std::make_unique<ProgrammerState>()),
      ConsolePtr(std::make_unique<TConsole>(options, *StatePtr)) {}

TCliSession::~TCliSession() {
    SetEmergencyRelease(nullptr); // the back end goes with the session
}

TIcsp& TCliSession::Icsp() {
    return Stack->Icsp();
}

// The host: the one --host names, else the one whose preset --board names,
// else the parallel port. What only the parallel port has (its back ends,
// the register trace) is refused on another host before anything opens.
int TCliSession::ChooseHost() {
    const THostSelection selection = SelectHost(BuiltInHosts(), Opts.Host, Opts.Board);
    if (selection.Host == nullptr) {
        Console().Error(selection.Error);
        return ExitStatus::BadInput;
    }
    HostEntry = selection.Host;
    HostArgument = selection.Argument;
    const std::string name(HostEntry->Name());
    if (HostEntry->IsParallelPort())
        return ExitStatus::Done;
    if (Opts.Backend != TBackendKind::Auto) {
        Console().Error(BackendOnOtherHostText(name));
        return ExitStatus::BadInput;
    }
    if (!Opts.TracePath.empty()) {
        Console().Error("--trace records the parallel port's registers; on the " + name +
                        " host --vcd records the lines");
        return ExitStatus::BadInput;
    }
    return ExitStatus::Done;
}

std::string TCliSession::HostHint() const {
    return CommandLineHostHint(*HostEntry, HostArgument,
                               OpenedHost ? OpenedHost->BoardName() : std::string(), Opts.Port);
}

// The board, settled before the port is opened: a wiring that does not
// hold is refused without a single write.
int TCliSession::ChooseBoard() {
    if (!Opts.Wiring.empty()) {
        const TWiringRead read = ParseWiringOption(Opts.Wiring);
        if (!read.Wiring) {
            Console().Error(read.Error);
            return ExitStatus::BadInput;
        }
        BoardInUse = {"--wiring", Opts.Wiring, *read.Wiring};
        return ExitStatus::Done;
    }
    const TBoardLookup lookup =
        LookUpBoard(Opts.Board.empty() ? std::string(DefaultBoardName) : Opts.Board);
    if (!lookup.Board) {
        Console().Error(lookup.Error);
        return ExitStatus::BadInput;
    }
    BoardInUse = *lookup.Board;
    return ExitStatus::Done;
}

int TCliSession::OpenBackend() {
    TSimSettings settings;
    if (Opts.Backend == TBackendKind::Sim && !Opts.SimDump.empty()) {
        if (const std::string problem = WritableProblem(Opts.SimDump); !problem.empty()) {
            Console().Error(Opts.SimDump + ": " + problem + "; the chip was not touched");
            return ExitStatus::BadInput;
        }
    }
    if (Opts.Backend == TBackendKind::Sim) {
        const TPart& part = Opts.SimChip != nullptr ? *Opts.SimChip : *Opts.Device;
        const std::optional<TSimChip> chip = SimChipNamed(part.Name);
        if (!chip) {
            Console().Error(std::string("the simulated chip cannot be a ") + part.Name);
            return ExitStatus::BadInput;
        }
        settings.Chip = *chip;
        settings.Base = Opts.Port == 2 ? Lpt2Base : Lpt1Base; // wired to the port the user picked
        settings.Wiring = BoardInUse.Wiring;                  // through the board in use
        settings.PreloadHexFile = Opts.SimLoad;
        for (const std::string& fault : Opts.SimFaults) {
            std::string error;
            if (!ApplySimFault(fault, settings, &error)) {
                Console().Error("--sim-fault " + fault + ": " + error);
                return ExitStatus::BadInput;
            }
        }
    }
    StartNs = StampClock->NowNanoseconds();
    Backend = OpenPort(Opts.Backend, settings, *StampClock);
    Sim = SimulatedTargetOf(*Backend);
    if (Opts.Backend == TBackendKind::Sim && Sim == nullptr) {
        // The simulated chip refuses only a --sim-load file it cannot take.
        Console().Error(Backend->RefusalReason());
        return ExitStatus::BadInput;
    }
    return ExitStatus::Done;
}

void TCliSession::StartClock() {
    if (Opts.VirtualTime) {
        BaseClock = &VirtualClock;
    } else {
        Timer = std::make_unique<THighResTimer>();
        // The settings the main window fixes for its timer.
        Timer->SetAccuracy(0);
        Timer->SetResolution(1);
        Timer->SetThreadPriority(tpTimeCritical);
        Timer->SetUseTSC(true);
        BaseClock = Timer.get();
    }
    Console().SetClock(BaseClock);
    LineClock = std::make_unique<TTickingClock>(*BaseClock, Console().Progress());
}

// Another host opens through its entry, with the board or wiring as the
// user gave them: the host reads its own kind of wiring.
int TCliSession::OpenOtherHost() {
    THostRequest request;
    request.Argument = HostArgument;
    request.Board = Opts.Board;
    request.Wiring = Opts.Wiring;
    request.Clock = BaseClock;
    THostOpen open = HostEntry->Open(request);
    if (!open.Host) {
        const std::string name(HostEntry->Name());
        if (open.Refusal == THostRefusal::BadInput) {
            Console().Error(open.Error);
            return ExitStatus::BadInput;
        }
        Console().Error(NoHostAccessText(name, open.Error));
        return ExitStatus::NoPortAccess;
    }
    OpenedHost = std::move(open.Host);
    return ExitStatus::Done;
}

int TCliSession::Start() {
    // Port access is settled first, as before the window exists; the timer
    // comes with the window, calibrating for 100 ms.
    StampClock = Opts.VirtualTime ? static_cast<TClock*>(&VirtualClock) : &MonotonicClock;
    if (const int status = ChooseHost(); status != ExitStatus::Done)
        return status;
    const bool port = HostEntry->IsParallelPort();
    if (port) {
        if (const int status = ChooseBoard(); status != ExitStatus::Done)
            return status;
        if (const int status = OpenBackend(); status != ExitStatus::Done)
            return status;
        if (!Backend->DriverStarted()) {
            Console().Error("No port access:\n" + Backend->RefusalReason());
            return ExitStatus::NoPortAccess;
        }
        Console().Detail("Back end: " + Backend->Name());
        Console().Detail("Board: " + BoardInUse.Name + " (" + WiringText(BoardInUse.Wiring) + ")");
    }
    StartClock();
    if (!port) {
        StartNs = StampClock->NowNanoseconds();
        if (const int status = OpenOtherHost(); status != ExitStatus::Done)
            return status;
        Console().Detail("Host: " + std::string(HostEntry->Name()));
    }
    BitDelay = FastBitDelay(Opts.BitDelayUs, port ? &BoardInUse.Wiring : nullptr);
    Console().Detail("Timing: " + TimingText(Opts, BitDelay));
    Console().Debug(TimingWaitsText(Opts, BitDelay));

    TLineRecorders recorders;
    if (!Opts.VcdPath.empty()) {
        VcdFile = std::make_unique<TOutputFile>(Opts.VcdPath, TOutputKind::Growing);
        if (const std::string error = VcdFile->Open(); !error.empty()) {
            Console().Error(Opts.VcdPath + ": " + error);
            return ExitStatus::BadInput;
        }
        recorders.Vcd = &VcdFile->Stream();
        recorders.VcdClock = StampClock;
        if (OpenedHost && OpenedHost->LineClock() != nullptr)
            recorders.VcdClock = OpenedHost->LineClock();
    }
    if (!Opts.TracePath.empty()) {
        TraceFile = std::make_unique<TOutputFile>(Opts.TracePath, TOutputKind::Growing);
        if (const std::string error = TraceFile->Open(); !error.empty()) {
            Console().Error(Opts.TracePath + ": " + error);
            return ExitStatus::BadInput;
        }
        recorders.Trace = &TraceFile->Stream();
    }
    if (port) {
        Stack = std::make_unique<TLineStack>(State(), *Backend, *LineClock, Console(), recorders,
                                             TimingProfileOf(Opts, BitDelay), BoardInUse.Wiring);
        // The window's start-up: the port, then the start-up line state while
        // the timer is not yet enabled (its waits return at once), then the timer.
        State().LptNumber = Opts.Port;
        State().LptBase = Opts.Port == 2 ? Lpt2Base : Lpt1Base;
        Release =
            std::make_unique<TPortEmergencyRelease>(*Backend, State().LptBase, BoardInUse.Wiring);
        SetEmergencyRelease(Release.get());
    } else {
        Stack = std::make_unique<TLineStack>(OpenedHost->Lines(), *LineClock, Console(), recorders,
                                             TimingProfileOf(Opts, BitDelay));
        SetEmergencyRelease(OpenedHost->EmergencyRelease());
    }
    // The pin test writes nothing but what the user asks for: the start-up
    // state would raise Vpp for a moment.
    if (Opts.Command != TCliCommand::Pins)
        Icsp().ExitProgramMode();
    if (port)
        Console().Detail(PortStatusText(State().LptNumber, State().LptBase));
    if (Timer) {
        Timer->SetEnabled(true);
        Timer->Calibrate(CalibrationMilliseconds);
        Console().Detail("Timer calibrated: " + std::to_string(Timer->GetCountSpeed()) +
                         " counts per microsecond");
    }
    return ExitStatus::Done;
}

int TCliSession::Finish() {
    int status = ExitStatus::Done;
    if (Stack)
        Icsp().ReleaseLines(); // as the window leaves them when it closes
    SetEmergencyRelease(nullptr);
    if (OpenedHost) {
        if (const std::string error = OpenedHost->Finish(); !error.empty()) {
            Console().Error(HostFailedText(HostEntry->Name(), error));
            status = ExitStatus::NoPortAccess;
        }
    }
    if (TraceFile && TraceFile->IsOpen()) {
        if (const std::string error = TraceFile->Commit(); !error.empty()) {
            Console().Error(Opts.TracePath + ": " + error + "; the trace was not written");
            status = ExitStatus::BadInput;
        }
    }
    if (VcdFile && VcdFile->IsOpen()) {
        Stack->FinishRecording();
        if (const std::string error = VcdFile->Commit(); !error.empty()) {
            Console().Error(Opts.VcdPath + ": " + error + "; the VCD was not written");
            status = ExitStatus::BadInput;
        }
    }
    if (Sim != nullptr) {
        if (!Opts.SimDump.empty()) {
            if (const std::string error = WriteOutputFile(Opts.SimDump, Sim->DumpHex());
                !error.empty()) {
                Console().Error(Opts.SimDump + ": " + error + "; the dump was not written");
                status = ExitStatus::BadInput;
            }
        }
        const auto& violations = Sim->Violations();
        const bool all = Opts.Verbosity >= TVerbosity::Verbose;
        // The pin test sets lines outside any protocol: what the chip made
        // of them is no failure, and shown only on request.
        const bool pinTest = Opts.Command == TCliCommand::Pins;
        if (!violations.empty() && (all || !pinTest)) {
            // A run that broke a limit of the chip's may fail on real silicon
            // however the simulated memory ended: the command fails too.
            if (status == ExitStatus::Done && !pinTest)
                status = ExitStatus::ChipDisagrees;
            std::string text =
                "Simulated chip: " + std::to_string(violations.size()) +
                (violations.size() == 1 ? " violation" : " violations") +
                (pinTest ? " of the chip's rules" : " of the chip's rules; the command fails");
            std::size_t shown = 0;
            for (const TSimViolation& v : violations) {
                if (!all && shown == ViolationsShown) {
                    text += "\n  ... (-v shows them all)";
                    break;
                }
                char stamp[32];
                std::snprintf(stamp, sizeof stamp, "%.6f",
                              static_cast<double>(v.TimeNs - StartNs) / 1e6);
                text += "\n  at " + std::string(stamp) + " ms: " + v.Reason;
                ++shown;
            }
            Console().Error(text);
        }
    }
    return status;
}

} // namespace tolvik
