// The one loader's doubts: what both front ends refuse, and what they warn of.
#include "job/HexFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace tolvik::test {
namespace {

std::string Record(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF);
    char text[16];
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()), address);
    std::string line = text;
    for (const std::uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

const std::string End = ":00000001FF\n";

TEST(HexFile, HalfWordsAreRefusedWhicheverEndTheRecordCutsThem) {
    struct TCase {
        const char* Name;
        std::string Text;
        THexReadError Error;
        const char* Detail;
    };
    const std::vector<TCase> cases{
        {"ends in a word", Record(0, {0x04}) + End, THexReadError::Doubtful,
         "line 1: the record ends at byte address 0x0000, in the middle of a word"},
        {"starts in a word", Record(1, {0x28}) + End, THexReadError::Doubtful,
         "line 1: the record starts at odd byte address 0x0001"},
        {"ends in a word the next record completes",
         Record(0, {0x05, 0x28, 0x04}) + Record(3, {0x30}) + End, THexReadError::None, ""},
        {"whole words", Record(0, {0x05, 0x28}) + End, THexReadError::None, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const THexReadResult result = ReadHexText(c.Text);
        EXPECT_EQ(result.Error, c.Error);
        EXPECT_TRUE(result.Detail.starts_with(c.Detail)) << result.Detail;
    }
}

TEST(HexFile, DataEepromHighByteIsWarnedOf) {
    const THexReadResult result = ReadHexText(Record(0x4200, {0x5A, 0x12, 0x33, 0x00}) + End);
    ASSERT_EQ(result.Error, THexReadError::None);
    ASSERT_EQ(result.Warnings.size(), 1U);
    EXPECT_EQ(result.Warnings[0], "line 1: the data EEPROM word at byte address 0x4200 has a "
                                  "high byte other than 0; the chip keeps its low byte");
    EXPECT_EQ(result.Image.Eeprom.at(0), 0x5A);
    EXPECT_EQ(result.Image.Eeprom.at(1), 0x33);
}

} // namespace
} // namespace tolvik::test
