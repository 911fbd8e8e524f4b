#pragma once

#include "host/ParallelPortLines.h"
#include "icsp/Icsp.h"
#include "icsp/ProgrammerState.h"
#include "record/Trace.h"
#include "record/VcdLines.h"

#include <memory>
#include <ostream>

namespace tolvik {

// What to record. Each stream must outlive the stack.
struct TLineRecorders {
    std::ostream* Trace = nullptr; // the parallel port's trace of every register access and wait
    std::ostream* Vcd = nullptr;   // the lines as a Value Change Dump
    TClock* VcdClock = nullptr;    // stamps the VCD; the stack's clock when not given
};

// The one place the programmer's layers are put together: a host, the
// recorders in front of it and TIcsp over the result with the front end's
// device selection. On the parallel port the host is built here from the
// back end and the clock a front end chose, at the base the front end's
// state names (read at each step), on the board the wiring describes; the
// line trace sits on the port and the clock, where the registers are, and
// the VCD on the lines. Every front end and test bench builds its stack here.
class TLineStack {
public:
    TLineStack(ProgrammerState& state, TPortBackend& backend, TClock& clock,
               const TDeviceSelection& device, const TLineRecorders& recorders = {},
               const TTimingProfile& timing = SpecTimingProfile,
               const TWiring& wiring = DefaultWiring);
    // Over a host made elsewhere (GPIO, FTDI), which must outlive the stack;
    // the clock stamps the VCD. A register trace has no place on such a host.
    TLineStack(TProgrammingLines& host, TClock& clock, const TDeviceSelection& device,
               const TLineRecorders& recorders = {},
               const TTimingProfile& timing = SpecTimingProfile);
    TLineStack(const TLineStack&) = delete;
    TLineStack& operator=(const TLineStack&) = delete;

    TIcsp& Icsp() { return *Icsp_; }
    // The lines as TIcsp drives them, recorders included.
    TProgrammingLines& Lines() { return *Lines_; }
    // The parallel port's lines; null on another host.
    TParallelPortLines* PortLines() { return PortLines_.get(); }
    // The port and clock as the parallel port's lines see them, the trace
    // included (on another host: none, and the clock given).
    TPortBackend* Port() { return Port_; }
    TClock& Clock() { return *Clock_; }
    // The board between host and chip, for the steps that follow (the
    // parallel port's; another host keeps the wiring it was opened with).
    void SetWiring(const TWiring& wiring);
    const TWiring& Wiring() const { return Wiring_; }
    // Closes the VCD, if there is one, at the time of the call.
    void FinishRecording();

private:
    void Finish(const TDeviceSelection& device, const TLineRecorders& recorders,
                const TTimingProfile& timing);

    std::unique_ptr<TTracingPort> TracePort;
    std::unique_ptr<TTracingClock> TraceClock;
    TPortBackend* Port_ = nullptr;
    TClock* Clock_;
    std::unique_ptr<TParallelPortLines> PortLines_;
    std::unique_ptr<TVcdLines> Vcd;
    TProgrammingLines* Lines_;
    TWiring Wiring_;
    std::unique_ptr<TIcsp> Icsp_;
};

} // namespace tolvik
