/*
 * Holds the Intel HEX formatter and parser to exact texts, and HexWords to the way it pairs bytes
 * into words. Bytes travel as a map from address to value, so gaps stay gaps and a formatted text
 * can be parsed back and compared whole. Parse failures are checked by kind and by the full detail
 * text, line number included, so rewording a message breaks these tests.
 */
#include "hex/IntelHex.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

TEST(IntelHex, FormatThenParseKeepsEveryByteAcrossSegments) {
    // The run has 25 bytes, which the 16-byte lines split into 6 up to 0x0FFF, 16 from 0x1000 and
    // 3 from 0x1010. The far bytes add a gap and a change of segment.
    THexBytes bytes;
    for (std::uint32_t a = 0x0FFA; a < 0x1013; ++a) // runs across 16-byte lines
        bytes[a] = static_cast<std::uint8_t>(a * 7);
    bytes[0x400E] = 0x31;
    bytes[0x400F] = 0x3F;
    bytes[0x1FFFE] = 0xAB; // in the second 64 KiB segment
    const std::string text = FormatIntelHex(bytes, true);
    // With true the text opens with a type 04 record even for segment 0; the next test passes
    // false and gets none.
    EXPECT_EQ(text.substr(0, 16), ":020000040000FA\n");
    // 0x1FFFE has upper half 0001, so a second type 04 record must come before it; its sum 02 + 04
    // + 01 = 07 gives F9.
    EXPECT_NE(text.find(":020000040001F9\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 12), ":00000001FF\n");

    const TIntelHexText parsed = ParseIntelHex(text);
    EXPECT_EQ(parsed.Error, TIntelHexError::None) << parsed.Detail;
    EXPECT_TRUE(parsed.EndRecord);
    EXPECT_EQ(parsed.Bytes, bytes);
}

// Lines break at multiples of 16, not after 16 bytes: 32 bytes from 0x08 become 8, 16 and 8. A
// first record of 16 bytes would run over 0x10.
TEST(IntelHex, RecordsNeverCrossASixteenByteLine) {
    THexBytes bytes;
    for (std::uint32_t a = 0x08; a < 0x28; ++a)
        bytes[a] = 0;
    EXPECT_EQ(FormatIntelHex(bytes, false), ":080008000000000000000000F0\n"
                                            ":1000100000000000000000000000000000000000E0\n"
                                            ":080020000000000000000000D8\n"
                                            ":00000001FF\n");
}

TEST(IntelHex, ErrorsNameTheirLine) {
    struct TCase {
        const char* Text;
        TIntelHexError Error;
        const char* Detail;
    };
    // Apart from the fault under test the records are mostly sound, so the intended check is the
    // one that answers. ":00000006FA" has a correct checksum (06 + FA = 0x100) and fails on its
    // type alone, while ":02000000FFFF01" sums to 0x200 before its checksum, hence 0x00 computed.
    const TCase cases[] = {
        {":020000040000FA\n 10\n", TIntelHexError::NotIntelHex,
         "line 2: a record must start with ':'"},
        {":0200000400FA\n", TIntelHexError::NotIntelHex,
         "line 1: the byte count does not match the record"},
        {":02000000FFFF01\n", TIntelHexError::ChecksumError,
         "line 1: checksum mismatch: 0x01 in the file, 0x00 computed"},
        {":0400000004280000D1\n", TIntelHexError::ChecksumError,
         "line 1: checksum mismatch: 0xD1 in the file, 0xD0 computed"},
        {":02000000GG3FBF\n", TIntelHexError::NotIntelHex, "line 1: not a hexadecimal digit"},
        {":00000006FA\n", TIntelHexError::NotIntelHex, "line 1: unknown record type"},
        {":0000000\n", TIntelHexError::NotIntelHex, "line 1: the record has a bad length"},
    };
    for (const TCase& c : cases) {
        const TIntelHexText parsed = ParseIntelHex(c.Text);
        EXPECT_EQ(parsed.Error, c.Error) << c.Text;
        EXPECT_EQ(parsed.Detail, c.Detail) << c.Text;
        EXPECT_TRUE(parsed.Bytes.empty());
    }
}

// The same file with each system's line ends, a blank line and a bad record
// on line 5: every form reads the same bytes and names line 5.
TEST(IntelHex, LinesCountAlikeForLfCrLfAndCrAlone) {
    const char* const lines[] = {":020000040000FA", ":02000000FF3FC0", "", ":02000200FF3FBE"};
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        std::string text;
        for (const char* line : lines)
            text += std::string(line) + eol;
        const TIntelHexText good = ParseIntelHex(text + ":00000001FF" + eol);
        EXPECT_EQ(good.Error, TIntelHexError::None) << good.Detail;
        EXPECT_TRUE(good.EndRecord);
        EXPECT_EQ(HexWords(good.Bytes, 0),
                  (std::map<std::uint32_t, std::uint16_t>{{0x0000, 0x3FFF}, {0x0001, 0x3FFF}}));

        // The end record's bytes sum to 01, so FF is right and FE is off by one.
        const TIntelHexText bad = ParseIntelHex(text + ":00000001FE" + eol);
        EXPECT_EQ(bad.Detail, "line 5: checksum mismatch: 0xFE in the file, 0xFF computed")
            << testing::PrintToString(eol);
    }
    // LF CR is two line ends, so the count runs ahead rather than merging lines.
    EXPECT_EQ(ParseIntelHex(":02000000FF3FC0\n\rx\n").Detail,
              "line 3: a record must start with ':'");
}

// The rubbish has no ':' and would be an error if it were parsed, so None shows that reading
// stopped before it.
TEST(IntelHex, TextEndsAtTheEndRecordOrACharacter26) {
    const TIntelHexText atEnd = ParseIntelHex(":02000000FF3FC0\r\n:00000001FF\r\nrubbish\r\n");
    EXPECT_EQ(atEnd.Error, TIntelHexError::None);
    EXPECT_TRUE(atEnd.EndRecord);
    const TIntelHexText at26 = ParseIntelHex(":02000000FF3FC0\n\x1a rubbish");
    EXPECT_EQ(at26.Error, TIntelHexError::None);
    // A text without an end record is no error; a caller that cares has to look at EndRecord.
    EXPECT_FALSE(at26.EndRecord);
    EXPECT_EQ(HexWords(at26.Bytes, 0x3FFF), (std::map<std::uint32_t, std::uint16_t>{{0, 0x3FFF}}));
}

// Address 0x10 is the low byte of word 8, so the fill 0x3FFF supplies the high byte: 0x3F12.
// Address 0x13 is the high byte of word 9, so the fill supplies the low one: 0x05FF. Words with no
// byte at all do not appear.
TEST(IntelHex, AWordWithOneByteTakesTheOtherFromTheFill) {
    const THexBytes bytes{{0x10, 0x12}, {0x13, 0x05}};
    EXPECT_EQ(HexWords(bytes, 0x3FFF),
              (std::map<std::uint32_t, std::uint16_t>{{0x08, 0x3F12}, {0x09, 0x05FF}}));
}

} // namespace
} // namespace tolvik
