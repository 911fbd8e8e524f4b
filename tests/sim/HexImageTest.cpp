/*
 * Checks how the simulated chip turns Intel HEX text into memory contents and back. Each test
 * builds a fresh chip, then compares its words after loading, the dumped text or the reported
 * error. A byte address in the text is twice the word address, low byte first, so 0x400E holds the
 * configuration word at 0x2007. Words that no record covers read as blank, 0x3FFF, and a dump
 * leaves blank words out.
 */
#include "LineDriver.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

// gpasm's own output (inhx32) for a PIC16F877 source with code, IDs, a
// configuration word and data EEPROM.
const char* GpasmHex = ":020000040000FA\n"
                       ":0400000004280000D0\n"
                       ":080008001230A00001300230AB\n"
                       ":0C001000033004300530063007300830A3\n"
                       ":020200000034C8\n"
                       ":084000000100020003000400AE\n"
                       ":02400E00723FFF\n"
                       ":0642000011002200330052\n"
                       ":00000001FF\n";

TEST(HexImage, LoadsGpasmOutputAndDumpsItByteForByte) {
    TLineDriver chip;
    std::string error;
    ASSERT_TRUE(chip.Target().LoadHex(GpasmHex, &error)) << error;
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x2804);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x0000);
    // No record covers byte addresses 4 to 7, so word 2 keeps the blank value.
    EXPECT_EQ(chip.Target().ProgramWord(2), 0x3FFF);
    EXPECT_EQ(chip.Target().ProgramWord(0x100), 0x3400);
    EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2003), 0x0004);
    EXPECT_EQ(chip.Target().ConfigurationWord(), 0x3F72);
    // EEPROM cells take two text bytes each from byte address 0x4200: 11 00 22 00 33 00 fills
    // cells 0 to 2, and cell 3 stays at 0xFF.
    EXPECT_EQ(chip.Target().EepromByte(2), 0x33);
    EXPECT_EQ(chip.Target().EepromByte(3), 0xFF);
    EXPECT_EQ(chip.Target().DumpHex(), GpasmHex);
}

TEST(HexImage, BlankChipDumpsOnlyTheFrameRecords) {
    TLineDriver chip;
    EXPECT_EQ(chip.Target().DumpHex(), ":020000040000FA\n:00000001FF\n");
}

TEST(HexImage, DumpBreaksRecordsAtGapsAndSixteenByteLines) {
    TLineDriver chip;
    // Words 6 to 10 occupy bytes 0x0C to 0x15. The record breaks at 0x10 because lines end on
    // 16-byte address boundaries, not after 16 bytes of data.
    for (std::uint16_t a = 6; a < 11; ++a)
        chip.Target().SetProgramWord(a, a);
    chip.Target().SetProgramWord(12, 0x3FFF); // blank: left out
    chip.Target().SetProgramWord(13, 0x0000);
    EXPECT_EQ(chip.Target().DumpHex(), ":020000040000FA\n" + HexLine(0x000C, 0, {6, 0, 7, 0}) +
                                           HexLine(0x0010, 0, {8, 0, 9, 0, 10, 0}) +
                                           HexLine(0x001A, 0, {0, 0}) + HexEnd);
}

TEST(HexImage, LoadReplacesTheWholeContent) {
    TLineDriver chip;
    chip.Target().SetProgramWord(5, 0x0005);
    ASSERT_TRUE(chip.Target().LoadHex(HexLine(0, 0, {0x01}) + HexEnd));
    EXPECT_EQ(chip.Target().ProgramWord(5), 0x3FFF);
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x3F01); // the missing high byte stays blank
}

TEST(HexImage, MalformedTextIsRefusedAndLeavesTheChipAlone) {
    struct Case {
        std::string text;
        const char* error;
    };
    // In the last case the type 4 record sets the upper half of the address to 1, so the following
    // address 0 means 0x10000.
    const Case cases[] = {
        {":0400000004280000D1\n" + std::string(HexEnd),
         "line 1: checksum mismatch: 0xD1 in the file, 0xD0 computed"},
        {"04280000D0\n" + std::string(HexEnd), "line 1: a record must start with ':'"},
        {HexLine(0, 0, {1, 2}) + ":02000000zz00FE\n" + HexEnd, "line 2: not a hexadecimal digit"},
        {":0400000004280000\n", "line 1: the byte count does not match the record"},
        {HexLine(0, 0, {1, 2}), "no end-of-file record"},
        {HexLine(0, 6, {1, 2}) + HexEnd, "line 1: unknown record type"},
        {HexLine(0x5000, 0, {1, 2}) + HexEnd, "byte address 0x5000 is outside the chip"},
        {HexLine(0, 4, {0, 1}) + HexLine(0, 0, {1, 2}) + HexEnd,
         "byte address 0x10000 is outside the chip"},
    };
    for (const Case& c : cases) {
        TLineDriver chip;
        // A marker in a word that several cases try to load. Storing records while still parsing
        // would leave 0x0201 here when a later line fails.
        chip.Target().SetProgramWord(0, 0x0123);
        std::string error;
        EXPECT_FALSE(chip.Target().LoadHex(c.text, &error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
        EXPECT_EQ(chip.Target().ProgramWord(0), 0x0123);
    }
}

TEST(HexImage, PreloadAndProtectionSettings) {
    const std::string path = testing::TempDir() + "tolvik_sim_preload.hex";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(GpasmHex, f);
        std::fclose(f);
    }
    TSimSettings s;
    s.PreloadHexFile = path;
    s.CodeProtected = true;
    TLineDriver chip(s);
    EXPECT_EQ(chip.Target().PreloadError(), "");
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x2804);
    // CP (bits 13:12 and 5:4) and CPD (bit 8) cleared on top of the file's 0x3F72.
    EXPECT_EQ(chip.Target().ConfigurationWord(), 0x0E42);
    // With the file gone, the same path serves for the failure case, where the chip must report
    // the error and stay blank.
    std::remove(path.c_str());

    TSimSettings missing;
    missing.PreloadHexFile = path;
    TLineDriver blank(missing);
    EXPECT_EQ(blank.Target().PreloadError(), path + ": No such file or directory");
    EXPECT_EQ(blank.Target().ProgramWord(0), 0x3FFF);
}

} // namespace
} // namespace tolvik::test
