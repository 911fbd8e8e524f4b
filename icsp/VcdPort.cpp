#include "icsp/VcdPort.h"

namespace tolvik {
namespace {

constexpr std::array<const char*, TVcdPort::SignalCount> SignalNames{"clock", "data_out", "data_in",
                                                                     "vpp", "enable"};
constexpr std::array<char, TVcdPort::SignalCount> SignalCodes{'!', '"', '#', '$', '%'};

} // namespace

TVcdPort::TVcdPort(TPortBackend& inner, TClock& clock, std::uint16_t base, std::ostream& out)
    : Inner(inner), Clock_(clock), Base(base), Out_(out), StartNs(clock.NowNanoseconds()) {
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

void TVcdPort::Out(std::uint16_t address, std::uint8_t value) {
    Inner.Out(address, value);
    if (address == Base) {
        Set(Clock, (value & 0x01) != 0);
        Set(Enable, (value & 0x02) != 0);
        Set(Vpp, (value & 0x08) != 0);
    } else if (address == Base + 2) {
        // The port inverts Strobe: C0 = 1 puts the data line at 0.
        Set(DataOut, (value & 0x01) == 0);
    }
}

std::uint8_t TVcdPort::In(std::uint16_t address) {
    const std::uint8_t value = Inner.In(address);
    if (address == Base + 1)
        Set(DataIn, (value & 0x40) != 0);
    return value;
}

} // namespace tolvik
