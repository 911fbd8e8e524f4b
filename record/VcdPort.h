#pragma once

#include "host/ParallelPortLines.h"
#include "host/PortBackend.h"
#include "timing/Clock.h"

#include <array>
#include <cstdint>
#include <ostream>

namespace tolvik {

// Records the programming lines as a Value Change Dump ($timescale 1 ns) for
// GTKWave or PulseView, each change stamped with the clock's time from the
// moment the recorder was made:
//   clock     the ICSP clock
//   data_out  the data line as the host drives it
//   data_in   the data line as each read found it
//   vpp       the programming voltage
//   enable    the target enable (Vdd)
// The levels are the chip's, read from the registers through the board's
// wiring. Lines start unknown (x) until first written or read; a line the
// board does not switch stays unknown.
class TVcdPort final : public TPortBackend {
public:
    TVcdPort(TPortBackend& inner, TClock& clock, std::uint16_t base, std::ostream& out,
             const TWiring& wiring = DefaultWiring);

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
    std::optional<TPortRegister> RegisterAt(std::uint16_t address) const;

    TPortBackend& Inner;
    TClock& Clock_;
    std::uint16_t Base;
    std::ostream& Out_;
    TPortLineMap LineMap;
    std::int64_t StartNs;
    std::int64_t LastStamp = -1;
    std::array<char, SignalCount> Levels{'x', 'x', 'x', 'x', 'x'};
};

} // namespace tolvik
