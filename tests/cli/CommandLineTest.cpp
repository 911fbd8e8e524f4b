// The command line's own rules, through the real binary: the option table's
// refusals, the file checked before any port, the configuration word
// decoded, and the waits lengthened for a slow chip.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

class CommandLineTest : public ::testing::Test {
protected:
    TRunResult Run(const TArgs& args, const std::string& input = {}) {
        return RunProgram(TOLVIK_CLI_PATH, args, Dir.Path(), input);
    }
    TRunResult Sim(const std::string& chip, TArgs args) {
        args.insert(args.begin(), {"--backend", "sim", "--virtual-time", "--sim-chip", chip});
        return Run(args);
    }
    TTempDir Dir;
};

struct TRefusal {
    TArgs Args;
    const char* Says;
};

TEST_F(CommandLineTest, RefusesWhatItWouldOtherwiseIgnore) {
    const std::vector<TRefusal> cases{
        {{"-q", "-v", "id"}, "-q and -v do not go together"},
        {{"-qv", "id"}, "-q and -v do not go together"},
        {{"--help=foo"}, "--help takes no value"},
        {{"--force=yes", "id"}, "--force takes no value"},
        {{"--device", "877", "--exact", "--bit-delay", "50", "program", "x.hex"},
         "--bit-delay does not go with --exact"},
        {{"--device", "877", "--exact", "--wait-scale", "2", "program", "x.hex"},
         "--wait-scale does not go with --exact"},
        {{"--wait-scale", "0.5", "id"}, "--wait-scale takes a factor from 1 to 10"},
        {{"--wait-scale", "11", "id"}, "--wait-scale takes a factor from 1 to 10"},
        {{"--wait-scale", "2x", "id"}, "--wait-scale takes a factor from 1 to 10"},
        {{"--wait-scale"}, "--wait-scale needs a value"},
        {{"config", "x.hex"}, "config FILE needs a part named with --device"},
        {{"check"}, "check needs a file name"},
        {{"--devcie", "877", "id"}, "did you mean '--device'?"},
        {{"-x", "id"}, "unknown option -x"},
    };
    for (const TRefusal& c : cases) {
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(c.Args);
        EXPECT_TRUE(Contains(r.Err, c.Says)) << ::testing::PrintToString(c.Args) << ": " << r.Err;
    }
}

// -q and -v stack: -qq leaves even the answer out, -vv adds every wait.
TEST_F(CommandLineTest, VerbosityStacks) {
    struct TCase {
        TArgs Flags;
        bool Answer;  // "PIC16F877A rev 0"
        bool Waits;   // "wait half bit"
        bool Details; // "Timing: fast"
    };
    const std::vector<TCase> cases{
        {{"-qq"}, false, false, false}, {{"-q"}, true, false, false},
        {{}, true, false, false},       {{"-v"}, true, false, true},
        {{"-vv"}, true, true, true},    {{"-v", "--verbose"}, true, true, true},
    };
    for (const TCase& c : cases) {
        TArgs args = c.Flags;
        args.push_back("id");
        const TRunResult r = Sim("877a", args);
        const std::string flags = ::testing::PrintToString(c.Flags);
        EXPECT_EQ(r.Status, 0) << flags << r.Err;
        EXPECT_EQ(Contains(r.Out, "PIC16F877A rev 0"), c.Answer) << flags << r.Out;
        // Details are diagnostics: on stderr, beside the errors.
        EXPECT_EQ(Contains(r.Err, "wait half bit: 10 us"), c.Waits) << flags << r.Err;
        EXPECT_EQ(Contains(r.Err, "Timing: fast, bit delay 10 us"), c.Details) << flags << r.Err;
    }
}

// A bad file is refused before the port is opened: with no port to be had
// (--backend none) the answer is still the file's fault, exit 2, not 3.
TEST_F(CommandLineTest, FileIsCheckedBeforeAnyPort) {
    WriteFile(Dir / "checksum.hex", ":020000000528D2\n" + EndRecord);
    WriteFile(Dir / "twice.hex", Record(0, {0x05, 0x28}) + Record(0, {0x06, 0x28}) + EndRecord);
    WriteFile(Dir / "beyond.hex", Record(0x4400, {0x55, 0x00}) + EndRecord);
    WriteFile(Dir / "4k.hex", Record(0x1000, {0x05, 0x28}) + EndRecord);
    struct TCase {
        TArgs Args;
        const char* Says;
    };
    const std::vector<TCase> cases{
        {{"program", Dir / "missing.hex"}, "No such file or directory"},
        {{"program", Dir / "checksum.hex"}, "checksum"},
        {{"verify", Dir / "twice.hex"}, "is given another value"},
        {{"program", Dir / "beyond.hex"}, "data EEPROM byte 256"},
        {{"--device", "870", "check", Dir / "4k.hex"}, "the PIC16F870 has 2048 program words"},
        {{"check", Dir / "checksum.hex"}, "checksum"},
    };
    for (const TCase& c : cases) {
        TArgs args{"--backend", "none", "--trace", Dir / "trace.txt"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(c.Args) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Says)) << r.Err;
        EXPECT_FALSE(Contains(r.Err, "No port access")) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "trace.txt")) << "a port was opened";
    }
}

