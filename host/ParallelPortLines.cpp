#include "host/ParallelPortLines.h"

namespace tolvik {

namespace {

// A connector pin as the port's registers see it.
struct TPortPin {
    TPortRegister Register;
    std::uint8_t Mask;
    bool PortInverts; // the port inverts between register bit and pin
};

std::optional<TPortPin> PortPin(std::uint8_t pin) {
    if (pin >= 2 && pin <= 9) // D0-D7
        return TPortPin{TPortRegister::Data, static_cast<std::uint8_t>(1U << (pin - 2)), false};
    switch (pin) {
    case 1: // /STROBE, C0
        return TPortPin{TPortRegister::Control, 0x01, true};
    case 14: // /AUTOFEED, C1
        return TPortPin{TPortRegister::Control, 0x02, true};
    case 16: // INIT, C2
        return TPortPin{TPortRegister::Control, 0x04, false};
    case 17: // /SELECTIN, C3
        return TPortPin{TPortRegister::Control, 0x08, true};
    case 15: // ERROR, S3
        return TPortPin{TPortRegister::Status, 0x08, false};
    case 13: // SELECT, S4
        return TPortPin{TPortRegister::Status, 0x10, false};
    case 12: // PAPER-OUT, S5
        return TPortPin{TPortRegister::Status, 0x20, false};
    case 10: // ACK, S6
        return TPortPin{TPortRegister::Status, 0x40, false};
    case 11: // BUSY, S7
        return TPortPin{TPortRegister::Status, 0x80, true};
    default: // 18-25 are ground
        return std::nullopt;
    }
}

std::size_t Index(TPortRegister reg) {
    return static_cast<std::size_t>(reg);
}

constexpr std::array<TLineLevel, 4> RestingLevels{
    {{TLine::Clock, false}, {TLine::Vdd, false}, {TLine::Vpp, false}, {TLine::DataOut, true}}};

} // namespace

TPortLineMap::TPortLineMap(const TWiring& wiring) {
    for (std::size_t i = 0; i < LineCount; ++i) {
        const TPinWire& wire = wiring.Lines[i];
        const std::optional<TPortPin> pin = PortPin(wire.Pin);
        if (!pin)
            continue;
        // Inputs and outputs alike: the bit follows the pin unless the port
        // inverts it, the line follows the pin unless the board does.
        TBit& bit = Bits[i];
        bit = {true, pin->Register, pin->Mask, 0, pin->Mask};
        if (pin->PortInverts == wire.Inverted)
            bit.HighBits = pin->Mask;
        // A second pin counts only in the first one's register: the line
        // changes in one write or not at all.
        const std::optional<TPortPin> pin2 = PortPin(wire.Pin2);
        if (pin2 && pin2->Register == pin->Register) {
            bit.Mask = static_cast<std::uint8_t>(bit.Mask | pin2->Mask);
            if (pin2->PortInverts == wire.Inverted2)
                bit.HighBits = static_cast<std::uint8_t>(bit.HighBits | pin2->Mask);
        }
    }
    for (const TPinHeld& held : wiring.Held) {
        const std::optional<TPortPin> pin = PortPin(held.Pin);
        if (!pin || pin->Register == TPortRegister::Status)
            continue;
        HeldMask[Index(pin->Register)] |= pin->Mask;
        if (held.High != pin->PortInverts)
            HeldSet[Index(pin->Register)] |= pin->Mask;
    }
}

std::optional<bool> TPortLineMap::LevelIn(TLine line, TPortRegister reg, std::uint8_t value) const {
    const TBit& bit = Bits[static_cast<std::size_t>(line)];
    if (!bit.Present || bit.Register != reg)
        return std::nullopt;
    return (value & bit.ReadMask) == (bit.HighBits & bit.ReadMask);
}

std::optional<TPortRegister> TPortLineMap::RegisterOf(TLine line) const {
    const TBit& bit = Bits[static_cast<std::size_t>(line)];
    if (!bit.Present)
        return std::nullopt;
    return bit.Register;
}

void TPortLineMap::Apply(std::array<std::uint8_t, PortRegisterCount>& image,
                         std::span<const TLineLevel> levels) const {
    for (const TLineLevel& level : levels) {
        const TBit& bit = Bits[static_cast<std::size_t>(level.Line)];
        if (!bit.Present || bit.Register == TPortRegister::Status)
            continue;
        std::uint8_t& value = image[Index(bit.Register)];
        const auto bits = static_cast<std::uint8_t>(level.High ? bit.HighBits : ~bit.HighBits);
        value = static_cast<std::uint8_t>((value & ~bit.Mask) | (bits & bit.Mask));
    }
}

std::array<std::optional<TPortRegister>, PortRegisterCount>
TPortLineMap::Touched(std::span<const TLineLevel> levels) const {
    std::array<std::optional<TPortRegister>, PortRegisterCount> order{};
    std::size_t count = 0;
    for (const TLineLevel& level : levels) {
        const TBit& bit = Bits[static_cast<std::size_t>(level.Line)];
        if (!bit.Present || bit.Register == TPortRegister::Status)
            continue;
        bool seen = false;
        for (std::size_t i = 0; i < count; ++i)
            seen = seen || order[i] == bit.Register;
        if (!seen)
            order[count++] = bit.Register;
    }
    return order;
}

std::array<std::uint8_t, PortRegisterCount> TPortLineMap::RestingImage() const {
    std::array<std::uint8_t, PortRegisterCount> image = HeldSet;
    Apply(image, RestingLevels);
    return image;
}

TParallelPortLines::TParallelPortLines(TPortBackend& port, const std::uint16_t& base, TClock& clock,
                                       const TWiring& wiring)
    : Port(port), Base_(base), Wiring_(wiring), LineMap(wiring), Image(LineMap.RestingImage()),
      Holds(clock) {}

void TParallelPortLines::SetWiring(const TWiring& wiring) {
    if (wiring == Wiring_)
        return;
    Wiring_ = wiring;
    LineMap = TPortLineMap(wiring);
    Image = LineMap.RestingImage();
    Written = {};
}

// The line changes within the write, so the time the port takes to write
// belongs to the hold after it: the mark is taken as the write is issued,
// unless the write was held up (see TClock::WriteMark).
void TParallelPortLines::Set(std::span<const TLineLevel> levels) {
    const std::array<std::uint8_t, PortRegisterCount> before = Image;
    LineMap.Apply(Image, levels);
    for (const std::optional<TPortRegister>& reg : LineMap.Touched(levels)) {
        if (!reg)
            break;
        const std::size_t i = Index(*reg);
        if (SkipUnchanged && Written[i] && Image[i] == before[i])
            continue;
        const std::int64_t issued = Holds.Clock().WaitMark();
        Port.Out(static_cast<std::uint16_t>(Base_ + i), Image[i]);
        Holds.ChangedAt(Holds.Clock().WriteMark(issued, Port.WriteAllowanceNs()));
        Written[i] = true;
    }
}

void TParallelPortLines::Hold(std::uint32_t us) {
    Holds.Microseconds(us);
}

void TParallelPortLines::HoldNanoseconds(std::uint32_t ns) {
    Holds.Nanoseconds(ns);
}

void TParallelPortLines::Sample() {
    Samples.Add(DataIn());
}

const TSamples& TParallelPortLines::Flush() {
    return Samples.HandOver();
}

bool TParallelPortLines::DataIn() {
    // A board without a data-in line reads as an input nothing drives: high.
    const std::optional<TPortRegister> reg = LineMap.RegisterOf(TLine::DataIn);
    if (!reg)
        return true;
    const std::uint8_t value = Port.In(static_cast<std::uint16_t>(Base_ + Index(*reg)));
    return LineMap.LevelIn(TLine::DataIn, *reg, value).value_or(true);
}

TLineWrites ReleaseLinesWrites(const TWiring& wiring, std::uint16_t base) {
    const TPortLineMap map(wiring);
    std::array<std::uint8_t, PortRegisterCount> image = map.RestingImage();
    map.Apply(image, ReleasedLevels);
    TLineWrites writes;
    for (const std::optional<TPortRegister>& reg : map.Touched(ReleasedLevels)) {
        if (!reg)
            break;
        writes.Writes[writes.Count++] = {static_cast<std::uint16_t>(base + Index(*reg)),
                                         image[Index(*reg)]};
    }
    return writes;
}

void TPortEmergencyRelease::ReleaseNow() const noexcept {
    if (Port == nullptr)
        return;
    for (const TLineWrite& write : Writes)
        Port->Out(write.Address, write.Value);
}

} // namespace tolvik
