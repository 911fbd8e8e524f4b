// The last guard against Vpp left on: a second stop signal while the first
// one's clean-up is under way releases the lines from the signal handler and
// ends the process at once. A child process installs the command line's
// handlers with the parallel port's emergency release over a back end that
// records each write into a pipe (write(2) may be called from a handler),
// holds the lines, takes a first signal and then hangs as a clean-up that
// never ends would; the second signal must leave the lines released in the
// pipe and the exit status of that signal.
#include "cli/Interrupt.h"
#include "host/Boards.h"
#include "host/LptPorts.h"
#include "host/ParallelPortLines.h"
#include "sim/SimulatedTarget.h"
#include "tests/support/BoardSchematics.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tolvik::test {
namespace {

// Each Out as three bytes on a pipe: the address, low byte first, then the value.
class TPipePort final : public TPortBackend {
public:
    TPipePort(int fd, bool signalSafe) : Fd(fd), SignalSafe(signalSafe) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        const std::array<std::uint8_t, 3> bytes{static_cast<std::uint8_t>(address & 0xFF),
                                                static_cast<std::uint8_t>(address >> 8), value};
        [[maybe_unused]] const ssize_t n = ::write(Fd, bytes.data(), bytes.size());
    }
    std::uint8_t In(std::uint16_t) override { return 0xFF; }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "pipe"; }
    bool OutIsSignalSafe() const override { return SignalSafe; }

private:
    int Fd;
    bool SignalSafe;
};

struct TWrite {
    std::uint16_t Address;
    std::uint8_t Value;
};

struct TChildRun {
    int ExitStatus = -1;     // -1: did not exit by itself
    bool WroteEarly = false; // something reached the port before the second signal
    std::vector<TWrite> Writes;
};

bool ReadByte(int fd, char& c) {
    for (;;) {
        const ssize_t n = ::read(fd, &c, 1);
        if (n >= 0 || errno != EINTR)
            return n == 1;
    }
}

bool Pending(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// The child holds the lines on the port at base through the wiring, with
// the handlers installed; the first signal is sent once it is ready, the
// second once it has taken the first.
TChildRun RunChild(const TWiring& wiring, std::uint16_t base, bool signalSafe, int first,
                   int second) {
    std::array<int, 2> port{};
    std::array<int, 2> ready{};
    if (::pipe(port.data()) != 0 || ::pipe(ready.data()) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(port[0]);
        ::close(ready[0]);
        InstallStopSignals();
        static TPipePort pipePort(port[1], signalSafe);
        static const TPortEmergencyRelease release(pipePort, base, wiring);
        SetEmergencyRelease(&release);
        [[maybe_unused]] ssize_t n = ::write(ready[1], "r", 1);
        while (StopSignal() == 0)
            ::usleep(1000);
        n = ::write(ready[1], "1", 1);
        for (;;)
            ::pause();
    }
    ::close(port[1]);
    ::close(ready[1]);
    TChildRun run;
    char c = 0;
    if (pid > 0 && ReadByte(ready[0], c)) {
        ::kill(pid, first);
        if (ReadByte(ready[0], c)) {
            run.WroteEarly = Pending(port[0]);
            ::kill(pid, second);
        }
    }
    // The second signal ends the child; one still running five seconds
    // later never will, and is killed so that the test does not hang.
    int status = 0;
    pid_t ended = 0;
    for (int tries = 0; pid > 0 && tries < 5000 && ended == 0; ++tries) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0)
            ::usleep(1000);
    }
    if (pid > 0 && ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    } else if (ended == pid && WIFEXITED(status)) {
        run.ExitStatus = WEXITSTATUS(status);
    }
    std::array<std::uint8_t, 3> bytes{};
    while (::read(port[0], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
        run.Writes.push_back({static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8), bytes[2]});
    ::close(port[0]);
    ::close(ready[0]);
    return run;
}

// What the recorded writes leave on the lines of the schematic's wiring, the
// pins read as the simulated chip's side of the cable reads them.
struct TReleased {
    std::map<std::string, bool> Lines; // by the line's name in a wiring
    std::map<std::uint8_t, bool> Held;
    bool OtherAddress = false;
};