TEST_F(CommandLineTest, CheckSaysWhatTheFileHoldsAndWhichPartsItFits) {
    // A word at 0x0800 is beyond the 2K parts; the configuration word is
    // the 877A's with HS oscillator and the watchdog off.
    WriteFile(Dir / "4k.hex",
              Record(0x1000, {0x05, 0x28}) + Record(0x400E, {0x72, 0x3F}) + EndRecord);
    struct TCase {
        TArgs Args;
        int Status;
        std::vector<std::string> Says; // on stdout for 0, stderr for 2
    };
    const std::vector<TCase> cases{
        {{"check", Dir / "4k.hex"},
         0,
         {"1 program word (0x0800), 0 ID words, the configuration word 0x3F72 and 0 data "
          "EEPROM bytes",
          "Fits 873, 874, 876, 877, 873A, 874A, 876A, 877A",
          "Configuration word 0x3F72 (PIC16F873):", "Configuration word 0x3F72 (PIC16F873A):",
          "FOSC1:FOSC0 (1:0) = 10  HS oscillator", "WRT1:WRT0 (10:9)  = 11  write protection off"}},
        {{"check", Dir / "4k.hex", "--device", "877a"},
         0,
         {"Fits the PIC16F877A", "Configuration word 0x3F72 (PIC16F877A):"}},
        {{"check", Dir / "4k.hex", "--device", "872"},
         2,
         {"does not fit the PIC16F872", "program word 0x0800",
          "the PIC16F872 has 2048 program words"}},
        {{"check", TOLVIK_EEPROM877A_HEX}, 0, {"4 ID words", "15 data EEPROM bytes (0x00-0x0E)"}},
    };
    for (const TCase& c : cases) {
        const TRunResult r = Run(c.Args);
        EXPECT_EQ(r.Status, c.Status) << ::testing::PrintToString(c.Args) << r.Err;
        for (const std::string& text : c.Says)
            EXPECT_TRUE(Contains(c.Status == 0 ? r.Out : r.Err, text)) << text << "\n"
                                                                       << r.Out << r.Err;
    }
}

// The file's word and the chip's are decoded alike, by the part's fields.
TEST_F(CommandLineTest, ConfigNamesTheFieldsOfTheFileAndOfTheChip) {
    WriteFile(Dir / "config.hex", Record(0x400E, {0x72, 0x3F}) + EndRecord);
    const std::vector<std::string> fields877a{
        "Configuration word 0x3F72 (PIC16F877A):",
        "CP (13)           = 1   code protection off",
        "DEBUG (11)        = 1   in-circuit debugger off",
        "WRT1:WRT0 (10:9)  = 11  write protection off",
        "CPD (8)           = 1   data EEPROM protection off",
        "LVP (7)           = 0   low-voltage programming off",
        "BOREN (6)         = 1   brown-out reset on",
        "PWRTEN (3)        = 0   power-up timer on",
        "WDTEN (2)         = 0   watchdog off",
        "FOSC1:FOSC0 (1:0) = 10  HS oscillator",
    };
    const TRunResult file =
        Run({"--backend", "none", "-q", "config", Dir / "config.hex", "--device", "877a"});
    EXPECT_EQ(file.Status, 0) << file.Err;
    for (const std::string& field : fields877a)
        EXPECT_TRUE(Contains(file.Out, field)) << field << "\n" << file.Out;

    const std::string chip = Dir / "chip.hex";
    ASSERT_EQ(Sim("877a", {"program", Dir / "config.hex", "--sim-dump", chip}).Status, 0);
    const TRunResult read = Sim("877a", {"config", "--sim-load", chip});
    EXPECT_EQ(read.Status, 0) << read.Err;
    for (const std::string& field : fields877a)
        EXPECT_TRUE(Contains(read.Out, field)) << field << "\n" << read.Out;

    // The 87X's layout: two code-protection pairs, one WRT bit, BODEN.
    const TRunResult other = Run({"config", Dir / "config.hex", "--device", "876"});
    EXPECT_TRUE(Contains(other.Out, "CP1:CP0 (5:4)     = 11  code protection off")) << other.Out;
    EXPECT_TRUE(Contains(other.Out, "BODEN (6)")) << other.Out;

    WriteFile(Dir / "noconfig.hex", Record(0, {0x05, 0x28}) + EndRecord);
    const TRunResult none = Run({"config", Dir / "noconfig.hex", "--device", "877"});
    EXPECT_EQ(none.Status, 2);
    EXPECT_TRUE(Contains(none.Err, "holds no configuration word")) << none.Err;
}

// A chip slower than its data sheet fails under the waits as they are and
// programs with them lengthened; the failure says what to try.
TEST_F(CommandLineTest, WaitScaleProgramsASlowChip) {
    struct TCase {
        TArgs Timing;
        const char* Fault;
        int Status;
    };
    const std::vector<TCase> cases{
        {{}, "slow:1.5", 1},
        {{"--wait-scale", "2"}, "slow:1.5", 0},
        {{"--timing", "spec"}, "slow:2", 1},
        {{"--timing", "spec", "--wait-scale", "2"}, "slow:2", 0},
    };
    for (const char* chip : {"877", "877a"}) {
        for (const TCase& c : cases) {
            TArgs args{"--sim-fault", c.Fault, "program", TOLVIK_EEPROM877A_HEX};
            if (std::string(chip) == "877")
                args.back() = TOLVIK_EEPROM877_HEX;
            args.insert(args.end(), c.Timing.begin(), c.Timing.end());
            const TRunResult r = Sim(chip, args);
            const std::string name = std::string(chip) + " " + ::testing::PrintToString(c.Timing);
            EXPECT_EQ(r.Status, c.Status) << name << r.Err;
            if (c.Status != 0)
                EXPECT_TRUE(Contains(r.Err, "--wait-scale 2")) << name << r.Err;
            else
                EXPECT_EQ(r.Err, "") << name;
        }
    }
}

} // namespace
} // namespace tolvik::test
