#include "sim/ChipModel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace tolvik {

namespace {
// Data register bits as the interface board wires them.
constexpr std::uint8_t ClockBit = 0x01; // D0 -> RB6
constexpr std::uint8_t PowerBit = 0x02; // D1 -> VDD / target enable
constexpr std::uint8_t VppBit = 0x08;   // D3 -> MCLR at Vpp
// Control C0 carries the complement of the data level on RB7.
constexpr std::uint8_t DataLowBit = 0x01;
// Status S6 (Ack) reads RB7.
constexpr std::uint8_t DataInBit = 0x40;

// Documented limits, in ns.
constexpr std::int64_t SetupHoldNs = 100;   // data around the falling edge
constexpr std::int64_t FrameGapNs = 1000;   // between command and data, or two commands
constexpr std::int64_t EntryLowNs = 100;    // clock and data low before Vpp rises
constexpr std::int64_t EntryHoldNs = 5000;  // Vpp up before the first clock edge
constexpr std::int64_t DataOutValidNs = 80; // rising edge to the chip's bit on RB7

constexpr std::int64_t LongAgo = std::numeric_limits<std::int64_t>::min() / 4;

constexpr int CommandClocks = 6;
constexpr int DataClocks = 16;
} // namespace

TChipModel::TChipModel(const TSimSettings& settings, TClock& clock)
    : Clk(clock), Mem(settings.Chip, settings.Revision), Base(settings.Base),
      Absent(settings.AbsentStuckAt.has_value()),
      AbsentLevel(settings.AbsentStuckAt.value_or(true)), Noise(settings.NoiseProbability),
      Slow(settings.SlowFactor), FailedCell(settings.FailedCell),
      EraseEepromUnprotected(settings.EraseEepromOnUnprotectedBulkErase),
      LatchesAtEntry(settings.LatchesAtEntry & ChipMap::WordMask), StatusRng(settings.Seed),
      NoiseRng(settings.Seed ^ 0x6E6F697365ULL), MixRng(settings.Seed ^ 0x6D6978ULL),
      LastClockChange(LongAgo), LastDataChange(LongAgo) {
    for (const auto& [address, mask] : settings.StuckBits)
        Mem.SetStuck(address, mask);
    Latches.fill(ChipMap::Blank);
}

void TChipModel::Violation(std::int64_t t, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args); // NOLINT(clang-analyzer-valist.Uninitialized)
    va_end(args);
    ViolationList.push_back({t, text});
}

void TChipModel::Out(std::uint16_t address, std::uint8_t value) {
    if (address == Base) {
        if (value != DataReg)
            WriteData(value, Clk.NowNanoseconds());
        DataReg = value;
    } else if (address == Base + 2) {
        if (value != ControlReg)
            WriteControl(value, Clk.NowNanoseconds());
        ControlReg = value;
    }
}

std::uint8_t TChipModel::In(std::uint16_t address) {
    if (address == Base)
        return DataReg;
    if (address == Base + 2)
        return ControlReg;
    if (address != Base + 1)
        return 0xFF; // nothing wired there: a floating bus
    // Only S6 is wired to the chip; the other status bits carry whatever the
    // port and cable make of them.
    const auto other = static_cast<std::uint8_t>(StatusRng.Next() & ~DataInBit);
    bool line;
    if (Absent) {
        line = AbsentLevel;
    } else if (const std::int64_t t = Clk.NowNanoseconds();
               Driving && t - LastReadRise < DataOutValidNs) {
        Violation(t, "data read %lld ns after the rising edge that put it out (valid after 80 ns)",
                  static_cast<long long>(t - LastReadRise));
        line = LevelBeforeRise;
    } else {
        line = LineLevel();
    }
    return static_cast<std::uint8_t>(other | (line ? DataInBit : 0));
}

// The host's C0 and the chip's RB7 driver pull one wire: low wins.
bool TChipModel::LineLevel() const {
    return Driving ? (DriveLevel && HostData) : HostData;
}

void TChipModel::WriteData(std::uint8_t value, std::int64_t t) {
    if (Absent)
        return;
    const bool power = (value & PowerBit) != 0;
    const bool vpp = (value & VppBit) != 0;
    const bool clock = (value & ClockBit) != 0;

    if (ProgMode && !power && Power)
        Leave(t, "power");
    else if (ProgMode && !vpp && Vpp)
        Leave(t, "Vpp");
    if (power != Power)
        OutsideReported = false;
    const bool vppRises = vpp && !Vpp;
    Power = power;
    Vpp = vpp;
    // Power and Vpp changed in the same write count as settled before the clock.
    if (vppRises && Power)
        TryEnter(t);
    if (clock != ClockLine)
        ClockEdge(clock, t);
}

void TChipModel::WriteControl(std::uint8_t value, std::int64_t t) {
    if (Absent)
        return;
    const bool level = (value & DataLowBit) == 0;
    if (level == HostData)
        return;
    if (ProgMode && LatchPending && t - LastLatch < SetupHoldNs)
        Violation(
            t,
            "data changed %lld ns after the falling edge that latched it (hold: at least 100 ns)",
            static_cast<long long>(t - LastLatch));
    LatchPending = false;
    HostData = level;
    LastDataChange = t;
}

