#include "icsp/Icsp.h"

namespace tolvik {

namespace {

// Offsets of the three registers from the port's base address.
constexpr std::uint16_t DataOffset = 0;
constexpr std::uint16_t ControlOffset = 2;

// Data register: D0 clock, D1 target enable, D3 programming voltage.
constexpr std::uint8_t DataStopped = 0x00;
constexpr std::uint8_t DataRunning = 0x02;  // enable only
constexpr std::uint8_t DataReleased = 0x03; // clock high, enable
constexpr std::uint8_t EnableBit = 0x02;
constexpr std::uint8_t VppBit = 0x08;

// Control register C0 carries the complement of the data-out level.
constexpr std::uint8_t ControlDataHigh = 0x00;
constexpr std::uint8_t ControlDataLow = 0x01;

} // namespace

void TIcsp::PortOut(std::uint16_t address, std::uint8_t value) {
    Port.Out(address, value);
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
        Clock.WaitMicroseconds(us);
}

void TIcsp::EnterProgramMode() {
    const std::uint16_t data = State.LptBase + DataOffset;
    const std::uint16_t control = State.LptBase + ControlOffset;
    // Clock and data stay low from here on while the target is stopped,
    // powered and then given Vpp: the chip's high-voltage entry, after
    // which its address counter is 0.
    Counter.AtEntry();
    LongDelay();
    PortOut(control, ControlDataLow);
    State.ShadowD1 = 0;
    State.ShadowD3 = 0;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
    LongDelay();
    State.ShadowD1 = EnableBit;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
    LongDelay();
    State.ShadowD3 = VppBit;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
    Pause(Timing.VppToClockUs);
    PortOut(control, ControlDataLow);
    Pause(Timing.VppToClockUs);
}

void TIcsp::ExitProgramMode() {
    const std::uint16_t data = State.LptBase + DataOffset;
    State.ShadowD1 = 0;
    State.ShadowD3 = VppBit;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
    LongDelay();
    State.ShadowD3 = 0;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
    LongDelay();
    State.ShadowD1 = EnableBit;
    PortOut(data, State.ShadowD1 | State.ShadowD3);
}

void TIcsp::ResetTarget() {
    const std::uint16_t data = State.LptBase + DataOffset;
    PortOut(data, DataStopped);
    LongDelay();
    PortOut(State.LptBase + ControlOffset, ControlDataHigh);
    LongDelay();
    PortOut(data, DataRunning);
}

std::array<TLineWrite, 2> ReleaseLinesWrites(std::uint16_t base) {
    return {{{static_cast<std::uint16_t>(base + ControlOffset), ControlDataHigh},
             {static_cast<std::uint16_t>(base + DataOffset), DataReleased}}};
}

void TIcsp::ReleaseLines() {
    for (const TLineWrite& write : ReleaseLinesWrites(State.LptBase))
        PortOut(write.Address, write.Value);
}

void TIcsp::ReleaseDataLine() {
    PortOut(State.LptBase + ControlOffset, ControlDataHigh);
}

void TIcsp::DriveDataLow() {
    PortOut(State.LptBase + ControlOffset, ControlDataLow);
}

} // namespace tolvik
