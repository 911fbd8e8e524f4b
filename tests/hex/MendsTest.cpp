// Faults of the run as first described, each with the run that showed it.
#include "HexHarness.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

using Messages = std::vector<std::pair<TMessageKind, std::string>>;

const std::string Eof = ":00000001FF";

// A chip holding a program from an earlier run.
void LoadPreviousProgram(TSimulatedTarget& chip) {
    for (std::uint16_t a = 0; a < 64; ++a)
        chip.SetProgramWord(a, static_cast<std::uint16_t>(0x1000 + a));
    chip.SetConfigurationWord(0x3F31);
}

void ExpectPreviousProgram(const TSimulatedTarget& chip) {
    for (std::uint16_t a = 0; a < 64; ++a)
        ASSERT_EQ(chip.ProgramWord(a), 0x1000 + a) << "word " << a;
    EXPECT_EQ(chip.ConfigurationWord(), 0x3F31);
}

// Mends 1 and 2: text that would stop as not Intel HEX or on a checksum is
// refused before the erase, and a record cut short by the end of the text is
// not a record.
TEST(MendsTest, BadTextIsRefusedBeforeTheErase) {
    const std::string good = WordsRecord(0, {0x2805, 0x0183}) + "\r\n";
    const std::string notHex = NotIntelHexText;
    struct TCase {
        const char* Name;
        std::string Text;
        TRunOutcome Outcome;
        Messages Shown;
    };
    const std::vector<TCase> cases = {
        {"bad checksum after good records",
         good + good + ":020010000528C2\r\n" + Eof,
         TRunOutcome::ChecksumError,
         {{TMessageKind::ChecksumError, "Check sum error !"}}},
        {"not a HEX file",
         "Hello, this is a letter.\r\n",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"first character a space",
         " " + Eof,
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"records with no line break",
         good + ":020000000528D1" + Eof,
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"cut in the byte count",
         good + ":0",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"cut in the address",
         good + ":02000",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"cut in the type",
         good + ":0200000",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"cut in the data",
         good + ":020000000528",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"cut in the checksum",
         good + ":020000000528D",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
        {"end record cut short",
         good + ":0000000",
         TRunOutcome::NotIntelHex,
         {{TMessageKind::NotIntelHex, notHex}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THexBench bench;
        LoadPreviousProgram(*bench.Chip);
        bench.SetText(c.Text, 4);
        EXPECT_EQ(bench.Programmer->RunProgramming(), c.Outcome);
        EXPECT_EQ(bench.FrontEnd.Messages, c.Shown);
        EXPECT_EQ(bench.TakeTrace(), "") << "the port was touched";
        ExpectPreviousProgram(*bench.Chip);
        EXPECT_TRUE(bench.FrontEnd.Gauges == std::vector<int>{0});
        EXPECT_EQ(bench.FrontEnd.PendingEventPasses, 0);
    }
}

TEST(MendsTest, ValidTextRunsFromTheEraseOn) {
    // The check leaves no trace on the port or in the run's fields: the run
    // starts with the erase's first write, and the fields it zeroes stay so.
    THexBench bench;
    bench.State->RecordSum = 0x5A;
    bench.SetText(WordsRecord(0, {1}) + "\r\n:02400E00313F40\r\n" + Eof, 2);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.TakeTrace().substr(0, 24), "out 0x037a 0x01\nwait 90\n");
}

// Mend 2: a record whose end lies beyond HexLast, where an earlier, longer
// text left the characters that would complete it.
TEST(MendsTest, LeftoversBeyondTheTextAreNeverRead) {
    THexBench bench;
    const std::string full = ":020000000528D1\r\n" + Eof;
    bench.SetText(full);
    bench.State->HexLast = 10; // ":0200000005" is all that was loaded this time
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::NotIntelHex);
    EXPECT_EQ(bench.TakeTrace(), "");
    EXPECT_EQ(bench.Chip->ProgramWord(0), 0x3FFF);
}

TEST(MendsTest, SearchForTheNextRecordStopsAtTheEndOfTheBuffer) {
    // A type-04 record as the last characters of a full buffer, with no ':'
    // after it anywhere.
    THexBench bench;
    const std::string record = ":020000040000FA";
    const std::string text = std::string(HexBufferSize - record.size(), '\n') + record;
    bench.SetText(text);
    ASSERT_EQ(bench.State->HexLast, HexBufferSize - 1);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::OutOfText);
    EXPECT_LE(bench.State->HexPos, HexBufferSize);
    EXPECT_TRUE(bench.FrontEnd.Messages.empty());
}

