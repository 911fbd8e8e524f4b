#pragma once

#include "host/ftdi/FtdiLines.h"
#include "host/LptPorts.h"
#include "host/ParallelPortLines.h"
#include "host/PortBackend.h"
#include "timing/Clock.h"

#include <array>

namespace tolvik {

// TIcsp drives the lines as register writes on a port at a base, through a
// parallel-port wiring, and waits on a clock. These two carry both onto an
// FTDI stream: every register write becomes the levels of the lines in that
// register, and every wait bytes of the bus held, so the waits come from
// the bit-bang clock, not from host sleeps.

// The clock of the bus: its time is bus time, and a wait holds the bus.
class TFtdiClock final : public TClock {
public:
    explicit TFtdiClock(TFtdiLines& lines) : Lines(lines) {}
    void WaitMicroseconds(std::uint32_t us) override {
        Lines.HoldUntil(Lines.NowNs() + std::int64_t{us} * 1000);
    }
    std::int64_t NowNanoseconds() override { return Lines.NowNs(); }
    std::int64_t WaitMark() override { return Lines.NowNs(); }
    // The byte of a write goes out at the time it was issued.
    std::int64_t WriteMark(std::int64_t issued) override { return issued; }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override {
        const std::int64_t due = mark + std::int64_t{us} * 1000;
        Lines.HoldUntil(due);
        return due;
    }

private:
    TFtdiLines& Lines;
};

// The port TIcsp writes, at base, read back through the same wiring TIcsp
// was given. A status read samples data in (and so flushes the stream).
class TFtdiPortBridge final : public TPortBackend {
public:
    TFtdiPortBridge(TFtdiLines& lines, const TWiring& wiring, std::uint16_t base = Lpt1Base)
        : Lines(lines), Map(wiring), Base(base) {}

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "ftdi"; }

private:
    TFtdiLines& Lines;
    TPortLineMap Map;
    std::uint16_t Base;
    std::array<std::uint8_t, PortRegisterCount> Registers{};
};

} // namespace tolvik
