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

TEST(ProgressBar, ShowsStepCellsTimeLeftAndMovesDuringLongWaits) {
    const std::string script = "/usr/bin/script";
    if (!std::filesystem::exists(script))
        GTEST_SKIP() << "script (util-linux) not installed";
    TTempDir dir;
    // Real time under the window's waits: the last word's cycles and the
    // configuration word's take a second with no cell finished.
    const std::string command = std::string(TOLVIK_CLI_PATH) +
                                " --backend sim --device 877a --timing spec program " +
                                TOLVIK_EEPROM877A_HEX;
    const TRunResult r = RunProgram(script, {"-qec", command, "/dev/null"}, dir.Path());
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    // "data EEPROM [###...]  45%  30/54 cells  0.2 s, 0.2 s left"
    const std::regex draw(
        R"(([a-zA-Z ]+) \[[#.]+\] +\d+%  (\d+)/(\d+) cells  ([0-9.]+) s(, [0-9.]+ s left)?)");
    std::vector<std::string> steps;
    std::set<std::string> timesAtOneCount;
    std::string lastCount;
    bool timeLeftShown = false;
    std::size_t longestStill = 0;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line, '\r');) {
        std::smatch m;
        if (!std::regex_search(line, m, draw))
            continue;
        if (steps.empty() || steps.back() != m[1].str())
            steps.push_back(m[1].str());
        timeLeftShown = timeLeftShown || m[5].matched;
        if (m[2].str() != lastCount) {
            lastCount = m[2].str();
            timesAtOneCount.clear();
        }
        timesAtOneCount.insert(m[4].str());
        longestStill = std::max(longestStill, timesAtOneCount.size());
    }
    EXPECT_TRUE(timeLeftShown) << r.Out;
    // The time moved twice while no cell was finished.
    EXPECT_GE(longestStill, 3U) << "the bar stood still during a long wait\n" << r.Out;
    const std::vector<std::string> expected{"program",      "erase",       "program memory",
                                            "ID locations", "data EEPROM", "configuration word"};
    EXPECT_EQ(steps, expected) << r.Out;
}

} // namespace
} // namespace tolvik::test