TReleased Decode(const std::vector<TWrite>& writes, const TWiring& wiring, std::uint16_t base) {
    std::optional<std::uint8_t> data;
    std::optional<std::uint8_t> control;
    TReleased released;
    for (const TWrite& w : writes) {
        if (w.Address == base)
            data = w.Value;
        else if (w.Address == base + 2)
            control = w.Value;
        else
            released.OtherAddress = true;
    }
    const auto level = [&](std::uint8_t pin) -> std::optional<bool> {
        const bool onData = pin >= 2 && pin <= 9;
        if ((onData && !data) || (!onData && !control))
            return std::nullopt; // that register was never written
        return OutputPinLevel(pin, data.value_or(0), control.value_or(0));
    };
    for (const auto& [line, name] :
         {std::pair{TLine::Vpp, "vpp"}, std::pair{TLine::Vdd, "vdd"},
          std::pair{TLine::Clock, "clock"}, std::pair{TLine::DataOut, "data"}}) {
        const TPinWire& wire = wiring.Of(line);
        if (wire.Pin == 0)
            continue;
        if (const std::optional<bool> pin = level(wire.Pin))
            released.Lines[name] = *pin != wire.Inverted;
    }
    for (const TPinHeld& held : wiring.Held)
        if (held.Pin != 0)
            if (const std::optional<bool> pin = level(held.Pin))
                released.Held[held.Pin] = *pin;
    return released;
}

struct TSignalPair {
    int First;
    int Second;
    const char* Name;
};

void PrintTo(const TSignalPair& p, std::ostream* os) {
    *os << p.Name;
}

class SecondSignal : public ::testing::TestWithParam<TSignalPair> {};

// Ctrl-C twice, or SIGTERM or a hang-up during the first one's clean-up:
// the lines released at once, the exit status the second signal's.
TEST_P(SecondSignal, ReleasesTheLinesAndExits) {
    const TSignalPair& p = GetParam();
    const TChildRun run = RunChild(DefaultWiring, Lpt1Base, true, p.First, p.Second);
    EXPECT_EQ(run.ExitStatus, 128 + p.Second);
    EXPECT_FALSE(run.WroteEarly) << "the first signal only asks the command to stop";
    ASSERT_EQ(BoardSchematics.front().Preset, std::string_view("tolvik"));
    const TReleased released =
        Decode(run.Writes, SchematicWiring(BoardSchematics.front()), Lpt1Base);
    EXPECT_FALSE(released.OtherAddress);
    EXPECT_EQ(released.Lines, (std::map<std::string, bool>{
                                  {"vpp", false}, {"vdd", true}, {"clock", true}, {"data", true}}));
}

INSTANTIATE_TEST_SUITE_P(Signals, SecondSignal,
                         ::testing::Values(TSignalPair{SIGINT, SIGINT, "IntThenInt"},
                                           TSignalPair{SIGINT, SIGTERM, "IntThenTerm"},
                                           TSignalPair{SIGTERM, SIGHUP, "TermThenHup"}),
                         [](const auto& info) { return std::string(info.param.Name); });

class SecondSignalOnBoard : public ::testing::TestWithParam<TSchematicRow> {};

// Every board, on LPT2: each line released as the board's schematic reads
// the pins (Vpp off, the target powered, clock and data high), held pins
// kept at their levels, nothing written beyond the port in use.
TEST_P(SecondSignalOnBoard, ReleasesTheLinesAsTheSchematicReadsThem) {
    const TSchematicRow& row = GetParam();
    const TWiring schematic = SchematicWiring(row);
    const TChildRun run =
        RunChild(FindBoardPreset(row.Preset)->Wiring, Lpt2Base, true, SIGINT, SIGINT);
    EXPECT_EQ(run.ExitStatus, 130);
    const TReleased released = Decode(run.Writes, schematic, Lpt2Base);
    EXPECT_FALSE(released.OtherAddress);
    std::map<std::string, bool> expected{{"vpp", false}, {"clock", true}, {"data", true}};
    if (schematic.Of(TLine::Vdd).Pin != 0)
        expected["vdd"] = true;
    EXPECT_EQ(released.Lines, expected);
    std::map<std::uint8_t, bool> held;
    for (const TPinHeld& h : schematic.Held)
        if (h.Pin != 0)
            held[h.Pin] = h.High;
    EXPECT_EQ(released.Held, held);
}

INSTANTIATE_TEST_SUITE_P(Boards, SecondSignalOnBoard, ::testing::ValuesIn(BoardSchematics),
                         [](const ::testing::TestParamInfo<TSchematicRow>& info) {
                             std::string name;
                             for (const char* c = info.param.Preset; *c != '\0'; ++c)
                                 name += *c == '-' ? '_' : *c;
                             return name;
                         });

// A back end whose Out may lock or allocate (the simulated chip, a
// recorder) is never written from the handler: the process still ends.
TEST(SecondSignalUnsafePort, ExitsWithoutWriting) {
    const TChildRun run = RunChild(DefaultWiring, Lpt1Base, false, SIGINT, SIGTERM);
    EXPECT_EQ(run.ExitStatus, 143);
    EXPECT_TRUE(run.Writes.empty());
}

} // namespace
} // namespace tolvik::test
