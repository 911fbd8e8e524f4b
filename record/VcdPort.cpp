#include "record/VcdPort.h"

namespace tolvik {
namespace {

constexpr std::array<const char*, TVcdPort::SignalCount> SignalNames{"clock", "data_out", "data_in",
                                                                     "vpp", "enable"};
constexpr std::array<char, TVcdPort::SignalCount> SignalCodes{'!', '"', '#', '$', '%'};
// Each signal's line; a register write sets its lines in this order.
constexpr std::array<TLine, TVcdPort::SignalCount> SignalLines{
    TLine::Clock, TLine::DataOut, TLine::DataIn, TLine::Vpp, TLine::Vdd};
constexpr std::array<TVcdPort::TSignal, 4> DrivenOrder{TVcdPort::Clock, TVcdPort::DataOut,
                                                       TVcdPort::Enable, TVcdPort::Vpp};

} // namespace

TVcdPort::TVcdPort(TPortBackend& inner, TClock& clock, std::uint16_t base, std::ostream& out,
                   const TWiring& wiring)
    : Inner(inner), Clock_(clock), Base(base), Out_(out), LineMap(wiring),
      StartNs(clock.NowNanoseconds()) {
    Out_ << "$version tolvik-cli $end\n"
         << "$timescale 1 ns $end\n"
         << "$scope module icsp $end\n";
    for (int i = 0; i < SignalCount; ++i)
        Out_ << "$var wire 1 " << SignalCodes[i] << ' ' << SignalNames[i] << " $end\n";
    Out_ << "$upscope $end\n"
         << "$enddefinitions $end\n"
         << "#0\n"
         << "$dumpvars\n";
    for (int i = 0; i < SignalCount; ++i)
        Out_ << 'x' << SignalCodes[i] << '\n';
    Out_ << "$end\n";
    LastStamp = 0;
}

void TVcdPort::Set(TSignal signal, bool level) {
    const char value = level ? '1' : '0';
    if (Levels[signal] == value)
        return;
    Levels[signal] = value;
    std::int64_t stamp = Clock_.NowNanoseconds() - StartNs;
    if (stamp < LastStamp)
        stamp = LastStamp; // a VCD's times never go back
    if (stamp != LastStamp) {
        Out_ << '#' << stamp << '\n';
        LastStamp = stamp;
    }
    Out_ << value << SignalCodes[signal] << '\n';
}

void TVcdPort::Finish() {
    const std::int64_t stamp = Clock_.NowNanoseconds() - StartNs;
    if (stamp > LastStamp) {
        Out_ << '#' << stamp << '\n';
        LastStamp = stamp;
    }
    Out_.flush();
}

std::optional<TPortRegister> TVcdPort::RegisterAt(std::uint16_t address) const {
    if (address < Base || address - Base >= static_cast<int>(PortRegisterCount))
        return std::nullopt;
    return static_cast<TPortRegister>(address - Base);
}

void TVcdPort::Out(std::uint16_t address, std::uint8_t value) {
    Inner.Out(address, value);
    if (const std::optional<TPortRegister> reg = RegisterAt(address))
        for (const TSignal signal : DrivenOrder)
            if (const std::optional<bool> level = LineMap.LevelIn(SignalLines[signal], *reg, value))
                Set(signal, *level);
}

std::uint8_t TVcdPort::In(std::uint16_t address) {
    const std::uint8_t value = Inner.In(address);
    if (const std::optional<TPortRegister> reg = RegisterAt(address))
        if (const std::optional<bool> level = LineMap.LevelIn(TLine::DataIn, *reg, value))
            Set(DataIn, *level);
    return value;
}

} // namespace tolvik
