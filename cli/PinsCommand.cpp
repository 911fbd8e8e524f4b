#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "host/ParallelPortLines.h"

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
#include <poll.h>
#include <unistd.h>
#endif

namespace tolvik {
namespace {

enum class TPause { Enter, EndOfInput, Signal };

// Waits for a line on standard input, watching for a stop signal: the
// handler only sets a flag, and a read it interrupts would start again.
TPause WaitForEnter() {
#ifdef _WIN32
    int c = 0;
    while ((c = std::getchar()) != EOF && c != '\n') {
    }
    return StopSignal() != 0 ? TPause::Signal : (c == EOF ? TPause::EndOfInput : TPause::Enter);
#else
    constexpr int PollMs = 100;
    while (StopSignal() == 0) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, PollMs) <= 0)
            continue;
        char c = 0;
        const ssize_t got = read(STDIN_FILENO, &c, 1);
        if (got <= 0)
            return TPause::EndOfInput;
        if (c == '\n')
            return TPause::Enter;
    }
    return TPause::Signal;
#endif
}

struct TLineInfo {
    TLine Line;
    const char* Name;
    const char* TargetPin; // where it arrives on the chip
};
constexpr std::array<TLineInfo, 4> DrivenLines{{
    {TLine::Vpp, "vpp", "MCLR/Vpp"},
    {TLine::Vdd, "vdd", "Vdd"},
    {TLine::Clock, "clock", "RB6 (PGC)"},
    {TLine::DataOut, "data", "RB7 (PGD)"},
}};

std::string PinsText(const TPinWire& wire, bool lineHigh) {
    const auto one = [lineHigh](std::uint8_t pin, bool inverted) {
        const bool pinHigh = lineHigh != inverted;
        return "pin " + std::to_string(pin) + (pinHigh ? " high (about 5 V)" : " low (0 V)");
    };
    std::string text = one(wire.Pin, wire.Inverted);
    if (wire.Pin2 != 0)
        text += ", " + one(wire.Pin2, wire.Inverted2);
    return text;
}

std::string TargetText(TLine line, bool high) {
    switch (line) {
    case TLine::Vpp:
        return high ? "at the programming voltage (about 13 V)" : "not at Vpp";
    case TLine::Vdd:
        return high ? "powered (5 V)" : "off (0 V)";
    default:
        return high ? "high" : "low";
    }
}

// Where the line leaves the host at that level; empty when the board does
// not switch it.
std::string LinePins(TCliSession& session, TLine line, bool high) {
    if (const TOpenHost* host = session.OtherHost())
        return host->PinText(line, high);
    const TPinWire& wire = session.Board().Wiring.Of(line);
    if (wire.Pin == 0)
        return {};
    return line == TLine::DataIn ? "pin " + std::to_string(wire.Pin) : PinsText(wire, high);
}

// Every driven line's pin and level and the held pins, then, when asked,
// what data in reads.
void PrintLevels(TCliSession& session, const std::array<bool, LineCount>& levels, bool dataIn) {
    for (const TLineInfo& info : DrivenLines) {
        const bool high = levels[static_cast<std::size_t>(info.Line)];
        const std::string pins = LinePins(session, info.Line, high);
        char text[200];
        if (pins.empty()) {
            std::snprintf(text, sizeof text, "  %-8s not switched by this board", info.Name);
        } else {
            std::snprintf(text, sizeof text, "  %-8s %-36s target %s %s", info.Name, pins.c_str(),
                          info.TargetPin, TargetText(info.Line, high).c_str());
        }
        session.Console().Result(text);
    }
    // The parallel port's extra pins; another host's board holds none.
    if (session.OtherHost() == nullptr) {
        for (const TPinHeld& held : session.Board().Wiring.Held) {
            if (held.Pin == 0)
                continue;
            char text[120];
            std::snprintf(text, sizeof text, "  %-8s pin %d %s, held while the board is in use",
                          "hold", held.Pin, held.High ? "high (about 5 V)" : "low (0 V)");
            session.Console().Result(text);
        }
    }
    if (!dataIn)
        return;
    const bool high = session.Icsp().DataIn();
    char text[200];
    std::snprintf(text, sizeof text, "  %-8s %s reads the line %s (target RB7 %s)", "data-in",
                  LinePins(session, TLine::DataIn, high).c_str(), high ? "high" : "low",
                  high ? "high" : "low");
    session.Console().Result(text);
}

// Sets every driven line: those given at their levels, the rest low.
std::array<bool, LineCount> SetLines(TCliSession& session, const std::vector<TLineLevel>& given) {
    std::array<bool, LineCount> levels{};
    for (const TLineLevel& level : given)
        levels[static_cast<std::size_t>(level.Line)] = level.High;
    std::array<TLineLevel, DrivenLines.size()> all{};
    for (std::size_t i = 0; i < DrivenLines.size(); ++i)
        all[i] = {DrivenLines[i].Line, levels[static_cast<std::size_t>(DrivenLines[i].Line)]};
    session.Icsp().Drive(all);
    return levels;
}

// Said on every way out, a signal too: the session then releases the lines
// to the board's idle state, the one every command leaves them in, and on
// most boards that raises some lines the test had low.
int Ended(TCliSession& session, TPause pause) {
    std::array<bool, LineCount> idle{};
    for (const TLineLevel& level : ReleasedLevels)
        idle[static_cast<std::size_t>(level.Line)] = level.High;
    session.Console().Result(std::string(pause == TPause::Signal ? "Stopped by a signal. " : "") +
                             "Releasing the lines to the board's idle state, as every command "
                             "leaves them:");
    PrintLevels(session, idle, false);
    return pause == TPause::Signal ? InterruptedStatus() : ExitStatus::Done;
}

int HoldLines(TCliSession& session) {
    PrintLevels(session, SetLines(session, session.Options().PinLevels), true);
    session.Console().Result("Holding these levels: press Enter to release the lines.");
    return Ended(session, WaitForEnter());
}

// One line at a time, from all low; Vpp only when the user names it.
int WalkLines(TCliSession& session) {
    const TProgrammingLines& lines = session.Icsp().Lines();
    std::vector<std::pair<std::string, std::vector<TLineLevel>>> steps{{"every line low", {}}};
    for (const TLineInfo& info : DrivenLines)
        if (info.Line != TLine::Vpp && lines.Switches(info.Line))
            steps.push_back({std::string(info.Name) + " high", {{info.Line, true}}});
    for (std::size_t i = 0; i < steps.size(); ++i) {
        session.Console().Result("Step " + std::to_string(i + 1) + " of " +
                                 std::to_string(steps.size()) + ": " + steps[i].first);
        PrintLevels(session, SetLines(session, steps[i].second), true);
        session.Console().Result(i + 1 < steps.size() ? "Press Enter for the next line."
                                                      : "Press Enter to release the lines.");
        if (const TPause pause = WaitForEnter(); pause != TPause::Enter)
            return Ended(session, pause);
    }
    session.Console().Result("Vpp stayed off: 'tolvik-cli pins vpp=on' puts it on.");
    return Ended(session, TPause::Enter);
}

} // namespace

// The pin test, for a user with a multimeter: the lines at levels the user
// can measure on the connector and on the target. The session releases the
// lines when it finishes, whichever way this ends.
int PinsCommand(TCliSession& session) {
    const TOpenHost* host = session.OtherHost();
    session.Console().Result("Board: " +
                             (host != nullptr ? host->BoardName() : session.Board().Name));
    if (session.Options().PinLevels.empty())
        return WalkLines(session);
    return HoldLines(session);
}

} // namespace tolvik
