#include "sim/ChipModel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <optional>

namespace tolvik {

std::optional<bool> OutputPinLevel(std::uint8_t pin, std::uint8_t data, std::uint8_t control) {
    if (pin >= 2 && pin <= 9)
        return ((data >> (pin - 2)) & 1) != 0;
    switch (pin) {
    case 1:
        return (control & 0x01) == 0;
    case 14:
        return (control & 0x02) == 0;
    case 16:
        return (control & 0x04) != 0;
    case 17:
        return (control & 0x08) == 0;
    default:
        return std::nullopt;
    }
}

namespace {
// The status bit that reads an input pin, and whether the port inverts it
// (BUSY); a zero mask for a pin the status register does not read.
struct TStatusPin {
    std::uint8_t Mask = 0;
    bool Inverted = false;
};
TStatusPin StatusPinOf(std::uint8_t pin) {
    switch (pin) {
    case 10:
        return {0x40, false};
    case 11:
        return {0x80, true};
    case 12:
        return {0x20, false};
    case 13:
        return {0x10, false};
    case 15:
        return {0x08, false};
    default:
        return {};
    }
}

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

struct TChipModel::TPins {
    bool Power;
    bool Vpp;
    bool Clock;
    bool Data;
};

TChipModel::TChipModel(const TSimSettings& settings, TClock& clock)
    : Clk(clock),
      Mem(settings.Chip, settings.Revision, settings.AliasAboveMemory,
          settings.UnimplementedConfigBitsReadOne, settings.CalibrationWord),
      Base(settings.Base),
      Wiring(settings.Wiring), Absent(settings.AbsentStuckAt.has_value()),
      AbsentLevel(settings.AbsentStuckAt.value_or(true)), Noise(settings.NoiseProbability),
      Slow(settings.SlowFactor), FailedCell(settings.FailedCell),
      EraseEepromUnprotected(settings.EraseEepromOnUnprotectedBulkErase),
      LatchesAtEntry(settings.LatchesAtEntry & ChipMap::WordMask),
      Latches_(settings.WriteLatches == 4 || settings.WriteLatches == 8
                   ? settings.WriteLatches
                   : SimChipFacts(settings.Chip).Latches),
      LatchesBlankAfterWrite(settings.LatchesBlankAfterWrite),
      ClearsBitsOnly(settings.ProgrammingClearsBitsOnly),
      KeepsCalibration(settings.BulkEraseKeepsCalibration),
      ProtectedEraseClears(settings.ProtectedEraseClears),
      Program62xANs(static_cast<std::int64_t>(settings.ProgramCycle62xAUs) * 1000),
      RunawayFails(settings.VddFirstRunawayFails), StatusRng(settings.Seed),
      NoiseRng(settings.Seed ^ 0x6E6F697365ULL), MixRng(settings.Seed ^ 0x6D6978ULL),
      LastClockChange(LongAgo), LastDataChange(LongAgo) {
    for (const auto& [address, mask] : settings.StuckBits)
        Mem.SetStuck(address, mask);
    Latches.fill(ChipMap::Blank);
    const TPins pins = LinesFromPins();
    Power = pins.Power;
    Vpp = pins.Vpp;
    ClockLine = pins.Clock;
    HostData = pins.Data;
}

// The board's held pins enable its buffers: only while every one of them
// stands at its level do the host's lines reach the chip.
bool TChipModel::BuffersEnabled() const {
    return std::ranges::all_of(Wiring.Held, [this](const TPinHeld& held) {
        if (held.Pin == 0)
            return true;
        const std::optional<bool> pin = OutputPinLevel(held.Pin, DataReg, ControlReg);
        return pin.has_value() && *pin == held.High;
    });
}

// What the board makes of the pins: each line follows its pin, inverted
// where the board inverts it; a line on two pins is their wired AND. A
// board that does not switch the target's power keeps it on; a line on no
// output pin, or behind a disabled buffer, stays low.
TChipModel::TPins TChipModel::LinesFromPins() const {
    const bool enabled = BuffersEnabled();
    const auto pinLevel = [this](std::uint8_t pin, bool inverted) {
        const std::optional<bool> level = OutputPinLevel(pin, DataReg, ControlReg);
        return level.has_value() && *level != inverted;
    };
    const auto level = [&](TLine line, bool unswitched) {
        const TPinWire& wire = Wiring.Of(line);
        if (wire.Pin == 0)
            return unswitched;
        if (!enabled)
            return false;
        return pinLevel(wire.Pin, wire.Inverted) &&
               (wire.Pin2 == 0 || pinLevel(wire.Pin2, wire.Inverted2));
    };
    return {level(TLine::Vdd, true), level(TLine::Vpp, false), level(TLine::Clock, false),
            level(TLine::DataOut, false)};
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
    if (address == Base)
        DataReg = value;
    else if (address == Base + 2)
        ControlReg = value;
    else
        return;
    PinsChanged(Clk.NowNanoseconds());
}

std::uint8_t TChipModel::In(std::uint16_t address) {
    if (address == Base)
        return DataReg;
    if (address == Base + 2)
        return ControlReg;
    if (address != Base + 1)
        return 0xFF; // nothing wired there: a floating bus
    // Only the data-in pin is wired to the chip; the other status bits carry
    // whatever the port and cable make of them.
    const TPinWire& wire = Wiring.Of(TLine::DataIn);
    const TStatusPin status = StatusPinOf(wire.Pin);
    const auto other = static_cast<std::uint8_t>(StatusRng.Next() & ~status.Mask);
    bool pin;
    if (Absent) {
        pin = AbsentLevel; // the pin floats or is held, whatever the board would do
    } else if (!BuffersEnabled()) {
        pin = true; // a disabled buffer leaves the status input to its pull-up
    } else if (const std::int64_t t = Clk.NowNanoseconds();
               Driving && t - LastReadRise < DataOutValidNs) {
        Violation(t, "data read %lld ns after the rising edge that put it out (valid after 80 ns)",
                  static_cast<long long>(t - LastReadRise));
        pin = LevelBeforeRise != wire.Inverted;
    } else {
        pin = LineLevel() != wire.Inverted;
    }
    return static_cast<std::uint8_t>(other | (pin != status.Inverted ? status.Mask : 0));
}

// The host's data out and the chip's RB7 driver pull one wire: low wins.
bool TChipModel::LineLevel() const {
    return Driving ? (DriveLevel && HostData) : HostData;
}

void TChipModel::PinsChanged(std::int64_t t) {
    if (Absent)
        return;
    const TPins pins = LinesFromPins();
    // A board that changes several lines in one write: data settles first,
    // then power and Vpp, and the clock edge comes last.
    if (pins.Data != HostData)
        DataChange(pins.Data, t);
    PowerOrVppChange(pins.Power, pins.Vpp, t);
    if (pins.Clock != ClockLine)
        ClockEdge(pins.Clock, t);
}

void TChipModel::PowerOrVppChange(bool power, bool vpp, std::int64_t t) {
    if (ProgMode && !power && Power)
        Leave(t, "power");
    else if (ProgMode && !vpp && Vpp)
        Leave(t, "Vpp");
    if (power != Power)
        OutsideReported = false;
    const bool vppRises = vpp && !Vpp;
    const bool powerRises = power && !Power;
    Power = power;
    Vpp = vpp;
    // Power and Vpp changed in the same write count as settled before the
    // clock; both at once count as Vdd first.
    if (vppRises && Power)
        TryEnter(t, false);
    else if (powerRises && Vpp && !ProgMode && Family().VppFirstEntry)
        TryEnter(t, true);
}

void TChipModel::DataChange(bool level, std::int64_t t) {
    if (ProgMode && LatchPending && t - LastLatch < SetupHoldNs)
        Violation(
            t,
            "data changed %lld ns after the falling edge that latched it (hold: at least 100 ns)",
            static_cast<long long>(t - LastLatch));
    LatchPending = false;
    HostData = level;
    LastDataChange = t;
}

void TChipModel::TryEnter(std::int64_t t, bool vppFirst) {
    if (ClockLine || HostData) {
        Violation(t, "%s rose with clock or data high: programming mode not entered",
                  vppFirst ? "Vdd" : "Vpp");
        return;
    }
    if (!vppFirst && Mem.RunsOnPowerUp()) {
        // Powered first, the chip ran its program from the internal
        // oscillator before Vpp reached MCLR; that program may drive the
        // programming lines.
        Violation(t,
                  "Vdd rose before Vpp while the configuration word 0x%04X runs the internal "
                  "oscillator with MCLR as a pin: the program ran before programming mode%s",
                  Mem.ConfigurationWord(), RunawayFails ? "; not entered" : "");
        if (RunawayFails)
            return;
    }
    const std::int64_t lowFor = t - std::max(LastClockChange, LastDataChange);
    if (lowFor < EntryLowNs)
        Violation(t, "clock and data low only %lld ns before %s rose (at least 100 ns)",
                  static_cast<long long>(lowFor), vppFirst ? "Vdd" : "Vpp");
    ProgMode = true;
    OutsideReported = false;
    RoseOutside = false;
    Pc = 0;
    VppRise = t;
    EnteredVppFirst = vppFirst;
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
        // A pulse is a rise and a fall the chip saw: a clock the port's
        // power-up registers left high (a board with clock on an inverted
        // control pin) falls once without anyone sending a bit.
        if (rising) {
            RoseOutside = Power;
        } else if (Power && RoseOutside && !OutsideReported) {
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
                Violation(t, "first clock %lld ns after %s rose (at least 5 us)",
                          static_cast<long long>(t - VppRise), EnteredVppFirst ? "Vdd" : "Vpp");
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