void TChipModel::TryEnter(std::int64_t t) {
    if (ClockLine || HostData) {
        Violation(t, "Vpp rose with clock or data high: programming mode not entered");
        return;
    }
    const std::int64_t lowFor = t - std::max(LastClockChange, LastDataChange);
    if (lowFor < EntryLowNs)
        Violation(t, "clock and data low only %lld ns before Vpp rose (at least 100 ns)",
                  static_cast<long long>(lowFor));
    ProgMode = true;
    OutsideReported = false;
    Pc = 0;
    VppRise = t;
    FirstClockAfterEntry = true;
    Latch877 = ChipMap::Blank;
    Latches.fill(LatchesAtEntry);
    EepromLatch = 0xFF;
    LastLoadWasData = false;
    EraseSetUp = 0;
    BulkArmed = false;
    Discharging = false;
    ResetFraming();
}

void TChipModel::Leave(std::int64_t t, const char* line) {
    SettleAt(t);
    if (Cycle.Active) {
        Violation(t, "%s fell during %s: cycle cut short", line, Cycle.Name);
        FinishCycle(false);
    }
    ProgMode = false;
    ResetFraming();
}

void TChipModel::ResetFraming() {
    Frame = TFrame::Command;
    Rises = 0;
    Falls = 0;
    Shift = 0;
    Driving = false;
    LatchPending = false;
}

void TChipModel::ClockEdge(bool rising, std::int64_t t) {
    ClockLine = rising;
    LastClockChange = t;
    if (!ProgMode) {
        // RB6 is an ordinary pin outside programming mode; a frame sent now is lost.
        if (!rising && Power && !OutsideReported) {
            Violation(t, "clock pulses outside programming mode: ignored");
            OutsideReported = true;
        }
        return;
    }
    if (Cycle.Active)
        Disturb(t);
    if (rising)
        RisingEdge(t);
    else
        FallingEdge(t);
}

void TChipModel::RisingEdge(std::int64_t t) {
    if (Rises == 0) {
        if (FirstClockAfterEntry) {
            FirstClockAfterEntry = false;
            if (t - VppRise < EntryHoldNs)
                Violation(t, "first clock %lld ns after Vpp rose (at least 5 us)",
                          static_cast<long long>(t - VppRise));
        } else if (t - FrameEnd < FrameGapNs) {
            Violation(t, "only %lld ns between two frames (at least 1 us)",
                      static_cast<long long>(t - FrameEnd));
        }
        if (Discharging) {
            Discharging = false;
            if (t - EndProgrammingAt < DischargeNeeded)
                Violation(t, "next command %.3f us after End Programming (at least %.3f us)",
                          static_cast<double>(t - EndProgrammingAt) / 1e3,
                          static_cast<double>(DischargeNeeded) / 1e3);
        }
    }
    ++Rises;
    if (Frame != TFrame::ReadData)
        return;
    LevelBeforeRise = LineLevel();
    LastReadRise = t;
    // The chip drives RB7 from the 2nd rising edge (bit 0) to the 15th
    // (bit 13) and lets go at the 16th.
    if (Rises >= 2 && Rises <= 15) {
        bool bit = ((OutWord >> (Rises - 2)) & 1) != 0;
        if (Noise > 0.0 && NoiseRng.NextUnit() < Noise)
            bit = !bit;
        Driving = true;
        DriveLevel = bit;
    } else {
        Driving = false;
    }
}

void TChipModel::LatchBit(std::int64_t t, int index) {
    if (t - LastDataChange < SetupHoldNs)
        Violation(
            t,
            "data changed %lld ns before the falling edge that latched it (setup: at least 100 ns)",
            static_cast<long long>(t - LastDataChange));
    if (HostData)
        Shift |= 1U << index;
    LatchPending = true;
    LastLatch = t;
}

void TChipModel::FallingEdge(std::int64_t t) {
    ++Falls;
    switch (Frame) {
    case TFrame::Command:
        LatchBit(t, Falls - 1);
        if (Falls == CommandClocks) {
            const auto code = static_cast<std::uint8_t>(Shift & 0x3F);
            EndFrame(t);
            Execute(code, t);
        }
        break;
    case TFrame::LoadData:
        // Start and stop slots carry nothing; data bits sit on clocks 2 to 15.
        if (Falls >= 2 && Falls <= 15)
            LatchBit(t, Falls - 2);
        if (Falls == DataClocks) {
            const auto value = static_cast<std::uint16_t>(Shift & ChipMap::WordMask);
            EndFrame(t);
            CompleteLoad(value);
        }
        break;
    case TFrame::ReadData:
        if (Falls == DataClocks)
            EndFrame(t);
        break;
    }
}

void TChipModel::EndFrame(std::int64_t t) {
    Frame = TFrame::Command;
    Rises = 0;
    Falls = 0;
    Shift = 0;
    Driving = false;
    FrameEnd = t;
}

} // namespace tolvik
