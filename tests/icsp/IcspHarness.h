#pragma once

#include "icsp/Icsp.h"
#include "icsp/LineStack.h"
#include "timing/Clock.h"

#include <deque>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tolvik::test {

// A port whose status register answers from a script, one value per read;
// once the script is used up it reads Idle. Writes go nowhere: the trace
// in front of it records them.
class TScriptedPort final : public TPortBackend {
public:
    void Out(std::uint16_t, std::uint8_t) override {
        if (OnAccess)
            OnAccess();
    }
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "scripted"; }

    // The fourteen status values under which a target would send `word`,
    // bit 0 first; `otherBits` fills the status bits other than bit 6.
    void ScriptWord(std::uint16_t word, std::uint8_t otherBits = 0x00);

    std::uint16_t StatusAddress = 0x379;
    std::uint8_t Idle = 0xFF;
    std::deque<std::uint8_t> Script;
    // Called at every access: a port that takes time moves the clock here.
    std::function<void()> OnAccess;
};

class TSelectableDevice final : public TDeviceSelection {
public:
    const TPart& SelectedPart() const override {
        ++Reads;
        return *Variant;
    }
    const TPart* Variant = &PartNamed("PIC16F877");
    mutable int Reads = 0;
};

// The operations under test with a trace of every port access and wait.
struct TIcspHarness {
    TIcspHarness();

    // The trace, one element per line.
    std::vector<std::string> Lines() const;
    // The trace with the serial framing folded up (see DecodeTrace).
    std::vector<std::string> Decoded() const;
    // The sum of all waits in the trace, in microseconds.
    std::uint64_t TotalWaitUs() const;
    void ClearTrace();
    // The chip's counter, and the cursor with it, moved to address from the
    // entry, off the trace.
    void CounterAt(std::uint16_t address);

    ProgrammerState State;
    TScriptedPort Port;
    std::ostringstream Trace;
    TVirtualClock Virtual;
    TSelectableDevice Device;
    TLineStack Stack{State, Port, Virtual, Device, TLineRecorders{.Trace = &Trace}};
    TIcsp& Icsp = Stack.Icsp();
};

// Folds a trace into protocol events, as a logic analyser on the lines
// would: a command as "cmd 06", a command with its data word as
// "cmd 02 3fff" (the 14 data bits; a start or stop bit of 1 shows as
// "cmd 02 frame XXXX"), a word read as "read". Anything that does not frame
// exactly (a wait too short, a write out of order) stays as its trace line.
std::vector<std::string> DecodeTrace(const std::vector<std::string>& lines, std::uint16_t base);

// The trace lines of the line sequences at base 0x378, for composing
// expected traces.
std::vector<std::string> EnterProgramModeLines();
std::vector<std::string> ExitProgramModeLines();

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts);
std::vector<std::string> Repeat(const std::string& line, int times);

} // namespace tolvik::test
