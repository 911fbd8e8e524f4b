// The Erase + Program + Verify run over a loaded text, on the simulated chip
// in virtual time, traced line by line.
#include "HexHarness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvik::test {
namespace {

using Messages = std::vector<std::pair<TMessageKind, std::string>>;

// The last port write of a trace.
std::string LastWrite(const std::string& trace) {
    const auto end = trace.rfind("out ");
    return end == std::string::npos ? std::string{}
                                    : trace.substr(end, trace.find('\n', end) - end);
}

bool TraceOnlyTouches(const std::string& trace, std::uint16_t base) {
    char prefix[3][16];
    for (int i = 0; i < 3; ++i)
        std::snprintf(prefix[i], sizeof prefix[i], " 0x%04x ", base + i);
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("wait ", 0) == 0)
            continue;
        const auto field = line.substr(line.find(' '), 8);
        if (field != prefix[0] && field != prefix[1] && field != prefix[2])
            return false;
    }
    return true;
}

struct TRunCase {
    const char* Name;
    std::string Text;
    TRunOutcome Outcome;
    Messages Shown;
    std::map<std::uint16_t, std::uint16_t> Words; // program memory after the run
    bool Erased = true;                           // the run reached the chip
};

TEST(RunTest, EdgeCasesOfTheRun) {
    const std::string eof = ":00000001FF";
    const std::string word0 = ":020000000528D1"; // 0x2805 at word 0
    const std::string words = WordsRecord(0, {0x2805, 0x0183, 0x1683});
    const std::vector<TRunCase> cases = {
        {"end record only",
         eof,
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {}},
        {"byte count 01 ends it too",
         ":01000000FFFF",
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {}},
        {"no end record", word0 + "\r\n", TRunOutcome::OutOfText, {}, {{0, 0x2805}}},
        {"empty text", "", TRunOutcome::OutOfText, {}, {}},
        {"one character", "x", TRunOutcome::OutOfText, {}, {}},
        {"blank lines",
         "\r\n\r\n" + words + "\r\n\r\n\r\n" + eof + "\r\n",
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x2805}, {1, 0x0183}, {2, 0x1683}}},
        {"LF line ends",
         words + "\n" + word0 + "\n" + eof + "\n",
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x2805}, {1, 0x0183}, {2, 0x1683}}},
        {"CR line ends",
         word0 + "\r" + WordsRecord(8, {0x3FFE}) + "\r" + eof + "\r",
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x2805}, {8, 0x3FFE}}},
        {"8A3F is the word 0x3F8A",
         ":020000008A3F35\r\n" + eof,
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x3F8A}}},
        {"byte count 03",
         ":030000000528D0\r\n" + eof,
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x2805}}},
        {"lowercase digits",
         ":02001000aa3f05\r\n" + eof,
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{8, 0x3FAA}}},
        {"FFFF never verifies",
         word0 + "\r\n" + WordsRecord(0x01A3, {0x1234, 0xFFFF, 0x0001}) + "\r\n" + eof,
         TRunOutcome::VerifyError,
         {{TMessageKind::VerifyError, VerifyErrorText(0x01A4)}},
         {{0, 0x2805}, {0x01A3, 0x1234}, {0x01A4, 0x3FFF}, {0x01A5, 0x3FFF}}},
        {"other record types are passed over",
         ":020000040000FA\r\n:04420000AA005500BB\r\n" + word0 + "\r\n" + eof,
         TRunOutcome::Completed,
         {{TMessageKind::Completion, "Down load data 7 words complete"}},
         {{0, 0x2805}}},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THexBench bench;
        bench.SetText(c.Text, 7);
        EXPECT_EQ(bench.Programmer->RunProgramming(), c.Outcome);
        EXPECT_EQ(bench.FrontEnd.Messages, c.Shown);
        EXPECT_EQ(bench.FrontEnd.PortStatusTexts,
                  std::vector<std::string>{"Current LPT Port :1  (378H)"});
        ASSERT_FALSE(bench.FrontEnd.Gauges.empty());
        EXPECT_EQ(bench.FrontEnd.Gauges.front(), 0);
        for (std::uint16_t a = 0; a < 0x200; ++a) {
            const auto it = c.Words.find(a);
            const std::uint16_t expected = it == c.Words.end() ? 0x3FFF : it->second;
            EXPECT_EQ(bench.Chip->ProgramWord(a), expected) << "word " << a;
        }
        EXPECT_TRUE(bench.Chip->Violations().empty());
        const std::string trace = bench.TakeTrace();
        if (c.Outcome == TRunOutcome::OutOfText) {
            // Only the data line released: the chip stays in programming mode.
            EXPECT_EQ(LastWrite(trace), "out 0x037a 0x00");
            EXPECT_TRUE(bench.Chip->InProgrammingMode());
        } else {
            EXPECT_FALSE(bench.Chip->InProgrammingMode());
        }
        if (c.Outcome == TRunOutcome::Completed) {
            EXPECT_EQ(bench.FrontEnd.Gauges.back(), 100);
        }
    }
}

