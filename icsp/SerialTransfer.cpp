#include "icsp/Icsp.h"

namespace tolvik {

namespace {

// Every clock edge also sets the target enable and Vpp, as one step:
// programming mode with the clock high, then low.
constexpr std::array<TLineLevel, 3> ClockRises{
    {{TLine::Clock, true}, {TLine::Vdd, true}, {TLine::Vpp, true}}};
constexpr std::array<TLineLevel, 3> ClockFalls{
    {{TLine::Clock, false}, {TLine::Vdd, true}, {TLine::Vpp, true}}};

constexpr int CommandBits = 6;
constexpr int FrameBits = 16;
constexpr int WordBits = 14;
// Start bit 0 in frame bit 0, data bits 0..13 in frame bits 1..14, stop bit 0.
constexpr std::uint16_t FrameMask = 0x7FFE;

} // namespace

void TIcsp::SendBit(int bit) {
    ShortDelay();
    Drive({{TLine::DataOut, (bit & 1) != 0}});
    Pause(Timing.DataSetupUs);
    Drive(ClockRises);
    Pause(Timing.ClockHighUs);
    Drive(ClockFalls);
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
    QueueReadWord();
    const TSamples& samples = Lines_.Flush();
    return WordFromSamples(samples, samples.Size() - SamplesPerWord);
}

void TIcsp::QueueReadWord() {
    ReleaseDataLine();
    ShortDelay();
    // Start slot: the target does not drive it.
    Drive(ClockRises);
    Pause(Timing.ClockHighUs);
    Drive(ClockFalls);
    Pause(Timing.ReadAfterSampleUs);
    for (int i = 0; i < WordBits; ++i) {
        Pause(Timing.ReadBitLeadUs);
        Drive(ClockRises);
        Pause(Timing.ClockHighUs);
        Drive(ClockFalls);
        Pause(Timing.ReadSampleUs);
        Lines_.Sample();
        Pause(Timing.ReadAfterSampleUs);
    }
    // Stop slot, likewise not driven.
    Drive(ClockRises);
    Pause(Timing.ClockHighUs);
    Drive(ClockFalls);
    Pause(Timing.AfterReadUs);
}

std::uint16_t TIcsp::WordFromSamples(const TSamples& samples, std::size_t first) {
    std::uint16_t w = 0;
    for (int i = 0; i < WordBits; ++i)
        if (samples[first + static_cast<std::size_t>(i)])
            w = static_cast<std::uint16_t>(w | (1U << i));
    return w;
}

} // namespace tolvik
