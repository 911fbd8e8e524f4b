// A run asked to stop (the window closing, a signal) ends at a word boundary
// with the target reset, and never leaves a protecting configuration word in
// a chip whose program is only partly written.
#include "HexHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvik::test {
namespace {

const std::string Eof = ":00000001FF";

std::vector<std::uint16_t> TenWords() {
    std::vector<std::uint16_t> words;
    for (std::uint16_t i = 0; i < 10; ++i)
        words.push_back(static_cast<std::uint16_t>(0x2800 + i));
    return words;
}

// The last lines of a trace, in order.
std::vector<std::string> TraceTail(const std::string& trace, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

TEST(StopTest, StopsAfterTheWordInHandAndResetsTheTarget) {
    // 0x1F7F turns code protection on for the 877A: it is held back until
    // every program word is written, and a stopped run must not write it.
    for (const TPart* variant : {&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")}) {
        SCOPED_TRACE(variant->Name);
        TBenchOptions options;
        options.Variant = variant;
        options.Sim.Chip = *SimChipNamed(variant->Name);
        THexBench bench(options);
        bench.FrontEnd.StopAfterWords = 3;
        const std::uint16_t protecting = variant == &PartNamed("PIC16F877") ? 0x0F4F : 0x1F7F;
        bench.SetText(WordsRecord(0x2007, {protecting}) + "\r\n" + WordsRecord(0, TenWords()) +
                          "\r\n" + Eof,
                      11);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Interrupted);
        EXPECT_TRUE(bench.FrontEnd.Messages.empty());
        EXPECT_EQ(bench.State->WordsWritten, 3);
        for (std::uint16_t a = 0; a < 10; ++a)
            EXPECT_EQ(bench.Chip->ProgramWord(a), a < 3 ? 0x2800 + a : 0x3FFF) << "word " << a;
        EXPECT_EQ(bench.Chip->ConfigurationWord() & variant->ConfigImplemented,
                  0x3FFF & variant->ConfigImplemented);
        EXPECT_TRUE(bench.Chip->Violations().empty());
        // The target reset, the last thing on the port: no frame cut short.
        const std::vector<std::string> reset = {"out 0x0378 0x00", "wait 2000", "out 0x037a 0x00",
                                                "wait 2000", "out 0x0378 0x02"};
        EXPECT_EQ(TraceTail(bench.TakeTrace(), reset.size()), reset);
    }
}

TEST(StopTest, StopAskedBeforeTheRunLeavesTheChipUntouched) {
    THexBench bench;
    bench.Chip->SetProgramWord(0, 0x1234);
    bench.FrontEnd.StopAfterWords = 0;
    bench.SetText(WordsRecord(0, TenWords()) + "\r\n" + Eof, 10);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Interrupted);
    EXPECT_EQ(bench.TakeTrace(), "");
    EXPECT_EQ(bench.Chip->ProgramWord(0), 0x1234);
}

TEST(StopTest, StopAfterTheLastWordStillEndsInterrupted) {
    // Asked while the last word was written: the word is verified, the end
    // record is not reached, and the front end learns the run was cut.
    THexBench bench;
    bench.FrontEnd.StopAfterWords = 10;
    bench.SetText(WordsRecord(0, TenWords()) + "\r\n" + Eof, 10);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Interrupted);
    EXPECT_EQ(bench.Chip->ProgramWord(9), 0x2809);
    EXPECT_TRUE(bench.FrontEnd.Messages.empty());
}

// Asked while the counter steps thousands of times toward a word at
// 0x1FFF, the stop ends the move where it is heard, not after the word:
// the run ends as one stopped after the word before the move.
TEST(StopTest, StopDuringALongCounterMoveEndsItThere) {
    std::vector<std::uint16_t> low;
    for (std::uint16_t i = 0; i < 33; ++i)
        low.push_back(static_cast<std::uint16_t>(0x2800 + i));
    const std::string text = WordsRecord(0, low) + "\r\n" + WordsRecord(0x1FFF, {0x3456}) +
                             "\r\n" + Eof;
    THexBench whole;
    whole.SetText(text, 34);
    ASSERT_EQ(whole.Programmer->RunProgramming(), TRunOutcome::Completed);
    const auto& reports = whole.FrontEnd.Reports;
    const auto firstMove = static_cast<std::size_t>(
        std::find_if(reports.begin(), reports.end(),
                     [](const auto& r) { return !r.Progress.GaugeStep; }) -
        reports.begin());
    ASSERT_LT(firstMove + 11, reports.size());
    // The line time of MoveReportEvery increments: two reports apart.
    const std::int64_t reportApartNs =
        reports[firstMove + 11].AtNs - reports[firstMove + 10].AtNs;

    THexBench bench;
    bench.FrontEnd.StopAfterReports = firstMove + 10;
    bench.SetText(text, 34);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Interrupted);
    EXPECT_EQ(bench.FrontEnd.Reports.size(), firstMove + 10); // none after the stop
    const std::int64_t afterStopNs =
        bench.Clock.NowNanoseconds() - bench.FrontEnd.Reports.back().AtNs;
    EXPECT_LT(afterStopNs, reportApartNs);
    EXPECT_TRUE(bench.FrontEnd.Messages.empty());
    EXPECT_EQ(bench.State->WordsWritten, 33);
    EXPECT_EQ(bench.Chip->ProgramWord(32), 0x2820);
    EXPECT_EQ(bench.Chip->ProgramWord(0x1FFF), 0x3FFF);
    EXPECT_TRUE(bench.Chip->Violations().empty());
    EXPECT_FALSE(bench.Chip->InProgrammingMode());
}

} // namespace
} // namespace tolvik::test