// Mend 3: records out of address order are written at their own address.
TEST(MendsTest, RecordsOutOfOrderLandAtTheirAddresses) {
    for (const TPart* variant : {&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")}) {
        TBenchOptions options;
        options.Variant = variant;
        options.Sim.Chip = *SimChipNamed(variant->Name);
        THexBench bench(options);
        bench.SetText(WordsRecord(0x10, {0x0110, 0x0111}) + "\r\n" + WordsRecord(0, {0x0100}) +
                          "\r\n" + WordsRecord(0x08, {0x0108}) + "\r\n" + Eof,
                      4);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
        EXPECT_EQ(bench.Chip->ProgramWord(0x00), 0x0100);
        EXPECT_EQ(bench.Chip->ProgramWord(0x08), 0x0108);
        EXPECT_EQ(bench.Chip->ProgramWord(0x10), 0x0110);
        EXPECT_EQ(bench.Chip->ProgramWord(0x11), 0x0111);
        EXPECT_EQ(bench.Chip->ProgramWord(0x01), 0x3FFF);
        EXPECT_TRUE(bench.Chip->Violations().empty());
    }
}

// Mend 4: after the configuration word, program memory is written as
// program memory, from a counter the host knows.
TEST(MendsTest, ConfigurationWordDoesNotLeakIntoProgramMemory) {
    for (const TPart* variant : {&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")}) {
        SCOPED_TRACE(variant->Name);
        TBenchOptions options;
        options.Variant = variant;
        options.Sim.Chip = *SimChipNamed(variant->Name);
        THexBench bench(options);
        bench.SetText(WordsRecord(0, {0x2805}) + "\r\n:02400E00313F40\r\n" +
                          WordsRecord(4, {0x0009, 0x1683}) + "\r\n" + Eof,
                      4);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
        EXPECT_EQ(bench.Chip->ConfigurationWord(), 0x3F31);
        EXPECT_EQ(bench.Chip->ProgramWord(0), 0x2805);
        EXPECT_EQ(bench.Chip->ProgramWord(4), 0x0009);
        EXPECT_EQ(bench.Chip->ProgramWord(5), 0x1683);
        EXPECT_FALSE(bench.State->ConfigWordMode);
        EXPECT_TRUE(bench.Chip->Violations().empty());
    }

    // Where the host leaves the counter after a configuration word.
    THexBench bench;
    bench.SetText(":02400E00313F40\r\n" + Eof, 1);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.State->DeviceAddress, 0x2007);
    EXPECT_FALSE(bench.State->ConfigWordMode);
}

// Mend 5: the configuration word is verified on the bits the chip has.
TEST(MendsTest, ConfigurationWordIsVerifiedOnImplementedBits) {
    struct TCase {
        const char* Name;
        const TPart* Variant;
        std::string Record;
        std::uint16_t StuckAtZero; // configuration-word bits that cannot be programmed
        TRunOutcome Outcome;
        std::uint16_t Config; // the chip's configuration word afterwards, implemented bits
    };
    const std::vector<TCase> cases = {
        {"877, bit 10 clear in the file", &PartNamed("PIC16F877"), ":02400E00313B44", 0,
         TRunOutcome::Completed, 0x3B31},
        {"877A, bits 12, 5 and 4 clear in the file", &PartNamed("PIC16F877A"), ":02400E00012F80", 0,
         TRunOutcome::Completed, 0x2F01},
        // Bit 0 of the configuration word stuck at 0, the file asking for 1.
        {"877, configuration word does not take", &PartNamed("PIC16F877"), ":02400E00313F40",
         0x0001, TRunOutcome::VerifyError, 0},
        {"877A, configuration word does not take", &PartNamed("PIC16F877A"), ":02400E00313F40",
         0x0001, TRunOutcome::VerifyError, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBenchOptions options;
        options.Variant = c.Variant;
        options.Sim.Chip = *SimChipNamed(c.Variant->Name);
        if (c.StuckAtZero != 0)
            options.Sim.StuckBits.emplace_back(0x2007, c.StuckAtZero);
        THexBench bench(options);
        bench.SetText(c.Record + "\r\n" + Eof, 1);
        EXPECT_EQ(bench.Programmer->RunProgramming(), c.Outcome);
        ASSERT_EQ(bench.FrontEnd.Messages.size(), 1U);
        if (c.Outcome == TRunOutcome::VerifyError) {
            EXPECT_EQ(bench.FrontEnd.Messages[0],
                      std::make_pair(TMessageKind::VerifyError, VerifyErrorText(0x2007)));
            EXPECT_FALSE(bench.Chip->InProgrammingMode());
        } else {
            EXPECT_EQ(bench.FrontEnd.Messages[0].first, TMessageKind::Completion);
            const std::uint16_t mask = c.Variant->ConfigImplemented;
            EXPECT_EQ(bench.Chip->ConfigurationWord() & mask, c.Config & mask);
            EXPECT_TRUE(bench.Chip->Violations().empty());
        }
    }
}

} // namespace
} // namespace tolvik::test

