// gpasm output for both variants, programmed into the simulated chip.
#include "HexHarness.h"
#include "hex/IntelHex.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

struct TExample {
    const char* Path;
    const TPart* Variant;
    TSimChip Chip;
};

void PrintTo(const TExample& example, std::ostream* out) {
    *out << example.Path;
}

class RealFilesTest : public ::testing::TestWithParam<TExample> {};

TEST_P(RealFilesTest, ChipHoldsExactlyTheFilesWords) {
    const TExample& example = GetParam();
    const std::string text = ReadFile(example.Path);
    ASSERT_FALSE(text.empty()) << example.Path;
    const THexImage image = ReadImage(text);
    ASSERT_FALSE(image.Program.empty());
    ASSERT_TRUE(image.Config.has_value());

    TBenchOptions options;
    options.Variant = example.Variant;
    options.Sim.Chip = example.Chip;
    THexBench bench(options);
    bench.FrontEnd.NextFile = example.Path;
    ASSERT_TRUE(bench.Programmer->LoadHexFile());
    // Every program word, the configuration word and the extended-address record.
    EXPECT_EQ(bench.State->WordTotal, static_cast<std::int32_t>(image.Program.size()) + 2);

    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.FrontEnd.Messages.back().second, CompletionText(bench.State->WordTotal));
    EXPECT_EQ(bench.State->WordsWritten, image.Program.size());
    for (std::uint16_t a = 0; a < 0x2000; ++a) {
        const auto it = image.Program.find(a);
        ASSERT_EQ(bench.Chip->ProgramWord(a), it == image.Program.end() ? 0x3FFF : it->second)
            << "word " << a;
    }
    EXPECT_EQ(bench.Chip->ConfigurationWord(), *image.Config);
    EXPECT_TRUE(bench.Chip->Violations().empty());
    EXPECT_FALSE(bench.Chip->InProgrammingMode());
    EXPECT_EQ(bench.FrontEnd.PendingEventPasses, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, RealFilesTest,
    ::testing::Values(
        TExample{TOLVIK_BLINK877_HEX, &PartNamed("PIC16F877"), TSimChip::PIC16F877},
        TExample{TOLVIK_BLINK877A_HEX, &PartNamed("PIC16F877A"), TSimChip::PIC16F877A},
        TExample{TOLVIK_EEPROM877_HEX, &PartNamed("PIC16F877"), TSimChip::PIC16F877},
        TExample{TOLVIK_EEPROM877A_HEX, &PartNamed("PIC16F877A"), TSimChip::PIC16F877A}),
    [](const ::testing::TestParamInfo<TExample>& info) {
        const std::string path = info.param.Path;
        return path.substr(path.rfind('/') + 1, path.rfind('.') - path.rfind('/') - 1);
    });

// gpasm's layout, which the programmer's other regions rely on: the IDs at
// word 0x2000 (byte 0x4000) from __idlocs, one nibble each, and data EEPROM
// at word 0x2100 (byte 0x4200) from de, one byte in the low half of a word.
TEST(RealFiles, GpasmPutsIdsAndDataEepromWhereTheChipsExpectThem) {
    struct TCase {
        const char* Path;
        std::uint16_t Ids[4];
    };
    const std::uint16_t pattern[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80,
                                     0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x00};
    for (const TCase& c : {TCase{TOLVIK_EEPROM877_HEX, {0x0, 0x8, 0x7, 0x7}},
                           TCase{TOLVIK_EEPROM877A_HEX, {0x8, 0x7, 0x7, 0xA}}}) {
        const TIntelHexText file = ParseIntelHex(ReadFile(c.Path));
        ASSERT_EQ(file.Error, TIntelHexError::None) << c.Path << ": " << file.Detail;
        std::map<std::uint32_t, std::uint16_t> ids;
        std::map<std::uint32_t, std::uint16_t> eeprom;
        for (const auto& [address, word] : HexWords(file.Bytes, 0x3FFF)) {
            if (address >= 0x2000 && address < 0x2100 && address != 0x2007)
                ids[address] = word;
            else if (address >= 0x2100)
                eeprom[address] = word;
        }
        EXPECT_EQ(
            ids,
            (std::map<std::uint32_t, std::uint16_t>{
                {0x2000, c.Ids[0]}, {0x2001, c.Ids[1]}, {0x2002, c.Ids[2]}, {0x2003, c.Ids[3]}}))
            << c.Path;
        ASSERT_EQ(eeprom.size(), std::size(pattern)) << c.Path;
        for (std::uint32_t i = 0; i < std::size(pattern); ++i)
            EXPECT_EQ(eeprom[0x2100 + i], pattern[i]) << c.Path << " EEPROM byte " << i;
    }
}

} // namespace
} // namespace tolvik::test
