// Every part of both families on the simulated chip: its facts against the
// host's parts table (two tables kept apart on purpose, so each checks the
// other), its protection ranges, and what the counter reaches above a small
// memory.
#include "LineDriver.h"
#include "icsp/Parts.h"
#include "sim/ChipMemory.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolvik::test {
namespace {

constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t BeginEraseProgramming = 0x08;

class PartsChip : public testing::TestWithParam<const TPart*> {
protected:
    const TPart& Part() const { return *GetParam(); }
    TSimChip Chip() const { return *SimChipNamed(Part().Name); }
};

TEST_P(PartsChip, ChipFactsAgreeWithThePartsTable) {
    const TPart& part = Part();
    const TChipMemory memory(Chip(), 0xFF); // every revision bit the chip has
    EXPECT_EQ(memory.ProgramWords(), part.ProgramWords);
    EXPECT_EQ(memory.EepromBytes(), part.EepromBytes);
    EXPECT_EQ(memory.DeviceId() & ~part.RevisionMask, part.DeviceIdBase);
    EXPECT_EQ(memory.DeviceId() & part.RevisionMask, part.RevisionMask);
    const auto identity = IdentifyDevice(memory.DeviceId());
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(identity->Part, &part);
    EXPECT_EQ(identity->Revision, part.RevisionMask);
    // A configuration word of zeros reads back with the missing bits at 1.
    TChipMemory blank(Chip(), 0);
    blank.Store(ChipMap::ConfigWordAddress, 0);
    EXPECT_EQ(blank.ConfigurationWord(),
              static_cast<std::uint16_t>(~part.ConfigImplemented & 0x3FFF));
    EXPECT_EQ(ParsePartName(ShortPartName(part)), &part);
}

// The 87X and 87XA documents say a configuration bit the part lacks reads
// 1; for the later families the simulator leaves that to a setting. With
// the setting at "reads 0", only those two families still read 1.
TEST_P(PartsChip, MissingConfigBitsReadOneWhereTheDocumentsSaySo) {
    const TPart& part = Part();
    const std::string_view family = part.Family->Name;
    const bool documented = family == "PIC16F87X" || family == "PIC16F87XA";
    TChipMemory memory(Chip(), 0, true, /*unimplementedReadOne=*/false);
    memory.Store(ChipMap::ConfigWordAddress, 0);
    EXPECT_EQ(memory.ConfigurationWord(),
              documented ? static_cast<std::uint16_t>(~part.ConfigImplemented & 0x3FFF) : 0);
}

// The chip protects from the word the table says onwards, and no other.
TEST_P(PartsChip, ProtectedRangeIsThePartsOwn) {
    const TPart& part = Part();
    // CP off, both 87X pairs at 00, 01 and 10, and single bits at 0: bit 13
    // (87XA, 87/88, 62xA), bit 6 and 7 (88x CP, CPD), bit 8 (CPD), bit 4 (one
    // of the 84A's CP bits). On an 87X the single bits leave the pairs unlike,
    // which no document defines: the host then assumes the widest, the chip
    // the wider pair.
    const bool pairs = part.CodeProtectLevels.size() > 1;
    for (const std::uint16_t config :
         {0x3FFF, 0x0FCF, 0x1FDF, 0x2FEF, 0x1FFF, 0x3FBF, 0x3F7F, 0x3EFF, 0x3FEF}) {
        if ((config == 0x1FFF || config == 0x3FEF) && pairs)
            continue;
        TChipMemory memory(Chip(), 0);
        memory.Store(ChipMap::ConfigWordAddress, config);
        const std::uint16_t read = memory.ConfigurationWord();
        const std::uint16_t first = part.FirstProtectedWord(read);
        for (std::uint16_t a = 0; a < part.ProgramWords; ++a)
            ASSERT_EQ(memory.ProgramProtected(a), a >= first)
                << part.Name << " config 0x" << std::hex << read << " at 0x" << a;
        EXPECT_EQ(memory.DataProtected(), part.ProtectsData(read));
    }
}

// Protected words read 0 over the lines and take no writes; the words below
// the range still program.
TEST_P(PartsChip, ProtectedWordsReadZeroAndRefuseWrites) {
    const TPart& part = Part();
    // The narrowest protection the part has: the last 256 words on an 8K or
    // 4K 87X, everything otherwise.
    const bool pairs = part.CodeProtectLevels.size() > 1;
    const auto config =
        static_cast<std::uint16_t>(pairs ? 0x2FEF : 0x3FFF & ~part.CodeProtectBits);
    const std::uint16_t first = part.FirstProtectedWord(config);
    TSimSettings settings;
    settings.Chip = Chip();
    TLineDriver chip(settings);
    chip.Target().SetProgramWord(0, 0x0123);
    chip.Target().SetProgramWord(static_cast<std::uint16_t>(part.ProgramWords - 1), 0x0456);
    chip.Target().SetConfigurationWord(config);
    chip.Enter();
    EXPECT_EQ(chip.Read(), first == 0 ? 0 : 0x0123);
    chip.Increment(part.ProgramWords - 1);
    EXPECT_EQ(chip.Read(), 0);
    chip.CommandWithData(LoadDataProgram, 0x0000);
    chip.Command(BeginEraseProgramming);
    chip.Ms(11);
    EXPECT_EQ(chip.Target().ProgramWord(static_cast<std::uint16_t>(part.ProgramWords - 1)), 0x0456);
}

INSTANTIATE_TEST_SUITE_P(EveryPart, PartsChip, testing::ValuesIn([] {
                             std::vector<const TPart*> parts;
                             for (const TPart& part : Parts())
                                 parts.push_back(&part);
                             return parts;
                         }()),
                         [](const auto& info) { return std::string(info.param->Name); });

// A 2K or 4K part's counter still runs to 0x1FFF: above the memory it
// reaches the same cells again (the data sheets' reading), or, with the
// setting off, nothing at all and a violation.
TEST(PartsChipAlias, AddressesAboveASmallMemory) {
    for (const TSimChip kind : {TSimChip::PIC16F873, TSimChip::PIC16F870, TSimChip::PIC16F873A}) {
        const TSimChipFacts& facts = SimChipFacts(kind);
        const auto alias = static_cast<std::uint16_t>(facts.ProgramWords + 5);
        for (const bool aliasing : {true, false}) {
            TSimSettings settings;
            settings.Chip = kind;
            settings.AliasAboveMemory = aliasing;
            TLineDriver chip(settings);
            chip.Target().SetProgramWord(5, 0x1555);
            chip.Enter();
            chip.Increment(alias);
            EXPECT_EQ(chip.Read(), aliasing ? 0x1555 : 0x3FFF) << facts.Name;
            chip.CommandWithData(LoadDataProgram, 0x0AAA);
            chip.Command(BeginEraseProgramming);
            chip.Ms(8);
            EXPECT_EQ(chip.Target().ProgramWord(5), aliasing ? 0x0AAA : 0x1555) << facts.Name;
            // Without aliasing the read and the write are each recorded.
            if (aliasing)
                EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
            else
                EXPECT_GE(chip.ViolationCount(), 2U) << chip.AllViolations();
        }
    }
}

// Data EEPROM takes its cell from the counter's low bits: 64 bytes on a 2K
// part, 128 on a 4K part.
TEST(PartsChipAlias, EepromCellFromTheCountersLowBits) {
    for (const TSimChip kind : {TSimChip::PIC16F872, TSimChip::PIC16F874A}) {
        const TSimChipFacts& facts = SimChipFacts(kind);
        TSimSettings settings;
        settings.Chip = kind;
        TLineDriver chip(settings);
        chip.Enter();
        chip.Increment(facts.EepromBytes + 3);
        chip.CommandWithData(LoadDataData, 0x5A);
        chip.Command(BeginEraseProgramming);
        chip.Ms(8);
        EXPECT_EQ(chip.Target().EepromByte(3), 0x5A) << facts.Name;
        EXPECT_EQ(chip.Read(0x05), 0x5A) << facts.Name;
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

} // namespace
} // namespace tolvik::test
