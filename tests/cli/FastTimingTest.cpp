// tolvik-cli with --timing fast: the options, and each command at the fast
// profile against the simulated chip's timing checks in virtual time.
#include "tests/cli/CliRunner.h"
#include "tests/cli/VcdReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

const std::string Cli = TOLVIK_CLI_PATH;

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
        {"--timing", "spec", "--bit-delay", "2", "id"}, // only with --timing fast
        {"--bit-delay", "0", "id"}, // no setup or hold left around the clock edges
        {"--timing", "fast", "--bit-delay", "x", "id"},
        {"--timing", "fast", "--bit-delay", "-1", "id"},
        {"--timing", "fast", "--bit-delay", "1001", "id"},
        {"--timing", "fast", "--exact", "--device", "877a", "program", "x.hex"},
    };
    for (const TArgs& args : cases) {
        const TRunResult r = RunProgram(Cli, args, Dir.Path());
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(Contains(r.Err, "--help")) << r.Err;
    }
}

// Every command that talks to the chip, at the fast profile and at a slower
// bit delay, without a single violation.
TEST_F(FastTimingTest, CommandsRunCleanAndTheBitDelayReachesTheLines) {
    const std::string chip = Dir / "chip.hex";
    WriteFile(chip, ":0400000001308A0041\n:02400E00323F3F\n:00000001FF\n");
    for (const std::string device : {"877", "877a"}) {
        for (const TArgs& command : std::vector<TArgs>{
                 {"id"}, {"read", Dir / "out.hex"}, {"blank-check"}, {"erase"}, {"verify", chip}}) {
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
    }
}

// The bit delay in use, as -v says it: --bit-delay when given, else the
// board's, and where that came from.
TEST_F(FastTimingTest, TheBitDelayIsTheBoardsUnlessGiven) {
    WriteFile(Dir / "long-cable", "vpp 5\nvdd 3\nclock 2\ndata 1\ndata-in 10\nbit-delay 25\n");
    struct TCase {
        TArgs Args;
        const char* Says;
    };
    const std::vector<TCase> cases{
        {{}, "Timing: fast, bit delay 10 us (the board's: data out on control pin 1, whose rising "
             "edge is slow), programming"},
        {{"--bit-delay", "1"}, "Timing: fast, bit delay 1 us, programming"},
        {{"--bit-delay", "40"}, "Timing: fast, bit delay 40 us, programming"},
        {{"--board", "tait-7407-4066"},
         "Timing: fast, bit delay 1 us (the board's: clock and data out on data pins)"},
        {{"--wiring", "vpp=5,clock=17,data=2,data-in=10"},
         "Timing: fast, bit delay 10 us (the board's: clock on control pin 17"},
        {{"--board", Dir / "long-cable"}, "Timing: fast, bit delay 25 us (the board's own)"},
        {{"--board", Dir / "long-cable", "--bit-delay", "3"}, "Timing: fast, bit delay 3 us, "},
        {{"--timing", "spec"}, "Timing: spec (the window's waits), programming"},
    };
    for (const TCase& c : cases) {
        TArgs args = c.Args;
        args.insert(args.end(), {"-v", "id"});
        const TRunResult r = Sim("877a", args);
        EXPECT_EQ(r.Status, 0) << ::testing::PrintToString(c.Args) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Says)) << ::testing::PrintToString(c.Args) << r.Err;
    }
}

// The shortest time the clock stays high in the VCD, in ns.
std::int64_t ShortestClockHighNs(const TVcdFile& vcd) {
    std::int64_t shortest = std::numeric_limits<std::int64_t>::max();
    std::int64_t rose = -1;
    for (const TVcdChange& change : vcd.Signals.at("clock")) {
        if (change.Value == '1' && rose < 0)
            rose = change.Time;
        else if (change.Value == '0' && rose >= 0) {
            shortest = std::min(shortest, change.Time - rose);
            rose = -1;
        }
    }
    return shortest;
}

// On the default board the simulated chip sees the board's longer halves
// all through a program and verify of the whole example, and records no
// violation; a data-pin board, or the user's 1 us, keeps the short ones
// (500 ns waits, and the port's write time).
TEST_F(FastTimingTest, TheDefaultBoardsChipSeesTheLongerHalves) {
    struct TCase {
        TArgs Args;
        bool LongHalves; // every clock high at least 10 us, else none above 1 us
    };
    const std::vector<TCase> cases{
        {{}, true},
        {{"--bit-delay", "1"}, false},
        {{"--board", "tait-7407-4066"}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Args));
        const std::string vcd = Dir / "run.vcd";
        TArgs args{"program", TOLVIK_EEPROM877A_HEX, "--vcd", vcd};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRunResult r = Sim("877a", args);
        EXPECT_EQ(r.Status, 0) << r.Err;
        EXPECT_EQ(r.Err, "");
        const TVcdFile lines = ParseVcd(ReadFile(vcd));
        ASSERT_EQ(lines.Error, "");
        if (c.LongHalves)
            EXPECT_GE(ShortestClockHighNs(lines), 10'000);
        else
            EXPECT_LE(ShortestClockHighNs(lines), 1'000);
    }
}

// The whole chip under the fast timing: the example with IDs, data EEPROM
// and a configuration word, and a file whose records come out of order and
// straddle block edges; the window's verify then finds every cell in place.
TEST_F(FastTimingTest, ProgramWritesTheWholeChip) {
    const std::string scattered = Dir / "scattered.hex";
    WriteFile(scattered, Record(0x0014, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0x0A}) + // words 0x0A-0x0E
                             Record(0x0002, {0x11, 0x22, 0x33, 0x04}) +      // words 1-2
                             Record(0x0040, {0x55, 0x15}) +                  // word 0x20
                             Record(0x000E, {0x66, 0x06, 0x77, 0x07}) +      // words 7-8
                             Record(0x400E, {0x32, 0x3F}) + ":00000001FF\n");
    for (const std::string device : {"877", "877a"}) {
        for (const std::string& file :
             {std::string(device == "877" ? TOLVIK_EEPROM877_HEX : TOLVIK_EEPROM877A_HEX),
              scattered}) {
            SCOPED_TRACE(device + " " + file);
            const TRunResult program =
                Sim(device, {"program", file, "--timing", "fast", "--sim-dump", Dir / "chip.hex"});
            EXPECT_EQ(program.Status, 0) << program.Err;
            EXPECT_EQ(program.Err, "");
            const TRunResult verify = Sim(device, {"verify", file, "--sim-load", Dir / "chip.hex"});
            EXPECT_EQ(verify.Status, 0) << verify.Err << verify.Out;
        }
    }
}

// A chip slower than its documents cannot keep up with the fast waits:
// program fails at the first word, never reports success.
TEST_F(FastTimingTest, SlowChipFailsAtTheFirstWord) {
    for (const std::string device : {"877", "877a"}) {
        const TRunResult r =
            Sim(device, {"program", device == "877" ? TOLVIK_BLINK877_HEX : TOLVIK_BLINK877A_HEX,
                         "--timing", "fast", "--sim-fault", "slow:1.5"});
        EXPECT_EQ(r.Status, 1) << device << r.Out;
        EXPECT_TRUE(Contains(r.Out + r.Err, "Verify error ! at Address 0000H")) << r.Out << r.Err;
    }
}

} // namespace
} // namespace tolvik::test
