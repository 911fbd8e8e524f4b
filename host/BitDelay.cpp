/*
 * Settles the bit delay of a fast run and reads one from text. FastBitDelay takes a given value
 * first, then asks BoardBitDelay when there is a board, then falls back to the data-pin delay. The
 * parser and BitDelayRule use the same two limits, so the message agrees with the check.
 */
#include "host/BitDelay.h"

#include <charconv>

namespace tolvik {
namespace {

// The first control pin that carries the line, or 0.
std::uint8_t ControlPinOf(const TPinWire& wire) {
    if (IsControlPin(wire.Pin))
        return wire.Pin;
    return IsControlPin(wire.Pin2) ? wire.Pin2 : 0;
}

} // namespace

TBitDelay BoardBitDelay(const TWiring& wiring) {
    if (wiring.BitDelayUs != 0)
        return {wiring.BitDelayUs, "the board's own"};
    // Only the serial lines count: Vpp and Vdd switch with waits of
    // milliseconds, and data in is driven by the chip.
    static constexpr std::pair<TLine, const char*> Serial[] = {
        {TLine::Clock, "clock"},
        {TLine::DataOut, "data out"},
    };
    // Clock comes first, so a board with both lines on control pins is reported by its clock. With
    // clock on 3 and data on 14+17, the clock gives 0 and data out gives 14.
    for (const auto& [line, name] : Serial)
        if (const std::uint8_t pin = ControlPinOf(wiring.Of(line)); pin != 0)
            return {ControlPinBitDelayUs, "the board's: " + std::string(name) +
                                              " on control pin " + std::to_string(pin) +
                                              ", whose rising edge is slow"};
    return {DataPinsBitDelayUs, "the board's: clock and data out on data pins"};
}

TBitDelay FastBitDelay(std::optional<std::uint32_t> given, const TWiring* board) {
    if (given)
        return {*given, {}};
    if (board != nullptr)
        return BoardBitDelay(*board);
    return {DataPinsBitDelayUs, "the host's: its lines are push-pull"};
}

std::uint32_t ParseBitDelay(std::string_view text) {
    std::uint32_t us = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, us);
    // from_chars stops at the first character that is no digit, so "10us" leaves ptr short of end.
    if (text.empty() || ec != std::errc() || ptr != end || us < MinBitDelayUs ||
        us > MaxBitDelayUs)
        return 0;
    return us;
}

std::string BitDelayRule() {
    return "takes a whole number of microseconds from " + std::to_string(MinBitDelayUs) +
           " to " + std::to_string(MaxBitDelayUs);
}

} // namespace tolvik