TEST(RunTest, EmptyAndOneCharacterTextsEraseAndReleaseAlike) {
    std::string traces[2];
    for (int i = 0; i < 2; ++i) {
        THexBench bench;
        bench.SetText(i == 0 ? "" : ":");
        bench.Programmer->RunProgramming();
        traces[i] = bench.TakeTrace();
    }
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0].rfind("out 0x037a 0x00\n"), traces[0].size() - 16);
}

TEST(RunTest, EndRecordShowsTheWordTotalAndResets) {
    THexBench bench;
    bench.SetText(":00000001FF\r\n", 1024);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.FrontEnd.Messages,
              (Messages{{TMessageKind::Completion, "Down load data 1024 words complete"}}));
    EXPECT_EQ(bench.FrontEnd.Gauges, (std::vector<int>{0, 100}));
    EXPECT_TRUE(bench.State->StopRun);
}

TEST(RunTest, SecondPortDrivesOnly0x278) {
    TBenchOptions options;
    options.Port = 2;
    options.Sim.Base = 0x278;
    THexBench bench(options);
    bench.SetText(WordsRecord(4, {0x0123, 0x0456}) + "\r\n:00000001FF\r\n", 2);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    EXPECT_EQ(bench.FrontEnd.PortStatusTexts,
              std::vector<std::string>{"Current LPT Port :2  (278H)"});
    EXPECT_EQ(bench.State->LptNumber, 2);
    EXPECT_EQ(bench.State->LptBase, 0x278);
    EXPECT_TRUE(TraceOnlyTouches(bench.TakeTrace(), 0x278));
    EXPECT_EQ(bench.Chip->ProgramWord(4), 0x0123);
    EXPECT_EQ(bench.Chip->ProgramWord(5), 0x0456);
}

TEST(RunTest, NoPortChoiceKeepsThePortInUse) {
    THexBench bench;
    bench.FrontEnd.Port = 0;
    bench.State->LptNumber = 2;
    bench.State->LptBase = 0x278;
    bench.SetText(":00000001FF");
    bench.Programmer->RunProgramming();
    EXPECT_EQ(bench.FrontEnd.PortStatusTexts,
              std::vector<std::string>{"Current LPT Port :2  (278H)"});
}

// The port writes and waits of a trace, without what was read back (the
// chip's unused status bits are noise).
std::string WritesAndWaits(const std::string& trace) {
    std::istringstream lines(trace);
    std::string line;
    std::string kept;
    while (std::getline(lines, line))
        if (line.rfind("in ", 0) != 0)
            kept += line + "\n";
    return kept;
}

