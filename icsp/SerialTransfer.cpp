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
    PauseNs(Timing.DataSetupNs);
    Drive(ClockRises);
    PauseNs(Timing.ClockHighNs);
    Drive(ClockFalls);
}

// The chip latches a bit on the clock's falling edge and wants it 100 ns
// before and after that edge: set as the clock rises, the bit has the whole
// high time as its setup, and the bit before it keeps its hold through the
// low half-bit, which only a change of the data needs. A frame's first bit
// keeps it too: with the wait after the frame before, it is the gap between
// frames. On a parallel port a bit whose data stays is two writes (the
// clock's register up and down), and three where the data changes.
void TIcsp::SendBitWithClockRise(bool high, bool firstOfFrame) {
    const bool changes = Known[static_cast<std::size_t>(TLine::DataOut)] != (high ? 1 : 0);
    if (firstOfFrame || changes)
        ShortDelay();
    // The data line only where it changes: no write that changes no line.
    if (changes)
        Drive(std::array<TLineLevel, 4>{
            {{TLine::DataOut, high}, ClockRises[0], ClockRises[1], ClockRises[2]}});
    else
        Drive(ClockRises);
    PauseNs(Timing.ClockHighNs);
    Drive(ClockFalls);
}

void TIcsp::IcspSend(std::uint8_t command, std::uint16_t data, int mode) {
    const auto send = [this](unsigned bits, int count) {
        for (int i = 0; i < count; ++i) {
            if (Timing.DataWithClockRise)
                SendBitWithClockRise(((bits >> i) & 1U) != 0, i == 0);
            else
                SendBit(static_cast<int>((bits >> i) & 1U));
        }
    };
    send(command, CommandBits);
    if (mode == IcspFrame::WithData) {
        PauseNs(Timing.AfterFrameNs);
        PauseNs(Timing.CommandToDataNs);
        send(static_cast<unsigned>((data << 1) & FrameMask), FrameBits);
    }
    PauseNs(Timing.AfterFrameNs);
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
    PauseNs(Timing.ClockHighNs);
    Drive(ClockFalls);
    PauseNs(Timing.ReadAfterSampleNs);
    for (int i = 0; i < WordBits; ++i) {
        PauseNs(Timing.ReadBitLeadNs);
        Drive(ClockRises);
        PauseNs(Timing.ClockHighNs);
        Drive(ClockFalls);
        PauseNs(Timing.ReadSampleNs);
        Lines_.Sample();
        PauseNs(Timing.ReadAfterSampleNs);
    }
    // Stop slot, likewise not driven.
    Drive(ClockRises);
    PauseNs(Timing.ClockHighNs);
    Drive(ClockFalls);
    PauseNs(Timing.AfterReadNs);
}

std::uint16_t TIcsp::WordFromSamples(const TSamples& samples, std::size_t first) {
    std::uint16_t w = 0;
    for (int i = 0; i < WordBits; ++i)
        if (samples[first + static_cast<std::size_t>(i)])
            w = static_cast<std::uint16_t>(w | (1U << i));
    return w;
}

} // namespace tolvik
