// The progress bar as a terminal shows it: util-linux's script gives the
// command a terminal, and the bar's redraws are read back from it.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace tolvik::test {
namespace {

TEST(ProgressBar, ShowsCellsTimeLeftAndMovesDuringLongWaits) {
    const std::string script = "/usr/bin/script";
    if (!std::filesystem::exists(script))
        GTEST_SKIP() << "script (util-linux) not installed";
    TTempDir dir;
    // Real time under the window's waits: the last word's cycles and the
    // configuration word's take a second with no cell finished.
    const std::string command = std::string(TOLVIK_CLI_PATH) +
                                " --backend sim --device 877a --timing spec program " +
                                TOLVIK_BLINK877A_HEX;
    const TRunResult r = RunProgram(script, {"-qec", command, "/dev/null"}, dir.Path());
    ASSERT_EQ(r.Status, 0) << r.Out << r.Err;
    // "program [###...]  45%  10/22 cells  0.2 s, 0.2 s left"
    const std::regex draw(
        R"(program \[[#.]+\] +\d+%  (\d+)/(\d+) cells  ([0-9.]+) s(, [0-9.]+ s left)?)");
    std::set<std::string> timesAtOneCount;
    std::string lastCount;
    bool timeLeftShown = false;
    std::istringstream lines(r.Out);
    for (std::string line; std::getline(lines, line, '\r');) {
        std::smatch m;
        if (!std::regex_search(line, m, draw))
            continue;
        timeLeftShown = timeLeftShown || m[4].matched;
        if (m[1].str() != lastCount) {
            lastCount = m[1].str();
            timesAtOneCount.clear();
        }
        timesAtOneCount.insert(m[3].str());
        if (timesAtOneCount.size() >= 3)
            break; // the time moved twice while no cell was finished
    }
    EXPECT_TRUE(timeLeftShown) << r.Out;
    EXPECT_GE(timesAtOneCount.size(), 3U) << "the bar stood still during a long wait\n" << r.Out;
}

} // namespace
} // namespace tolvik::test
