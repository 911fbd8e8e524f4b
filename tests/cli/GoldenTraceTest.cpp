// tolvik-cli's commands on the simulated chip in virtual time, traced with
// --trace and held to the checked-in golden traces.
#include "tests/support/GoldenTrace.h"
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolvik::test {
namespace {

const std::string Cli = TOLVIK_CLI_PATH;

struct TGoldenCommand {
    std::vector<std::string> Args; // after the file-less options; FILE stands for golden.hex
    const char* Name;
    bool Digest;     // a long trace (a whole-chip read): kept as a digest
    bool Programmed; // starts from a chip that holds golden.hex; else from a blank chip
};

// Each command on a chip of its own, so that a case never depends on what
// the one before left; the run must exit 0, and with it break none of the
// simulated chip's rules.
TEST(CliGoldenTraceTest, CommandsKeepTheirLines) {
    const std::vector<TGoldenCommand> commands = {
        {{"program", "FILE"},
         "program",
         true,
         false}, // the 260 reads of the cells the file leaves out
        {{"verify", "FILE"}, "verify", false, true},
        {{"read", "OUT"}, "read", true, true},
        {{"id"}, "id", false, true},
        {{"reset"}, "reset", false, true},
        {{"erase"}, "erase", false, true},
        {{"blank-check"}, "blank-check", true, false},
    };
    for (const char* device : {"877", "877a"}) {
        for (const TGoldenCommand& c : commands) {
            SCOPED_TRACE(std::string(device) + " " + c.Name);
            TTempDir dir;
            const std::string trace = dir / "trace.txt";
            std::vector<std::string> args = {"--backend", "sim",     "--virtual-time",
                                             "--timing",  "spec",    "--device",
                                             device,      "--trace", trace};
            if (c.Programmed) {
                args.push_back("--sim-load");
                args.push_back(GoldenPath("golden.hex"));
            }
            for (const std::string& a : c.Args)
                args.push_back(a == "FILE"  ? GoldenPath("golden.hex")
                               : a == "OUT" ? dir / "out.hex"
                                            : a);
            const TRunResult r = RunProgram(Cli, args, dir.Path());
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_EQ(r.Err.find("Simulated chip:"), std::string::npos) << r.Err;
            const std::string text = ReadFile(trace);
            const std::string name = std::string("cli-") + c.Name + "-" + device + ".trace";
            EXPECT_TRUE(MatchesGolden(name, c.Digest ? TraceDigest(text) : text));
        }
    }
}

// The shortest fast timing (the default of a board on data pins only; the
// default board takes a longer one), each family on its own simulated chip: the
// 87XA's blocks and separate verify pass, the 87X word by word, erased
// words of the file only read back. fast.hex holds an erased word among
// program words and words whose low byte alone is 0xFF (0x22FF, 0x3EFF,
// the configuration word 0x3DFF): they are written like any other.
// Program starts from a blank chip; verify and read from what it left.
TEST(CliGoldenTraceTest, FastPathKeepsItsLines) {
    for (const char* device : {"877", "877a"}) {
        SCOPED_TRACE(device);
        TTempDir dir;
        const std::string chip = dir / "chip.hex";
        const auto run = [&](const std::string& command, std::vector<std::string> args,
                             bool digest) {
            SCOPED_TRACE(command);
            const std::string trace = dir / (command + ".trace");
            args.insert(args.begin(), {"--backend", "sim", "--virtual-time", "--device", device,
                                       "--bit-delay", "1", "--trace", trace, command});
            const TRunResult r = RunProgram(Cli, args, dir.Path());
            EXPECT_EQ(r.Status, 0) << r.Err;
            EXPECT_EQ(r.Err.find("Simulated chip:"), std::string::npos) << r.Err;
            const std::string text = ReadFile(trace);
            const std::string name = "cli-fast-" + command + "-" + device + ".trace";
            EXPECT_TRUE(MatchesGolden(name, digest ? TraceDigest(text) : text));
            return r;
        };
        const std::string file = GoldenPath("fast.hex");
        run("program", {file, "--sim-dump", chip}, true);
        // The words a skip of 0x..FF would have left erased, as the chip holds them.
        const std::string dump = ReadFile(chip);
        EXPECT_TRUE(Contains(dump, "FF22FF3E")) << dump;
        EXPECT_TRUE(Contains(dump, "FF3D")) << dump;
        run("verify", {file, "--sim-load", chip}, false);
        run("read", {dir / "out.hex", "--sim-load", chip}, true);
        EXPECT_TRUE(Contains(ReadFile(dir / "out.hex"), "FF22FF3E"));
    }
}

// The window's run byte for byte: `program --exact` traces the start-up
// (the lines at rest, five lines), the window's run on the same file, and
// the release of the lines at the end (two lines).
TEST(CliGoldenTraceTest, ExactProgramIsTheWindowsRun) {
    constexpr std::size_t StartUpLines = 5;
    constexpr std::size_t ReleaseLines = 2;
    for (const char* device : {"877", "877a"}) {
        SCOPED_TRACE(device);
        TTempDir dir;
        const TRunResult r =
            RunProgram(Cli,
                       {"--backend", "sim", "--virtual-time", "--device", device, "--trace",
                        dir / "trace.txt", "program", "--exact", GoldenPath("golden.hex")},
                       dir.Path());
        ASSERT_EQ(r.Status, 0) << r.Err;
        const std::vector<std::string> lines = TraceLines(ReadFile(dir / "trace.txt"));
        const std::vector<std::string> window =
            TraceLines(ReadFile(GoldenPath(std::string("window-run-") + device + ".trace")));
        ASSERT_FALSE(window.empty());
        ASSERT_EQ(lines.size(), StartUpLines + window.size() + ReleaseLines);
        EXPECT_TRUE(std::equal(window.begin(), window.end(),
                               lines.begin() + static_cast<std::ptrdiff_t>(StartUpLines)));
    }
}

} // namespace
} // namespace tolvik::test
