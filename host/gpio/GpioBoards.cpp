#include "host/gpio/GpioBoards.h"

#include "host/BoardFiles.h"

#include <algorithm>
#include <vector>

namespace tolvik {
namespace {

// The Raspberry Pi's header lines are offsets of gpiochip0 (its BCM
// numbers) on every model whose kernel numbers that chip first.
TGpioPin PiLine(const char* offset, bool activeLow = false) {
    return {"gpiochip0", offset, activeLow};
}

std::vector<TGpioBoard> MakePresets() {
    std::vector<TGpioBoard> presets;
    // gpio2pic's level shifter for a 5 V PIC16F87x: 2N7000 inverters with
    // 10k pull-ups to 5 V on clock, PGM and MCLR, and a two-way 2N7000
    // shifter, pulled up on both sides, on data. MCLR rises to Vdd with PGM
    // held high: the low-voltage entry, so the chip's LVP bit must be on (as
    // it leaves the factory). The target keeps its own supply.
    TGpioWiring gpio2pic;
    gpio2pic.Of(TLine::Vpp) = PiLine("6", true);
    gpio2pic.Of(TLine::Clock) = PiLine("17", true);
    gpio2pic.Of(TLine::DataOut) = PiLine("27");
    gpio2pic.Held.push_back({PiLine("5"), false});
    presets.push_back({"gpio2pic",
                       "Raspberry Pi, gpio2pic's level shifter: clock GPIO17, data GPIO27 both "
                       "ways, MCLR GPIO6, PGM GPIO5, low-voltage entry "
                       "(github.com/DJAndries/gpio2pic, docs/levelshift)",
                       gpio2pic});
    return presets;
}

} // namespace

std::span<const TGpioBoard> GpioBoardPresets() {
    static const std::vector<TGpioBoard> presets = MakePresets();
    return presets;
}

const TGpioBoard* FindGpioBoardPreset(std::string_view name) {
    const auto presets = GpioBoardPresets();
    const auto it = std::ranges::find(presets, name, &TGpioBoard::Name);
    return it == presets.end() ? nullptr : &*it;
}

} // namespace tolvik

namespace tolvik {

TGpioBoardLookup LookUpGpioBoard(const std::string& nameOrPath) {
    if (nameOrPath.find('/') == std::string::npos) {
        if (const TGpioBoard* preset = FindGpioBoardPreset(nameOrPath))
            return {TGpioBoardChoice{preset->Name, preset->Note, preset->Wiring}, {}};
    }
    const TBoardFileText file = ReadBoardFile(nameOrPath, "GPIO board");
    if (!file.Error.empty())
        return {std::nullopt, file.Error};
    TGpioWiringRead read = ParseGpioWiringFile(file.Text, file.Path);
    if (!read.Wiring)
        return {std::nullopt, read.Error};
    return {TGpioBoardChoice{nameOrPath, "from " + file.Path, std::move(*read.Wiring)}, {}};
}

} // namespace tolvik
