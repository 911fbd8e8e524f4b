#include "icsp/Icsp.h"

namespace tolvik {

void TIcsp::Drive(std::initializer_list<TLineLevel> levels) {
    Drive(std::span<const TLineLevel>(levels.begin(), levels.size()));
}

// The line changes within the write, so the time the port takes to write
// belongs to the wait after it: the mark is taken as the write is issued,
// unless the write was held up (see TClock::WriteMark).
void TIcsp::Drive(std::span<const TLineLevel> levels) {
    const std::int64_t issued = Clock.WaitMark();
    PortLines.Set(levels);
    EdgeMark = Clock.WriteMark(issued);
}

bool TIcsp::DataIn() {
    return PortLines.DataIn();
}

void TIcsp::PortOut(std::uint16_t address, std::uint8_t value) {
    const std::int64_t issued = Clock.WaitMark();
    Port.Out(address, value);
    EdgeMark = Clock.WriteMark(issued);
}

std::uint8_t TIcsp::PortIn(std::uint16_t address) {
    return Port.In(address);
}

void TIcsp::ShortDelay() {
    Pause(Timing.HalfBitUs);
}

void TIcsp::LongDelay() {
    Pause(Timing.PowerSettleUs);
}

void TIcsp::Pause(std::uint32_t us) {
    if (us != 0)
        EdgeMark = Clock.WaitMicrosecondsFrom(EdgeMark, us);
}

void TIcsp::DriveModeLines() {
    Drive({{TLine::Clock, false}, {TLine::Vdd, State.ShadowD1}, {TLine::Vpp, State.ShadowD3}});
}

void TIcsp::EnterProgramMode() {
    // Clock and data stay low from here on while the target is stopped,
    // powered and then given Vpp (or, for a Vpp-first part, given Vpp and
    // then powered): the chip's high-voltage entry, after which its address
    // counter is 0.
    Counter.AtEntry();
    LongDelay();
    DriveDataLow();
    State.ShadowD1 = false;
    State.ShadowD3 = false;
    DriveModeLines();
    LongDelay();
    if (SelectedPart().Family->Entry == TEntryOrder::VppFirst) {
        State.ShadowD3 = true;
        DriveModeLines();
        LongDelay();
        State.ShadowD1 = true;
    } else {
        State.ShadowD1 = true;
        DriveModeLines();
        LongDelay();
        State.ShadowD3 = true;
    }
    DriveModeLines();
    Pause(Timing.VppToClockUs);
    DriveDataLow();
    Pause(Timing.VppToClockUs);
}

bool TIcsp::CanEnter(const TPart& part) const {
    return part.Family->Entry != TEntryOrder::VppFirst ||
           PortLines.Map().RegisterOf(TLine::Vdd).has_value();
}

void TIcsp::ExitProgramMode() {
    State.ShadowD1 = false;
    // Vpp marks the stopped phase only where the board can stop the target:
    // on an always-powered one it would take a running chip's MCLR to Vpp
    // with the data line high.
    State.ShadowD3 = PortLines.Map().RegisterOf(TLine::Vdd).has_value();
    DriveModeLines();
    LongDelay();
    State.ShadowD3 = false;
    DriveModeLines();
    LongDelay();
    State.ShadowD1 = true;
    DriveModeLines();
}

void TIcsp::ResetTarget() {
    Drive({{TLine::Clock, false}, {TLine::Vdd, false}, {TLine::Vpp, false}});
    LongDelay();
    ReleaseDataLine();
    LongDelay();
    Drive({{TLine::Clock, false}, {TLine::Vdd, true}, {TLine::Vpp, false}});
}

void TIcsp::ReleaseLines() {
    Drive(ReleasedLevels);
}

void TIcsp::ReleaseDataLine() {
    Drive({{TLine::DataOut, true}});
}

void TIcsp::DriveDataLow() {
    Drive({{TLine::DataOut, false}});
}

} // namespace tolvik
