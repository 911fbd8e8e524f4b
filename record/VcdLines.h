#pragma once

#include "host/ProgrammingLines.h"
#include "timing/Clock.h"

#include <array>
#include <cstdint>
#include <ostream>
#include <vector>

namespace tolvik {

// Records the programming lines as a Value Change Dump ($timescale 1 ns) for
// GTKWave or PulseView, in front of whichever host carries them:
//   clock     the ICSP clock
//   data_out  the data line as the host drives it
//   data_in   the data line as each sample found it
//   vpp       the programming voltage
//   enable    the target enable (Vdd)
// The levels are the chip's. Lines start unknown (x) until first set or
// sampled; a line the board does not switch stays unknown.
//
// Each change is stamped at the later of the clock's time since the recorder
// was made and the time the holds before it add up to, so that a host which
// queues its steps (and lets the clock move only when it flushes) shows the
// lines as the chip saw them. A sample's level is known at the flush after
// it; the changes from the first pending sample on are kept until then.
class TVcdLines final : public TProgrammingLines {
public:
    TVcdLines(TProgrammingLines& inner, TClock& clock, std::ostream& out);

    void Set(std::span<const TLineLevel> levels) override;
    void Hold(std::uint32_t us) override;
    void HoldNanoseconds(std::uint32_t ns) override;
    void Sample() override;
    const TSamples& Flush() override;
    bool Switches(TLine line) const override { return Inner.Switches(line); }

    // Closes the dump with the time of the end, so the last levels show
    // for as long as they lasted.
    void Finish();

    enum TSignal { Clock, DataOut, DataIn, Vpp, Enable, SignalCount };

private:
    struct TChange {
        std::int64_t Stamp;
        TSignal Signal;
        bool High;
        bool Sampled; // a data-in sample whose level comes with the flush
    };

    std::int64_t Stamp();
    void Emit(const TChange& change);
    void EmitKept();

    TProgrammingLines& Inner;
    TClock& Clock_;
    std::ostream& Out_;
    std::int64_t StartNs;
    std::int64_t LastStamp = 0;
    std::int64_t LineTime = 0; // the last change plus the holds since
    std::array<char, SignalCount> Levels{'x', 'x', 'x', 'x', 'x'};
    std::vector<TChange> Kept;
    std::size_t PendingSamples = 0;
};

} // namespace tolvik
