// The progress bar as a terminal shows it: util-linux's script gives the
// command a terminal, and the bar's redraws are read back from it.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cctype>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

struct TBarSeen {
    std::vector<std::string> Steps; // the labels, in the order shown
    std::size_t LongestStill = 0;   // the most times drawn at one count of cells
    bool TimeLeftShown = false;
    std::string Out;
};

// One drawing of the bar, as "data EEPROM [###...]  45%  30/54 cells  0.2 s,
// 0.2 s left", found anywhere in a line. Parsed by hand: GCC 12's <regex>
// does not build warning-free under the sanitizers' -O1.
struct TDraw {
    std::string Step;
    std::string Cells; // the count done
    std::string Seconds;
    bool TimeLeft = false;
    double LeftSeconds = 0;
};

std::optional<TDraw> FindDraw(const std::string& line) {
    const auto isDigit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
    const auto isLabel = [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == ' ' || c == '-';
    };
    // Takes the run of characters that pass `keep` from `at` on; empty when none.
    const auto take = [&line](std::size_t& at, auto keep) {
        const std::size_t from = at;
        while (at < line.size() && keep(line[at]))
            ++at;
        return line.substr(from, at - from);
    };
    const auto literal = [&line](std::size_t& at, const std::string& text) {
        if (line.compare(at, text.size(), text) != 0)
            return false;
        at += text.size();
        return true;
    };
    for (std::size_t open = line.find(" ["); open != std::string::npos;
         open = line.find(" [", open + 1)) {
        std::size_t start = open;
        while (start > 0 && isLabel(line[start - 1]))
            --start;
        if (start == open)
            continue;
        TDraw draw;
        draw.Step = line.substr(start, open - start);
        std::size_t at = open + 2;
        if (take(at, [](char c) { return c == '#' || c == '.'; }).empty() || !literal(at, "]") ||
            take(at, [](char c) { return c == ' '; }).empty() || take(at, isDigit).empty() ||
            !literal(at, "%  "))
            continue;
        draw.Cells = take(at, isDigit);
        if (draw.Cells.empty() || !literal(at, "/") || take(at, isDigit).empty() ||
            !literal(at, " cells  "))
            continue;
        draw.Seconds = take(at, [&](char c) { return isDigit(c) || c == '.'; });
        if (draw.Seconds.empty() || !literal(at, " s"))
            continue;
        std::size_t left = at;
        std::string leftSeconds;
        draw.TimeLeft = literal(left, ", ") &&
                        !(leftSeconds = take(left, [&](char c) { return isDigit(c) || c == '.'; }))
                             .empty() &&
                        literal(left, " s left");
        if (draw.TimeLeft)
            draw.LeftSeconds = std::stod(leftSeconds);
        return draw;
    }
    return std::nullopt;
}

// The 877A's EEPROM example programmed in real time under the timing given.
TBarSeen Watch(const std::string& timing) {
    TTempDir dir;
    const std::string command = std::string(TOLVIK_CLI_PATH) +
                                " --backend sim --device 877a --timing " + timing + " program " +
                                TOLVIK_EEPROM877A_HEX;
    const TRunResult r = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, dir.Path());
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    TBarSeen seen;
    seen.Out = r.Out;
    std::set<std::string> timesAtOneCount;
    std::string lastCount;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line, '\r');) {
        const std::optional<TDraw> draw = FindDraw(line);
        if (!draw)
            continue;
        if (seen.Steps.empty() || seen.Steps.back() != draw->Step)
            seen.Steps.push_back(draw->Step);
        seen.TimeLeftShown = seen.TimeLeftShown || draw->TimeLeft;
        if (draw->Cells != lastCount) {
            lastCount = draw->Cells;
            timesAtOneCount.clear();
        }
        timesAtOneCount.insert(draw->Seconds);
        seen.LongestStill = std::max(seen.LongestStill, timesAtOneCount.size());
    }
    return seen;
}

