// Every board preset drives a simulated chip wired from the board's
// schematic, never from the preset itself: a preset and a chip that shared
// a mistake would meet, a preset and its schematic do not.
#include "host/Boards.h"
#include "icsp/ChipReader.h"
#include "job/WholeChipJob.h"
#include "tests/reliability/RunRig.h"
#include "tests/support/BoardSchematics.h"

#include <gtest/gtest.h>

namespace tolvik::reliability {
namespace {

// Program memory across a block edge and far up, the IDs, data EEPROM and a
// configuration word that protects nothing.
TChipImage RoundTripImage() {
    TChipImage image;
    for (std::uint16_t a = 0; a < 12; ++a)
        image.Words[a] = static_cast<std::uint16_t>(0x2800 + a * 0x111);
    image.Words[0x07FF] = 0x0A5A;
    for (std::uint16_t id = 0; id < 4; ++id)
        image.Words[static_cast<std::uint16_t>(0x2000 + id)] = static_cast<std::uint16_t>(id + 1);
    image.Words[0x2007] = 0x3F3A;
    image.Eeprom[0] = 0x5A;
    image.Eeprom[1] = 0x00;
    image.Eeprom[0x3F] = 0xC3;
    return image;
}

class PresetOnItsSchematic : public ::testing::TestWithParam<test::TSchematicRow> {};

TEST_P(PresetOnItsSchematic, ProgramsVerifiesAndReadsBack) {
    const test::TSchematicRow& row = GetParam();
    const TBoard* preset = FindBoardPreset(row.Preset);
    ASSERT_NE(preset, nullptr);
    const TChipImage image = RoundTripImage();
    for (const char* name : {"PIC16F877", "PIC16F877A"}) {
        SCOPED_TRACE(name);
        const TPart& part = PartNamed(name);
        TRigOptions options;
        options.Variant = &part;
        options.Sim.Wiring = test::SchematicWiring(row);
        options.Timing = FastTimingProfile();
        options.Board = preset->Wiring;
        TRunRig rig(options);
        // What the lines did before the start-up state was written is the
        // power-up registers', not the board's.
        rig.Chip->ClearViolations();

        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(image, {});
        ASSERT_EQ(result.Outcome, TJobOutcome::Completed)
            << "device ID 0x" << std::hex << result.Device.DeviceId;
        EXPECT_EQ(result.Part, &part);

        const TWordImage read = TChipReader(*rig.Icsp, {}).Read(TReadPlan::Everything(part));
        for (const auto& [address, word] : image.Words) {
            const auto at = read.find(address);
            ASSERT_NE(at, read.end()) << std::hex << address;
            EXPECT_EQ(at->second, word) << "read at 0x" << std::hex << address;
        }
        for (const auto& [cell, byte] : image.Eeprom) {
            EXPECT_EQ(rig.Chip->EepromByte(cell), byte) << "EEPROM " << cell;
            const auto at = read.find(static_cast<std::uint16_t>(EepromWordBase + cell));
            ASSERT_NE(at, read.end()) << "EEPROM " << cell;
            EXPECT_EQ(at->second, byte) << "read EEPROM " << cell;
        }
        EXPECT_EQ(rig.Chip->ProgramWord(0x07FF), 0x0A5A);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2007), 0x3F3A);
        EXPECT_TRUE(rig.Chip->Violations().empty()) << rig.Chip->Violations().front().Reason;
        EXPECT_FALSE(rig.Chip->InProgrammingMode());
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, PresetOnItsSchematic, ::testing::ValuesIn(test::BoardSchematics),
                         [](const ::testing::TestParamInfo<test::TSchematicRow>& info) {
                             std::string name;
                             for (const char* c = info.param.Preset; *c != '\0'; ++c)
                                 name += *c == '-' ? '_' : *c;
                             return name;
                         });

} // namespace
} // namespace tolvik::reliability