TEST(RunTest, TwoRunsWriteTheSamePortSequence) {
    const std::string text = ":020000040000FA\r\n" + WordsRecord(0, {1, 2, 3, 4}) + "\r\n" +
                             WordsRecord(0x20, {0x3FFE}) + "\r\n:02400E00313F40\r\n:00000001FF\r\n";
    THexBench bench;
    bench.SetText(text, 7);
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    const std::string first = bench.TakeTrace();
    EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    const std::string second = bench.TakeTrace();
    EXPECT_EQ(WritesAndWaits(second), WritesAndWaits(first));
    EXPECT_TRUE(bench.Chip->Violations().empty());

    // Two chips with the same seed answer alike: the whole traces match.
    THexBench other;
    other.SetText(text, 7);
    other.Programmer->RunProgramming();
    EXPECT_EQ(other.TakeTrace(), first);
}

TEST(RunTest, GaugeFollowsTheWordsWritten) {
    struct TGaugeCase {
        const char* Name;
        std::int32_t WordTotal;
        std::vector<int> Gauges;
    };
    // Five program words, then the configuration word.
    const std::string text = WordsRecord(0, {1, 2, 3, 4, 5}) + "\r\n:02400E00313F40\r\n:00000001FF";
    const std::vector<TGaugeCase> cases = {
        {"counted as loaded", 6, {0, 0, 20, 40, 60, 80, 100, 100}},
        {"halves go to even", 9, {0, 0, 12, 25, 38, 50, 62, 100}},
        {"word total 0 shows 0", 0, {0, 0, 0, 0, 0, 0, 0, 100}},
        {"one counted word shows 100", 1, {0, 100, 100, 100, 100, 100, 100, 100}},
        {"fewer counted than written", 3, {0, 0, 50, 100, 100, 100, 100, 100}},
    };
    for (const TGaugeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        THexBench bench;
        bench.SetText(text, c.WordTotal);
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
        EXPECT_EQ(bench.FrontEnd.Gauges, c.Gauges);
    }
}

// A file with a word at 0x1FFF after words near 0: between the two the run
// steps the chip's counter some 8000 times, nearly all of its time. The
// front end hears of it all along, the gauge moving toward the next step's
// value and never past it, and the work tells the time left as the clock
// finds it.
TEST(RunTest, LongCounterMoveReportsItsProgressAndTheTimeLeft) {
    std::vector<std::uint16_t> low;
    for (std::uint16_t i = 0; i < 33; ++i)
        low.push_back(static_cast<std::uint16_t>(0x2800 + i));
    const std::string text = WordsRecord(0, low) + "\r\n" + WordsRecord(0x1FFF, {0x3456}) +
                             "\r\n:02400E00313F40\r\n:00000001FF";
    THexBench bench;
    bench.SetText(text, 35);
    const std::int64_t startNs = bench.Clock.NowNanoseconds();
    ASSERT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
    const std::int64_t endNs = bench.Clock.NowNanoseconds();
    EXPECT_EQ(bench.Chip->ProgramWord(0x1FFF), 0x3456);

    const auto& reports = bench.FrontEnd.Reports;
    // The gauge's own steps are the run's as ever: 34 words and the
    // configuration word, between the 0 and the 100.
    EXPECT_EQ(bench.FrontEnd.Gauges.size(), std::size_t{37});
    std::vector<TRunProgress> moving;
    for (std::size_t i = 1; i < reports.size(); ++i) {
        EXPECT_GE(reports[i].Progress.Percent, reports[i - 1].Progress.Percent) << i;
        EXPECT_GE(reports[i].Progress.WorkDoneNs, reports[i - 1].Progress.WorkDoneNs) << i;
        EXPECT_EQ(reports[i].Progress.WorkTotalNs, reports[0].Progress.WorkTotalNs) << i;
        if (!reports[i].Progress.GaugeStep)
            moving.push_back(reports[i].Progress);
    }
    // 8158 increments, told at their start and after every 64 of them.
    EXPECT_EQ(moving.size(), std::size_t{128});
    ASSERT_FALSE(moving.empty());
    EXPECT_EQ(moving.front().Percent, 94); // word 33's step: 32 of 34
    EXPECT_EQ(moving.back().Percent, 96);  // short of word 34's 97
    EXPECT_EQ(bench.FrontEnd.Gauges[34], 97);

    // The time left as elapsed x work left / work done, where the move
    // starts and halfway through it, against the clock.
    const auto firstMove = std::find_if(reports.begin(), reports.end(),
                                        [](const auto& r) { return !r.Progress.GaugeStep; });
    for (const auto& at : {firstMove, firstMove + 64}) {
        const auto& [progress, nowNs] = *at;
        const double estimate = static_cast<double>(nowNs - startNs) *
                                static_cast<double>(progress.WorkTotalNs - progress.WorkDoneNs) /
                                static_cast<double>(progress.WorkDoneNs);
        const auto left = static_cast<double>(endNs - nowNs);
        EXPECT_GT(left, 3e9);
        EXPECT_NEAR(estimate / left, 1.0, 0.1) << "estimate " << estimate / 1e9 << " s, left "
                                                << left / 1e9 << " s";
    }
}

