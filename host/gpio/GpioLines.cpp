#include "host/gpio/GpioLines.h"

#include <utility>

namespace tolvik {
namespace {

constexpr const char* Consumer = "tolvik";

// What each programming line is called in messages, by TLine.
constexpr std::array<const char*, LineCount> RoleNames{"clock", "data", "vpp", "vdd", "data-in"};

// The level each output rests at before anything is set: the target off.
constexpr std::array<bool, LineCount> RestingLevels{false, true, false, false, true};

} // namespace

std::unique_ptr<TGpioLines> TGpioLines::Open(const TGpioWiring& wiring, TClock& clock,
                                             std::string* error) {
    std::vector<TGpioRequest> requests;
    std::array<std::optional<std::size_t>, LineCount> index{};
    for (std::size_t i = 0; i < LineCount; ++i) {
        const auto line = static_cast<TLine>(i);
        const TGpioPin& pin = wiring.Of(line);
        if (!pin.Present())
            continue;
        TGpioDirection direction = TGpioDirection::Output;
        if (line == TLine::DataIn)
            direction = TGpioDirection::Input;
        else if (line == TLine::DataOut && wiring.SharedData())
            direction = TGpioDirection::OpenDrain;
        index[i] = requests.size();
        requests.push_back(
            {pin.Chip, pin.Line, pin.ActiveLow, direction, RestingLevels[i], RoleNames[i]});
    }
    if (wiring.SharedData())
        index[static_cast<std::size_t>(TLine::DataIn)] =
            index[static_cast<std::size_t>(TLine::DataOut)];
    for (const TGpioHeld& held : wiring.Held)
        requests.push_back(
            {held.Pin.Chip, held.Pin.Line, false, TGpioDirection::Output, held.High, "hold"});
    TGpioOpen open = OpenGpioLines(requests, Consumer);
    if (!open.Lines) {
        if (error != nullptr)
            *error = open.Error;
        return nullptr;
    }
    return std::unique_ptr<TGpioLines>(
        new TGpioLines(wiring, clock, std::move(open.Lines), index, RestingLevels));
}

TGpioLines::TGpioLines(const TGpioWiring& wiring, TClock& clock,
                       std::unique_ptr<TGpioLineSet> lines,
                       const std::array<std::optional<std::size_t>, LineCount>& index,
                       const std::array<bool, LineCount>& levels)
    : Wiring_(wiring), Lines(std::move(lines)), Index(index), Level(levels), Holds(clock),
      Emergency(*Lines) {}

void TGpioLines::SetLine(TLine line, bool high) {
    const auto i = static_cast<std::size_t>(line);
    if (!Index[i] || Level[i] == high)
        return;
    Level[i] = high;
    Lines->Set(*Index[i], high);
    // The line changed somewhere inside that call: where, only the kernel
    // knows (it may be held up before it writes the line, or the line may
    // sit on an expander behind a bus). The holds after it count from the
    // call's return, the latest the change can have come, so that no hold
    // is shorter on the line than asked for.
    Holds.ChangedAt(Holds.Clock().WaitMark());
}

void TGpioLines::Hold(std::uint32_t us) {
    Holds.Microseconds(us);
}

void TGpioLines::HoldNanoseconds(std::uint32_t ns) {
    Holds.Nanoseconds(ns);
}

void TGpioLines::Sample() {
    // A board without a data-in line reads as an input nothing drives: high.
    Samples.Add(!Switches(TLine::DataIn) || DataIn());
}

const TSamples& TGpioLines::Flush() {
    return Samples.HandOver();
}

void TGpioLines::Set(std::span<const TLineLevel> levels) {
    std::optional<bool> clock;
    for (const TLineLevel& level : levels) {
        if (level.Line == TLine::Clock)
            clock = level.High;
        else if (level.Line != TLine::DataIn)
            SetLine(level.Line, level.High);
    }
    if (clock)
        SetLine(TLine::Clock, *clock);
}

bool TGpioLines::DataIn() {
    return Lines->Get(*Index[static_cast<std::size_t>(TLine::DataIn)]);
}

void TGpioLines::Release() noexcept {
    Lines->Release();
}

} // namespace tolvik
