// Every GPIO preset drives, through the real host code and the stand-in
// libgpiod, a simulated chip wired from the board's published circuit (the
// stand-in's own table), never from the preset.
#include "GpioRig.h"

#include "hex/ChipImage.h"
#include "host/gpio/GpioBoards.h"
#include "icsp/ChipReader.h"
#include "job/WholeChipJob.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace tolvik {
// A preset by its name in test output.
void PrintTo(const TGpioBoard& board, std::ostream* out) {
    *out << board.Name;
}
} // namespace tolvik

namespace tolvik::test {
namespace {

std::string FileText(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct TExample {
    const char* Part;
    const char* Hex;
};
constexpr TExample Examples[] = {{"PIC16F877", TOLVIK_EEPROM877_HEX},
                                 {"PIC16F877A", TOLVIK_EEPROM877A_HEX}};

class GpioPresetOnItsCircuit : public ::testing::TestWithParam<TGpioBoard> {};

TEST_P(GpioPresetOnItsCircuit, ProgramsVerifiesAndReadsBackTheEepromExample) {
    const TGpioBoard& preset = GetParam();
    for (const TExample& example : Examples) {
        SCOPED_TRACE(example.Part);
        const TChipImageText file = ParseChipImage(FileText(example.Hex), 0xFFFF, WidestParts());
        ASSERT_EQ(file.Error, TIntelHexError::None) << file.Detail;
        ASSERT_FALSE(file.Image.Eeprom.empty());
        const TPart& part = PartNamed(example.Part);
        TGpioRig rig(preset.Name, preset.Wiring, part);
        ASSERT_TRUE(rig.Icsp) << rig.Error;
        // The lines' levels before the host held them, and its taking them
        // to rest, are the circuit's power-up, not programming.
        rig.Chip->ClearViolations();

        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(file.Image, {});
        ASSERT_EQ(result.Outcome, TJobOutcome::Completed)
            << "device ID 0x" << std::hex << result.Device.DeviceId;
        const TWordImage read = TChipReader(*rig.Icsp, {}).Read(TReadPlan::Everything(part));
        rig.Icsp->ResetTarget();

        for (const auto& [address, word] : file.Image.Words) {
            const auto at = read.find(address);
            ASSERT_NE(at, read.end()) << std::hex << address;
            EXPECT_EQ(at->second, word) << "read at 0x" << std::hex << address;
        }
        for (const auto& [cell, byte] : file.Image.Eeprom) {
            const auto at = read.find(static_cast<std::uint16_t>(EepromWordBase + cell));
            ASSERT_NE(at, read.end()) << "EEPROM " << cell;
            EXPECT_EQ(at->second, byte) << "read EEPROM " << cell;
            EXPECT_EQ(rig.Chip->EepromByte(cell), byte) << "EEPROM " << cell;
        }
        EXPECT_TRUE(rig.Chip->Violations().empty()) << rig.Chip->Violations().front().Reason;
        EXPECT_FALSE(rig.Chip->InProgrammingMode());

        rig.Lines->Release();
        std::vector<TGpioPin> pins;
        for (const TGpioPin& pin : preset.Wiring.Lines)
            if (pin.Present())
                pins.push_back(pin);
        for (const TGpioHeld& held : preset.Wiring.Held)
            pins.push_back(held.Pin);
        for (const TGpioPin& pin : pins) {
            const gpiod_standin::TLineState line =
                gpiod_standin::LineState(pin.Chip, std::stoul(pin.Line));
            EXPECT_FALSE(line.Requested) << pin.Line;
            EXPECT_FALSE(line.Output) << pin.Line;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, GpioPresetOnItsCircuit,
                         ::testing::ValuesIn(GpioBoardPresets().begin(), GpioBoardPresets().end()),
                         [](const ::testing::TestParamInfo<TGpioBoard>& info) {
                             std::string name;
                             for (const char* c = info.param.Name; *c != '\0'; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

// A board that shares the data line: the host lets it go for a 1, so the
// chip can answer on it, and never drives it high against the chip. A
// host that drove it high would read back only ones.
TEST(GpioSharedData, ReadsTheChipThroughTheLineItLetsGo) {
    const TGpioBoard* preset = FindGpioBoardPreset("gpio2pic");
    ASSERT_NE(preset, nullptr);
    ASSERT_TRUE(preset->Wiring.SharedData());
    TGpioRig rig("gpio2pic", preset->Wiring, PartNamed("PIC16F877A"));
    ASSERT_TRUE(rig.Icsp) << rig.Error;
    rig.Chip->SetProgramWord(0, 0x1234);
    rig.Icsp->EnterProgramMode();
    EXPECT_EQ(rig.Icsp->ReadProgramWord(), 0x1234);
    EXPECT_EQ(rig.Icsp->ReadDeviceId() & 0x3FE0, 0x0E20); // the 877A's ID, revision masked
}

} // namespace
} // namespace tolvik::test
