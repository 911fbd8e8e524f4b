// tolvik-cli with --timing fast: the options, and each command at the fast
// profile against the simulated chip's timing checks in virtual time.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

const std::string Cli = TOLVIK_CLI_PATH;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class FastTimingTest : public ::testing::Test {
protected:
    TRunResult Sim(const std::string& device, TArgs args) {
        args.insert(args.begin(), {"--backend", "sim", "--virtual-time", "--device", device});
        return RunProgram(Cli, args, Dir.Path());
    }
    TTempDir Dir;
};

TEST_F(FastTimingTest, OptionErrorsAreUsageErrors) {
    const std::vector<TArgs> cases{
        {"--timing", "quick", "id"},
        {"--timing"},
        {"--bit-delay", "2", "id"}, // only with --timing fast
        {"--timing", "fast", "--bit-delay", "x", "id"},
        {"--timing", "fast", "--bit-delay", "-1", "id"},
        {"--timing", "fast", "--bit-delay", "1001", "id"},
    };
    for (const TArgs& args : cases) {
        const TRunResult r = RunProgram(Cli, args, Dir.Path());
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(Contains(r.Err, "--help")) << r.Err;
    }
}

// Every command that talks to the chip, at the fast profile and at a slower
// bit delay, without a single violation; a bit delay of 0 leaves no setup
// or hold time, and the chip says so.
TEST_F(FastTimingTest, CommandsRunCleanAndTheBitDelayReachesTheLines) {
    const std::string chip = Dir / "chip.hex";
    WriteFile(chip, ":0400000001308A0041\n:02400E00323F3F\n:00000001FF\n");
    for (const std::string device : {"877", "877a"}) {
        for (const TArgs& command : std::vector<TArgs>{{"id"},
                                                       {"read", Dir / "out.hex"},
                                                       {"blank-check"},
                                                       {"erase"},
                                                       {"verify", chip}}) {
            for (const std::string delay : {"1", "7"}) {
                TArgs args = command;
                args.insert(args.end(),
                            {"--timing", "fast", "--bit-delay", delay, "--sim-load", chip});
                const TRunResult r = Sim(device, args);
                const bool blankCheck = command[0] == "blank-check";
                EXPECT_EQ(r.Status, blankCheck ? 1 : 0) << device << " " << command[0] << r.Err;
                EXPECT_FALSE(Contains(r.Err, "Simulated chip")) << r.Err;
            }
        }
        const TRunResult tooFast =
            Sim(device, {"read", Dir / "out.hex", "--timing", "fast", "--bit-delay", "0"});
        EXPECT_TRUE(Contains(tooFast.Err, "setup: at least 100 ns")) << tooFast.Err;
    }
}

} // namespace
} // namespace tolvik::test
