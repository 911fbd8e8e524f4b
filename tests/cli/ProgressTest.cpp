// The progress bar as a terminal shows it: util-linux's script gives the
// command a terminal, and the bar's redraws are read back from it.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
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

// The 877A's EEPROM example programmed in real time under the timing given.
TBarSeen Watch(const std::string& timing) {
    TTempDir dir;
    const std::string command = std::string(TOLVIK_CLI_PATH) +
                                " --backend sim --device 877a --timing " + timing + " program " +
                                TOLVIK_EEPROM877A_HEX;
    const TRunResult r = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"}, dir.Path());
    EXPECT_EQ(r.Status, 0) << r.Out << r.Err;
    // "data EEPROM [###...]  45%  30/54 cells  0.2 s, 0.2 s left"
    const std::regex draw(
        R"(([a-zA-Z -]+) \[[#.]+\] +\d+%  (\d+)/(\d+) cells  ([0-9.]+) s(, [0-9.]+ s left)?)");
    TBarSeen seen;
    seen.Out = r.Out;
    std::set<std::string> timesAtOneCount;
    std::string lastCount;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line, '\r');) {
        std::smatch m;
        if (!std::regex_search(line, m, draw))
            continue;
        if (seen.Steps.empty() || seen.Steps.back() != m[1].str())
            seen.Steps.push_back(m[1].str());
        seen.TimeLeftShown = seen.TimeLeftShown || m[5].matched;
        if (m[2].str() != lastCount) {
            lastCount = m[2].str();
            timesAtOneCount.clear();
        }
        timesAtOneCount.insert(m[4].str());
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

} // namespace
} // namespace tolvik::test
