#include "host/ftdi/FtdiBridge.h"

#include <vector>

namespace tolvik {

namespace {
constexpr std::array<TLine, 4> OutputLines{TLine::Clock, TLine::DataOut, TLine::Vpp, TLine::Vdd};
} // namespace

void TFtdiPortBridge::Out(std::uint16_t address, std::uint8_t value) {
    if (address < Base || address >= Base + PortRegisterCount)
        return;
    const auto reg = static_cast<TPortRegister>(address - Base);
    Registers[address - Base] = value;
    std::array<TLineLevel, OutputLines.size()> levels{};
    std::size_t count = 0;
    for (const TLine line : OutputLines)
        if (const std::optional<bool> level = Map.LevelIn(line, reg, value))
            levels[count++] = {line, *level};
    Lines.Set(std::span(levels).first(count));
}

std::uint8_t TFtdiPortBridge::In(std::uint16_t address) {
    if (address < Base || address >= Base + PortRegisterCount)
        return 0xFF;
    const auto reg = static_cast<TPortRegister>(address - Base);
    if (Map.RegisterOf(TLine::DataIn) != reg)
        return Registers[address - Base];
    const bool level = Lines.DataIn();
    // The register value whose data-in bit reads as that level.
    for (const std::uint8_t candidate : {std::uint8_t{0x00}, std::uint8_t{0xFF}})
        if (Map.LevelIn(TLine::DataIn, reg, candidate) == level)
            return candidate;
    return 0xFF;
}

} // namespace tolvik
