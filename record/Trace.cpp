#include "record/Trace.h"

#include <array>
#include <cstdio>

namespace tolvik {

namespace {

void WriteAccess(std::ostream& out, const char* kind, std::uint16_t address, std::uint8_t value) {
    std::array<char, 32> line{};
    const int n = std::snprintf(line.data(), line.size(), "%s 0x%04x 0x%02x\n", kind,
                                static_cast<unsigned>(address), static_cast<unsigned>(value));
    out.write(line.data(), n);
}

} // namespace

void TTracingPort::Out(std::uint16_t address, std::uint8_t value) {
    WriteAccess(Out_, "out", address, value);
    Inner.Out(address, value);
}

std::uint8_t TTracingPort::In(std::uint16_t address) {
    const std::uint8_t value = Inner.In(address);
    WriteAccess(Out_, "in", address, value);
    return value;
}

void TTracingClock::WaitMicroseconds(std::uint32_t us) {
    Out_ << "wait " << us << '\n';
    Inner.WaitMicroseconds(us);
}

std::int64_t TTracingClock::WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) {
    Out_ << "wait " << us << '\n';
    return Inner.WaitMicrosecondsFrom(mark, us);
}

std::int64_t TTracingClock::WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) {
    Out_ << "wait " << ns << " ns\n";
    return Inner.WaitNanosecondsFrom(mark, ns);
}

} // namespace tolvik