TEST(ProgressPercentTest, RoundsHalfToEvenWithinTheGauge) {
    struct TCase {
        std::uint16_t Written;
        std::int32_t Total;
        int Percent;
    };
    const TCase cases[] = {
        {0, 9, 0},   {1, 9, 12},  {3, 9, 38},          {5, 9, 62},    {8, 9, 100},
        {9, 9, 100}, {0, 0, 0},   {7, 0, 0},           {0, 1, 100},   {1, 1, 100},
        {1, 3, 50},  {2, 201, 1}, {65535, 65535, 100}, {1, 65535, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProgressPercent(c.Written, c.Total), c.Percent) << c.Written << " of " << c.Total;
}

TEST(MessageTextTest, TextsAreByteExact) {
    EXPECT_EQ(std::string(NotIntelHexText), "ERROR  ! \n\rThis file not Intel hex file");
    EXPECT_EQ(std::string(ChecksumErrorText), "Check sum error !");
    EXPECT_EQ(CompletionText(21), "Down load data 21 words complete");
    EXPECT_EQ(PortStatusText(1, 0x378), "Current LPT Port :1  (378H)");
    EXPECT_EQ(PortStatusText(2, 0x278), "Current LPT Port :2  (278H)");
    EXPECT_EQ(VerifyErrorText(0x01A3),
              "Verify error ! at Address 01A3H\n\r\n\r1. \xE0\xB9\x81\xE0\xB8\xA3\xE0\xB8"
              "\x87\xE0\xB8\x94\xE0\xB8\xB1\xE0\xB8\x99\xE0\xB9\x84\xE0\xB8\x9F\xE0\xB8"
              "\x97\xE0\xB8\xB5\xE0\xB9\x88\xE0\xB8\x9A\xE0\xB8\xAD\xE0\xB8\xA3\xE0\xB9"
              "\x8C\xE0\xB8\x94\xE0\xB9\x80\xE0\xB8\x97\xE0\xB9\x88\xE0\xB8\xB2\xE0\xB8"
              "\x81\xE0\xB8\xB1\xE0\xB8\x9A 4.8-5.5 V \xE0\xB8\xAB\xE0\xB8\xA3\xE0\xB8"
              "\xB7\xE0\xB8\xAD\xE0\xB9\x84\xE0\xB8\xA1\xE0\xB9\x88\n\r2. \xE0\xB8\x9E"
              "\xE0\xB8\xAD\xE0\xB8\xA3\xE0\xB9\x8C\xE0\xB8\x95 RB3 RB6 RB7  \xE0\xB8\x95"
              "\xE0\xB9\x88\xE0\xB8\xAD\xE0\xB8\x81\xE0\xB8\xB1\xE0\xB8\x9A\xE0\xB9\x82"
              "\xE0\xB8\xAB\xE0\xB8\xA5\xE0\xB8\x94\xE0\xB8\xAD\xE0\xB8\xB7\xE0\xB9\x88"
              "\xE0\xB8\x99\xE0\xB9\x86\xE0\xB8\xAB\xE0\xB8\xA3\xE0\xB8\xB7\xE0\xB8\xAD"
              "\xE0\xB9\x84\xE0\xB8\xA1\xE0\xB9\x88 \n\r");
}

} // namespace
} // namespace tolvik::test
