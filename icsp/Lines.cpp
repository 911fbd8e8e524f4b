#include "icsp/Icsp.h"

namespace tolvik {

void TIcsp::Drive(std::initializer_list<TLineLevel> levels) {
    Drive(std::span<const TLineLevel>(levels.begin(), levels.size()));
}

void TIcsp::Drive(std::span<const TLineLevel> levels) {
    for (const TLineLevel& level : levels)
        Known[static_cast<std::size_t>(level.Line)] = level.High ? 1 : 0;
    Lines_.Set(levels);
}

void TIcsp::Flush() {
    Lines_.Flush();
}

bool TIcsp::DataIn() {
    Lines_.Sample();
    const TSamples& samples = Lines_.Flush();
    return samples[samples.Size() - 1];
}

void TIcsp::ShortDelay() {
    PauseNs(Timing.HalfBitNs);
}

void TIcsp::LongDelay() {
    Pause(Timing.PowerSettleUs);
}

void TIcsp::Pause(std::uint32_t us) {
    if (us != 0)
        Lines_.Hold(us);
}

void TIcsp::PauseNs(std::uint32_t ns) {
    if (ns % 1000 == 0)
        Pause(ns / 1000);
    else
        Lines_.HoldNanoseconds(ns);
}

void TIcsp::DriveModeLines() {
    Drive({{TLine::Clock, false}, {TLine::Vdd, ModeVdd_}, {TLine::Vpp, ModeVpp_}});
}

void TIcsp::EnterProgramMode() {
    // Clock and data stay low from here on while the target is stopped,
    // powered and then given Vpp (or, for a Vpp-first part, given Vpp and
    // then powered): the chip's high-voltage entry, after which its address
    // counter is 0.
    Counter.AtEntry();
    LongDelay();
    DriveDataLow();
    ModeVdd_ = false;
    ModeVpp_ = false;
    DriveModeLines();
    LongDelay();
    if (SelectedPart().Family->Entry == TEntryOrder::VppFirst) {
        ModeVpp_ = true;
        DriveModeLines();
        LongDelay();
        ModeVdd_ = true;
    } else {
        ModeVdd_ = true;
        DriveModeLines();
        LongDelay();
        ModeVpp_ = true;
    }
    DriveModeLines();
    Pause(Timing.VppToClockUs);
    DriveDataLow();
    Pause(Timing.VppToClockUs);
}

bool TIcsp::CanEnter(const TPart& part) const {
    return part.Family->Entry != TEntryOrder::VppFirst ||
           Lines_.Switches(TLine::Vdd);
}

void TIcsp::ExitProgramMode() {
    ModeVdd_ = false;
    // Vpp marks the stopped phase only where the board can stop the target:
    // on an always-powered one it would take a running chip's MCLR to Vpp
    // with the data line high.
    ModeVpp_ = Lines_.Switches(TLine::Vdd);
    DriveModeLines();
    LongDelay();
    ModeVpp_ = false;
    DriveModeLines();
    LongDelay();
    ModeVdd_ = true;
    DriveModeLines();
    Flush();
}

void TIcsp::ResetTarget() {
    Drive({{TLine::Clock, false}, {TLine::Vdd, false}, {TLine::Vpp, false}});
    LongDelay();
    ReleaseDataLine();
    LongDelay();
    Drive({{TLine::Clock, false}, {TLine::Vdd, true}, {TLine::Vpp, false}});
    Flush();
}

void TIcsp::ReleaseLines() {
    Drive(ReleasedLevels);
    Flush();
}

void TIcsp::ReleaseDataLine() {
    Drive({{TLine::DataOut, true}});
}

void TIcsp::DriveDataLow() {
    Drive({{TLine::DataOut, false}});
}

} // namespace tolvik
