#include "record/VcdLines.h"

#include <algorithm>

namespace tolvik {
namespace {

constexpr std::array<const char*, TVcdLines::SignalCount> SignalNames{"clock", "data_out",
                                                                      "data_in", "vpp", "enable"};
constexpr std::array<char, TVcdLines::SignalCount> SignalCodes{'!', '"', '#', '$', '%'};

TVcdLines::TSignal SignalOf(TLine line) {
    switch (line) {
    case TLine::Clock:
        return TVcdLines::Clock;
    case TLine::DataOut:
        return TVcdLines::DataOut;
    case TLine::Vpp:
        return TVcdLines::Vpp;
    case TLine::Vdd:
        return TVcdLines::Enable;
    case TLine::DataIn:
        break;
    }
    return TVcdLines::DataIn;
}

} // namespace

TVcdLines::TVcdLines(TProgrammingLines& inner, TClock& clock, std::ostream& out)
    : Inner(inner), Clock_(clock), Out_(out), StartNs(clock.NowNanoseconds()) {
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
}

std::int64_t TVcdLines::Stamp() {
    LineTime = std::max(LineTime, Clock_.NowNanoseconds() - StartNs);
    return LineTime;
}

void TVcdLines::Set(std::span<const TLineLevel> levels) {
    Inner.Set(levels);
    const std::int64_t stamp = Stamp();
    for (const TLineLevel& level : levels) {
        if (level.Line == TLine::DataIn || !Inner.Switches(level.Line))
            continue;
        const TChange change{stamp, SignalOf(level.Line), level.High, false};
        if (PendingSamples == 0)
            Emit(change);
        else
            Kept.push_back(change);
    }
}

void TVcdLines::Hold(std::uint32_t us) {
    Inner.Hold(us);
    LineTime += std::int64_t{us} * 1000;
}

void TVcdLines::HoldNanoseconds(std::uint32_t ns) {
    Inner.HoldNanoseconds(ns);
    LineTime += std::int64_t{ns};
}

void TVcdLines::Sample() {
    Inner.Sample();
    if (!Inner.Switches(TLine::DataIn))
        return;
    Kept.push_back({Stamp(), DataIn, false, true});
    ++PendingSamples;
}

const TSamples& TVcdLines::Flush() {
    const TSamples& samples = Inner.Flush();
    // The samples of this flush are the last ones taken; any before them
    // were taken before the recorder saw a flush and are lost to it.
    std::size_t next = samples.Size() >= PendingSamples ? samples.Size() - PendingSamples : 0;
    for (TChange& change : Kept)
        if (change.Sampled && next < samples.Size()) {
            change.High = samples[next++];
            change.Sampled = false;
        }
    EmitKept();
    return samples;
}

void TVcdLines::EmitKept() {
    // A sample still without its level (never flushed) shows nothing.
    for (const TChange& change : Kept)
        if (!change.Sampled)
            Emit(change);
    Kept.clear();
    PendingSamples = 0;
}

void TVcdLines::Emit(const TChange& change) {
    const char value = change.High ? '1' : '0';
    if (Levels[change.Signal] == value)
        return;
    Levels[change.Signal] = value;
    // A VCD's times never go back.
    const std::int64_t stamp = std::max(change.Stamp, LastStamp);
    if (stamp != LastStamp) {
        Out_ << '#' << stamp << '\n';
        LastStamp = stamp;
    }
    Out_ << value << SignalCodes[change.Signal] << '\n';
}

void TVcdLines::Finish() {
    EmitKept();
    const std::int64_t stamp = std::max(Clock_.NowNanoseconds() - StartNs, LineTime);
    if (stamp > LastStamp) {
        Out_ << '#' << stamp << '\n';
        LastStamp = stamp;
    }
    Out_.flush();
}

} // namespace tolvik
