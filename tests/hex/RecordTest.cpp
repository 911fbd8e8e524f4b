// The record programmer called record by record, as the run calls it, on a
// chip that the erase has left in programming mode.
#include "HexHarness.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

class RecordTest : public ::testing::Test {
protected:
    RecordTest() {
        Bench.Icsp->EraseDevice();
        Bench.TakeTrace();
    }

    // StartRecord on the character at position, as the run hands it over.
    void StartAt(const std::string& text, std::int32_t position) {
        Bench.SetText(text);
        Bench.State->HexPos = position;
        Bench.State->HexChar = Bench.State->HexBuffer[static_cast<std::size_t>(position)];
        Bench.Programmer->StartRecord();
    }

    THexBench Bench;
};

TEST_F(RecordTest, WhereHexPosStands) {
    struct TCase {
        const char* Name;
        std::string Text;
        std::int32_t Start;
        std::int32_t Pos;
        bool Stopped;
    };
    const std::vector<TCase> cases = {
        {"not a ':'", "ab:00000001FF", 1, 1, true},
        {"end of data", "\n:00000001FF\r\n", 1, 1 + 8, true},
        {"other type", ":020000040000FA\r\n:00000001FF", 0, 16, false},
        {"other type, no ':' after it", ":020000040000FA\r\n", 0, 16, false},
        {"data record", ":04000000052883014B\r\n", 0, 11 + 4 * 2, false},
        {"data record, bad checksum", ":04000000052883014C\r\n", 0, 19, true},
        {"verify mismatch", ":04000000FFFF83014B\r\n", 0, 12, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Bench.State->StopRun = false;
        Bench.State->DeviceAddress = 0;
        Bench.Icsp->EnterProgramMode();
        StartAt(c.Text, c.Start);
        EXPECT_EQ(Bench.State->HexPos, c.Pos);
        EXPECT_EQ(Bench.State->StopRun, c.Stopped);
    }
}

TEST_F(RecordTest, OtherTypeDrivesTheDataLineOnly) {
    StartAt(":020000040000FA\r\n", 0);
    EXPECT_EQ(Bench.TakeTrace(), "out 0x037a 0x01\n");
    EXPECT_FALSE(Bench.State->StopRun);
    EXPECT_TRUE(Bench.FrontEnd.Messages.empty());
}

TEST_F(RecordTest, RecordAboveTheCounterAdvancesToIt) {
    EXPECT_TRUE(Bench.Icsp->MoveCounterTo(4));
    StartAt(":02001000AA3F05\r\n", 0);
    EXPECT_EQ(Bench.State->TargetAddress, 8);
    EXPECT_EQ(Bench.State->DeviceAddress, 9);
    EXPECT_EQ(Bench.State->WordsWritten, 1);
    EXPECT_EQ(Bench.Chip->ProgramWord(8), 0x3FAA);
    EXPECT_FALSE(Bench.State->StopRun);
    EXPECT_TRUE(Bench.Chip->Violations().empty());
}

TEST_F(RecordTest, ConfigurationWordRecord) {
    Bench.State->WordTotal = 1;
    StartAt(":02400E00313F40\r\n", 0);
    EXPECT_EQ(Bench.FrontEnd.PendingEventPasses, 1);
    EXPECT_EQ(Bench.FrontEnd.Gauges, std::vector<int>{100});
    EXPECT_EQ(Bench.State->WordsWritten, 0);
    EXPECT_EQ(Bench.State->TargetAddress, 0); // no AdvanceAddress for it
    EXPECT_EQ(Bench.Chip->ConfigurationWord(), 0x3F31);
    EXPECT_FALSE(Bench.State->StopRun);
    EXPECT_EQ(Bench.State->DeviceAddress, 0x2007);
    EXPECT_FALSE(Bench.State->ConfigWordMode);

    // On the wire: the data line, the configuration write and one read-back,
    // with no Increment Address after it.
    THexBench expected;
    expected.Icsp->EraseDevice();
    expected.TakeTrace();
    expected.Icsp->DriveDataLow();
    expected.Icsp->WriteWord(0x3F, 0x31, true);
    expected.Icsp->IcspSend(IcspCommand::ReadDataProgram, 0, 2);
    expected.Icsp->IcspReadWord();
    EXPECT_EQ(Bench.TakeTrace(), expected.TakeTrace());
}

TEST_F(RecordTest, DataEepromRecordIsSummedNotWritten) {
    StartAt(":04420000AA005500BC\r\n", 0);
    EXPECT_TRUE(Bench.State->StopRun);
    EXPECT_EQ(Bench.FrontEnd.Messages, (std::vector<std::pair<TMessageKind, std::string>>{
                                           {TMessageKind::ChecksumError, "Check sum error !"}}));
    EXPECT_TRUE(Bench.FrontEnd.Gauges.empty());
    EXPECT_EQ(Bench.TakeTrace(), "out 0x037a 0x01\n");
}

TEST_F(RecordTest, BadChecksumComesAfterTheWords) {
    StartAt(":04000000052883014C\r\n", 0);
    EXPECT_EQ(Bench.Chip->ProgramWord(0), 0x2805);
    EXPECT_EQ(Bench.Chip->ProgramWord(1), 0x0183);
    EXPECT_EQ(Bench.FrontEnd.Messages.size(), 1U);
    EXPECT_EQ(Bench.FrontEnd.Messages[0].first, TMessageKind::ChecksumError);
}

} // namespace
} // namespace tolvik::test
