#pragma once

#include "host/ftdi/FtdiHost.h"
#include "icsp/Icsp.h"

namespace tolvik {

// TIcsp on an FTDI host: the port TIcsp writes, over the parallel port's
// default wiring that only the bridge sees, carried onto the host's byte
// stream, and the host's bus clock. The lines start released (programming
// mode left, the target running).
class TFtdiStack {
public:
    TFtdiStack(TFtdiHost& host, const TDeviceSelection& device, const TTimingProfile& timing)
        : Host(host), Port(host.Lines(), DefaultWiring),
          Icsp_((State.LptBase = Lpt1Base, State), Port, host.Clock(), device, timing,
                DefaultWiring) {
        Icsp_.ExitProgramMode();
    }
    TFtdiStack(const TFtdiStack&) = delete;
    TFtdiStack& operator=(const TFtdiStack&) = delete;

    TIcsp& Icsp() { return Icsp_; }
    // Releases the lines and sends what is still queued; false when the
    // adapter failed on the way (the lines' Error says why).
    bool Finish() {
        Icsp_.ReleaseLines();
        return Host.Lines().Flush();
    }

private:
    TFtdiHost& Host;
    TFtdiPortBridge Port;
    ProgrammerState State;
    TIcsp Icsp_;
};

} // namespace tolvik
