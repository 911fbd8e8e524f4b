#pragma once

#include "icsp/PortBackend.h"
#include "timing/Clock.h"

#include <array>
#include <cstdint>
#include <ostream>

namespace tolvik {

// Records the programming lines as a Value Change Dump ($timescale 1 ns) for
// GTKWave or PulseView, each change stamped with the clock's time from the
// moment the recorder was made:
//   clock     data D0
//   data_out  the level on the data line from the host: NOT control C0
//   data_in   status bit 6, as each read found it
//   vpp       data D3
//   enable    data D1
// Lines start unknown (x) until first written or read.
class TVcdPort final : public TPortBackend {
public:
    TVcdPort(TPortBackend& inner, TClock& clock, std::uint16_t base, std::ostream& out);

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return Inner.DriverStarted(); }
    std::string RefusalReason() const override { return Inner.RefusalReason(); }
    std::string Name() const override { return Inner.Name(); }

    // Closes the dump with the time of the end, so the last levels show
    // for as long as they lasted.
    void Finish();

    enum TSignal { Clock, DataOut, DataIn, Vpp, Enable, SignalCount };

private:
    void Set(TSignal signal, bool level);

    TPortBackend& Inner;
    TClock& Clock_;
    std::uint16_t Base;
    std::ostream& Out_;
    std::int64_t StartNs;
    std::int64_t LastStamp = -1;
    std::array<char, SignalCount> Levels{'x', 'x', 'x', 'x', 'x'};
};

} // namespace tolvik
