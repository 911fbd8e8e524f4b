#pragma once

#include "host/ftdi/FtdiBridge.h"
#include "icsp/Icsp.h"

namespace tolvik {

// TIcsp on an opened FTDI adapter through a board's wiring: the byte
// stream, its clock and the port TIcsp writes, over the parallel port's
// default wiring that only the bridge sees. The lines start released
// (programming mode left, the target running).
class TFtdiStack {
public:
    TFtdiStack(TFtdiTransport& transport, const TFtdiWiring& wiring, const TDeviceSelection& device,
               const TTimingProfile& timing)
        : Lines(transport, wiring), Clock(Lines), Port(Lines, DefaultWiring),
          Icsp_((State.LptBase = Lpt1Base, State), Port, Clock, device, timing, DefaultWiring) {
        Icsp_.ExitProgramMode();
    }
    TFtdiStack(const TFtdiStack&) = delete;
    TFtdiStack& operator=(const TFtdiStack&) = delete;

    TIcsp& Icsp() { return Icsp_; }
    TFtdiLines& BusLines() { return Lines; }
    // Releases the lines and sends what is still queued; false when the
    // adapter failed on the way (BusLines().Error() says why).
    bool Finish() {
        Icsp_.ReleaseLines();
        return Lines.Flush();
    }

private:
    TFtdiLines Lines;
    TFtdiClock Clock;
    TFtdiPortBridge Port;
    ProgrammerState State;
    TIcsp Icsp_;
};

} // namespace tolvik
