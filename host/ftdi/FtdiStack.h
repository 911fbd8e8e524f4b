#pragma once

#include "host/ftdi/FtdiLines.h"
#include "icsp/Icsp.h"

namespace tolvik {

// TIcsp on an opened FTDI adapter through a board's wiring: the byte
// stream, whose bytes are the waits. The lines start released (programming
// mode left, the target running).
class TFtdiStack {
public:
    TFtdiStack(TFtdiTransport& transport, const TFtdiWiring& wiring, const TDeviceSelection& device,
               const TTimingProfile& timing)
        : Lines(transport, wiring), Icsp_(Lines, device, timing) {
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
        return Lines.Send();
    }

private:
    TFtdiLines Lines;
    TIcsp Icsp_;
};

} // namespace tolvik
