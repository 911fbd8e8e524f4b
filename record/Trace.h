#pragma once

#include "host/PortBackend.h"
#include "timing/Clock.h"

#include <ostream>

namespace tolvik {

// Line trace, one line per event, so that two runs can be compared with diff:
//   out 0x0378 0x0a     a port write (address: 4 lowercase hex digits, value: 2)
//   in 0x0379 0x40      a port read and the value it returned
//   wait 50             one microsecond wait as requested, in decimal
//   wait 500 ns         a wait finer than a microsecond, in nanoseconds
// Port and clock decorators share one stream so the lines interleave in order.
class TTracingPort final : public TPortBackend {
public:
    TTracingPort(TPortBackend& inner, std::ostream& out) : Inner(inner), Out_(out) {}
    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return Inner.DriverStarted(); }
    std::string RefusalReason() const override { return Inner.RefusalReason(); }
    std::string Name() const override { return Inner.Name(); }
    std::int64_t WriteAllowanceNs() const override { return Inner.WriteAllowanceNs(); }

private:
    TPortBackend& Inner;
    std::ostream& Out_;
};

class TTracingClock final : public TClock {
public:
    TTracingClock(TClock& inner, std::ostream& out) : Inner(inner), Out_(out) {}
    void WaitMicroseconds(std::uint32_t us) override;
    std::int64_t NowNanoseconds() override { return Inner.NowNanoseconds(); }
    std::int64_t WaitMark() override { return Inner.WaitMark(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        return Inner.WriteMark(issued, allowanceNs);
    }
    // Recorded as the wait asked for, wherever it counts from.
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override;
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override;

private:
    TClock& Inner;
    std::ostream& Out_;
};

} // namespace tolvik
