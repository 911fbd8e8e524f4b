#include "icsp/Icsp.h"

namespace tolvik {

namespace {

constexpr std::uint16_t DataOffset = 0;
constexpr std::uint16_t StatusOffset = 1;
constexpr std::uint16_t ControlOffset = 2;

// Programming mode (enable and Vpp) with the clock high, then low.
constexpr std::uint8_t ClockHigh = 0x0B;
constexpr std::uint8_t ClockLow = 0x0A;

// Status bit 6 (Ack, pin 10) carries the target's data line.
constexpr std::uint8_t DataInBit = 0x40;

constexpr int CommandBits = 6;
constexpr int FrameBits = 16;
constexpr int WordBits = 14;
// Start bit 0 in frame bit 0, data bits 0..13 in frame bits 1..14, stop bit 0.
constexpr std::uint16_t FrameMask = 0x7FFE;

} // namespace

void TIcsp::SendBit(int bit) {
    ShortDelay();
    // C0 holds the complement of the level the target sees.
    PortOut(State.LptBase + ControlOffset, static_cast<std::uint8_t>(~bit & 1));
    ShortDelay();
    PortOut(State.LptBase + DataOffset, ClockHigh);
    ShortDelay();
    PortOut(State.LptBase + DataOffset, ClockLow);
}

void TIcsp::IcspSend(std::uint8_t command, std::uint16_t data, int mode) {
    for (int i = 0; i < CommandBits; ++i)
        SendBit((command >> i) & 1);
    if (mode == IcspFrame::WithData) {
        Pause(Timing.AfterFrameUs);
        Pause(Timing.CommandToDataUs);
        const auto frame = static_cast<std::uint16_t>((data << 1) & FrameMask);
        for (int i = 0; i < FrameBits; ++i)
            SendBit((frame >> i) & 1);
    }
    Pause(Timing.AfterFrameUs);
}

std::uint16_t TIcsp::IcspReadWord() {
    const std::uint16_t data = State.LptBase + DataOffset;
    ReleaseDataLine();
    ShortDelay();
    // Start slot: the target does not drive it.
    PortOut(data, ClockHigh);
    ShortDelay();
    PortOut(data, ClockLow);
    ShortDelay();
    std::uint16_t w = 0;
    for (int i = 0; i < WordBits; ++i) {
        ShortDelay();
        w = static_cast<std::uint16_t>(w >> 1);
        PortOut(data, ClockHigh);
        ShortDelay();
        PortOut(data, ClockLow);
        ShortDelay();
        const std::uint8_t s = PortIn(State.LptBase + StatusOffset);
        ShortDelay();
        if ((s & DataInBit) != 0)
            w = static_cast<std::uint16_t>(w | 0x8000);
    }
    // Stop slot, likewise not driven.
    PortOut(data, ClockHigh);
    ShortDelay();
    PortOut(data, ClockLow);
    // The first sample sits in bit 2 and the fourteenth in bit 15.
    return static_cast<std::uint16_t>(w >> 2);
}

} // namespace tolvik