class ProgressBar : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists("/usr/bin/script"))
            GTEST_SKIP() << "script (util-linux) not installed";
    }
};

// Under the window's waits the 877A's erased EEPROM bytes are read back for
// a second with no cell of the file's finished: the time still moves.
TEST_F(ProgressBar, NamesEachStepAndMovesDuringLongWaits) {
    const TBarSeen spec = Watch("spec");
    EXPECT_TRUE(spec.TimeLeftShown) << spec.Out;
    EXPECT_GE(spec.LongestStill, 3U) << "the bar stood still during a long wait\n" << spec.Out;
    const std::vector<std::string> wordByWord{"program",      "erase",       "program memory",
                                              "ID locations", "data EEPROM", "configuration word"};
    EXPECT_EQ(spec.Steps, wordByWord) << spec.Out;
    // Eight words a cycle, then the blocks read back in a pass of their own.
    const TBarSeen fast = Watch("fast");
    const std::vector<std::string> blocks{"program",           "erase",        "program memory",
                                          "read-back",         "ID locations", "data EEPROM",
                                          "configuration word"};
    EXPECT_EQ(fast.Steps, blocks) << fast.Out;
}

// A file with a word far after 33 near 0: between the two the chip's
// counter is stepped thousands of times, most of the command's time. The
// bar moves during it, and the time left counts the increments still to go:
// --exact to 0x1FFF (8158 increments, some 8 s of the window's timing, on
// the virtual clock), and program under the window's timing in real time to
// 0x0500 (1247 increments, about 1.2 s).
TEST_F(ProgressBar, MovesAndTellsTheTimeLeftWhileTheCounterIsSteppedFar) {
    struct TCase {
        const char* Options;
        const char* FarRecord; // one word at the far address
        const char* Result;
        double Left;           // seconds at least, shown during the move
    };
    for (const TCase& c : {
             TCase{"--virtual-time --exact", ":023FFE00563437\n",
                   "Down load data 35 words complete", 4.0},
             TCase{"--timing spec", ":020A000056346A\n", "Programmed and verified 34 program words",
                   0.5},
         }) {
        SCOPED_TRACE(c.Options);
        TTempDir dir;
        std::string text;
        for (int first = 0; first < 33; first += 16) {
            const int count = std::min(16, 33 - first);
            char field[16];
            std::snprintf(field, sizeof field, ":%02X%04X00", count * 2, first * 2);
            std::string record = field;
            int sum = count * 2 + first * 2;
            for (int i = 0; i < count; ++i) {
                std::snprintf(field, sizeof field, "%02X28", first + i);
                record += field;
                sum += first + i + 0x28;
            }
            std::snprintf(field, sizeof field, "%02X\n", (256 - sum % 256) % 256);
            text += record + field;
        }
        text += std::string(c.FarRecord) + ":02400E00723FFF\n:00000001FF\n";
        const std::string file = dir / "far.hex";
        WriteFile(file, text);
        const std::string command = std::string(TOLVIK_CLI_PATH) + " --backend sim --device 877 " +
                                    c.Options + " program " + file;
        const TRunResult r =
            RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, dir.Path());
        ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
        ASSERT_NE(r.Out.find(c.Result), std::string::npos) << r.Out;
        // Drawn while 33 words are written and the counter moves: the time
        // goes on, and what is left is most of the command.
        std::set<std::string> times;
        double mostLeft = 0;
        std::istringstream lines(r.Out);
        for (std::string line; std::getline(lines, line, '\r');) {
            const std::optional<TDraw> draw = FindDraw(line);
            if (!draw || draw->Cells != "33")
                continue;
            times.insert(draw->Seconds);
            mostLeft = std::max(mostLeft, draw->LeftSeconds);
        }
        EXPECT_GE(times.size(), 3U) << r.Out;
        EXPECT_GT(mostLeft, c.Left) << r.Out;
    }
}

} // namespace
} // namespace tolvik::test
