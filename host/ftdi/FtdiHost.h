#pragma once

#include "host/ftdi/FtdiLines.h"
#include "timing/Clock.h"

#include <memory>
#include <string>
#include <string_view>

namespace tolvik {

// The clock of an FTDI bus: its time is bus time (the bytes queued and sent,
// one byte time each), and a wait holds the bus. It stamps what watches
// the lines (a VCD) on the time the chip sees.
class TFtdiClock final : public TClock {
public:
    explicit TFtdiClock(TFtdiLines& lines) : Lines(lines) {}
    void WaitMicroseconds(std::uint32_t us) override {
        Lines.HoldUntil(Lines.NowNs() + std::int64_t{us} * 1000);
    }
    std::int64_t NowNanoseconds() override { return Lines.NowNs(); }

private:
    TFtdiLines& Lines;
};

// The FTDI host as a front end opens it: the adapter named after "ftdi" in
// --host (see ParseFtdiSelector), in synchronous bit-bang on a board's
// wiring, its programming lines and the bus clock they run on.
class TFtdiHost {
public:
    struct TOpened;
    // A refusal is a message ready to print: a front end exits 3 with it
    // (no adapter, no permission, held by the serial driver) or 2 (a
    // selector that does not parse).
    static TOpened Open(std::string_view selector, const TFtdiWiring& wiring,
                        std::uint32_t byteRateHz = 0);
    // Over an adapter already open (tests, benchmarks).
    TFtdiHost(std::unique_ptr<TFtdiTransport> transport, const TFtdiWiring& wiring);
    TFtdiHost(const TFtdiHost&) = delete;
    TFtdiHost& operator=(const TFtdiHost&) = delete;

    TFtdiLines& Lines() { return Lines_; }
    // Bus time: a wait on it holds the bus.
    TClock& Clock() { return Clock_; }
    const TFtdiWiring& Wiring() const { return Wiring_; }
    std::string Description() const { return Transport->Description(); }

private:
    std::unique_ptr<TFtdiTransport> Transport;
    TFtdiWiring Wiring_;
    TFtdiLines Lines_;
    TFtdiClock Clock_;
};

struct TFtdiHost::TOpened {
    std::unique_ptr<TFtdiHost> Host;
    std::string Refusal;
    int ExitCode = 0; // with a refusal: 2 for a selector that does not parse, else 3
};

} // namespace tolvik
