#pragma once

#include "host/LptPorts.h"
#include "icsp/Icsp.h"
#include "record/Trace.h"
#include "record/VcdPort.h"

#include <memory>
#include <ostream>

namespace tolvik {

// What to record in front of the back end. Each stream must outlive the stack.
struct TLineRecorders {
    std::ostream* Trace = nullptr;    // the line trace of every port access and wait
    std::ostream* Vcd = nullptr;      // the lines as a Value Change Dump
    TClock* VcdClock = nullptr;       // stamps the VCD; the stack's clock when not given
    std::uint16_t VcdBase = Lpt1Base; // the port the VCD watches
};

// The one place the programmer's layers are put together: the back end and
// the clock a front end chose, the recorders in front of them (the VCD next
// to the port, the line trace outside it, so the trace sees what the VCD
// records), and TIcsp over the result with the front end's state and device
// selection, on the board the wiring describes. Every front end and test
// bench builds its stack here.
class TLineStack {
public:
    TLineStack(ProgrammerState& state, TPortBackend& backend, TClock& clock,
               const TDeviceSelection& device, const TLineRecorders& recorders = {},
               const TTimingProfile& timing = SpecTimingProfile,
               const TWiring& wiring = DefaultWiring);
    TLineStack(const TLineStack&) = delete;
    TLineStack& operator=(const TLineStack&) = delete;

    TIcsp& Icsp() { return *Icsp_; }
    // The port and clock as TIcsp sees them, recorders included.
    TPortBackend& Port() { return *Port_; }
    TClock& Clock() { return *Clock_; }
    // Closes the VCD, if there is one, at the time of the call.
    void FinishRecording();

private:
    std::unique_ptr<TVcdPort> Vcd;
    std::unique_ptr<TTracingPort> TracePort;
    std::unique_ptr<TTracingClock> TraceClock;
    TPortBackend* Port_;
    TClock* Clock_;
    std::unique_ptr<TIcsp> Icsp_;
};

} // namespace tolvik