namespace tolvik::test {
namespace {

TBenchOptions OptionsFor(const TPart* variant) {
    TBenchOptions options;
    options.Variant = variant;
    options.Sim.Chip = *SimChipNamed(variant->Name);
    return options;
}

// A configuration word that turns code protection on is written after the
// program words: written where the file puts it, it would make every later
// program word read 0 and take no write, so a word 0 "verified" unwritten.
TEST(MendsTest, ProtectingConfigurationWordIsWrittenAfterTheProgramWords) {
    const struct {
        const TPart* Variant;
        std::uint16_t Config; // every code-protection bit at 0
    } cases[] = {{&PartNamed("PIC16F877"), 0x0FCF}, {&PartNamed("PIC16F877A"), 0x1FFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Variant->Name);
        THexBench bench(OptionsFor(c.Variant));
        bench.SetText(WordsRecord(0x2007, {c.Config}) + "\r\n" + WordsRecord(0, {0x0000, 0x2805}) +
                          "\r\n" + Eof,
                      3);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
        EXPECT_EQ(bench.Chip->ProgramWord(0), 0x0000);
        EXPECT_EQ(bench.Chip->ProgramWord(1), 0x2805);
        EXPECT_EQ(bench.Chip->ConfigurationWord() & c.Variant->ConfigImplemented,
                  c.Config & c.Variant->ConfigImplemented);
        EXPECT_EQ(bench.FrontEnd.PendingEventPasses, 1);
        EXPECT_EQ(bench.FrontEnd.Gauges.back(), 100);
        EXPECT_TRUE(bench.Chip->Violations().empty());
    }
}

// A later configuration word replaces the held one: the chip ends with the
// file's last word, here one that does not protect.
TEST(MendsTest, ALaterConfigurationWordReplacesAHeldOne) {
    THexBench bench(OptionsFor(&PartNamed("PIC16F877A")));
    bench.SetText(WordsRecord(0, {0x0001}) + "\r\n" + WordsRecord(0x2007, {0x1FFF}) + "\r\n" +
                      WordsRecord(0x2007, {0x3FFF}) + "\r\n" + Eof,
                  3);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.Chip->ConfigurationWord() & 0x2FCF, 0x3FFF & 0x2FCF);
    EXPECT_EQ(bench.Chip->ProgramWord(0), 0x0001);
}

// The same word in a text without an end record is still written before the
// lines are released, as the run writes everything it met.
TEST(MendsTest, HeldBackConfigurationWordIsWrittenWhenTheTextRunsOut) {
    THexBench bench(OptionsFor(&PartNamed("PIC16F877A")));
    bench.SetText(WordsRecord(0x2007, {0x1FFF}) + "\r\n" + WordsRecord(0, {0x2805}) + "\r\n", 2);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::OutOfText);
    EXPECT_EQ(bench.Chip->ProgramWord(0), 0x2805);
    EXPECT_EQ(bench.Chip->ConfigurationWord() & 0x2000, 0);
    EXPECT_TRUE(bench.FrontEnd.Messages.empty());
}

// Right after the erase address 0 must read erased. A chip that is not there
// (its data line held low) or that did not finish the erase stops the run
// there, before a word is written, instead of ending in the completion
// message with old words left in it or zero words "verified" unwritten.
TEST(MendsTest, AChipThatDidNotEraseStopsTheRun) {
    struct TCase {
        const char* Name;
        const TPart* Variant;
        std::optional<bool> Absent;
        double Slow;
    };
    const TCase cases[] = {
        {"877, absent, data line low", &PartNamed("PIC16F877"), false, 1.0},
        {"877A, absent, data line low", &PartNamed("PIC16F877A"), false, 1.0},
        {"877A, erase slower than the documents allow", &PartNamed("PIC16F877A"), {}, 1.5},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBenchOptions options = OptionsFor(c.Variant);
        options.Sim.AbsentStuckAt = c.Absent;
        options.Sim.SlowFactor = c.Slow;
        THexBench bench(options);
        bench.Chip->SetProgramWord(0, 0x2805);
        bench.Chip->SetProgramWord(0x100, 0x1234);
        bench.SetText(WordsRecord(0, {0x0000}) + "\r\n" + Eof, 1);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::VerifyError);
        ASSERT_EQ(bench.FrontEnd.Messages.size(), 1U);
        EXPECT_EQ(bench.FrontEnd.Messages[0],
                  std::make_pair(TMessageKind::VerifyError, VerifyErrorText(0)));
        EXPECT_TRUE(std::find(bench.FrontEnd.Gauges.begin(), bench.FrontEnd.Gauges.end(), 100) ==
                    bench.FrontEnd.Gauges.end());
        EXPECT_FALSE(bench.Chip->InProgrammingMode());
    }
}

} // namespace
} // namespace tolvik::test
