// Signals during a command, in real time on the simulated chip: the command
// stops after the word in hand, resets the target, releases the lines and
// exits as a shell reports a process ended by the signal.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tolvik::test {
namespace {

const std::string Cli = TOLVIK_CLI_PATH;
constexpr int FileWords = 304; // 38 records of 8

// A file of FileWords program words, 8 to a record.
std::string ManyWordsHex() {
    std::string text;
    for (int first = 0; first < FileWords; first += 8) {
        char line[64];
        const int byteAddress = first * 2;
        unsigned sum = 16 + static_cast<unsigned>(byteAddress >> 8) +
                       static_cast<unsigned>(byteAddress & 0xFF);
        std::snprintf(line, sizeof line, ":10%04X00", byteAddress);
        text += line;
        for (int i = 0; i < 8; ++i) {
            const int word = 0x2000 + first + i;
            std::snprintf(line, sizeof line, "%02X%02X", word & 0xFF, word >> 8);
            text += line;
            sum += static_cast<unsigned>((word & 0xFF) + (word >> 8));
        }
        std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += line;
    }
    return text + ":00000001FF\n";
}

// Program-memory words of a dump (type 00 records, addresses below 0x4000).
// "interrupted: program stopped after the erase: the chip was erased and N
// of ...": N (-1 when the message is missing) and what follows it.
struct TInterruptCount {
    int Cells = -1;
    std::string Rest;
};
TInterruptCount InterruptCountIn(const std::string& err) {
    const std::string head =
        "interrupted: program stopped after the erase: the chip was erased and ";
    const std::size_t at = err.find(head);
    if (at == std::string::npos || at + head.size() >= err.size() ||
        std::isdigit(static_cast<unsigned char>(err[at + head.size()])) == 0)
        return {};
    std::size_t digits = 0;
    const int cells = std::stoi(err.substr(at + head.size()), &digits);
    return {cells, err.substr(at + head.size() + digits)};
}

std::map<int, int> DumpWords(const std::string& text) {
    std::map<int, int> words;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.size() < 11 || line.substr(7, 2) != "00")
            continue;
        const int count = std::stoi(line.substr(1, 2), nullptr, 16);
        const int address = std::stoi(line.substr(3, 4), nullptr, 16);
        for (int i = 0; i + 1 < count && address + i < 0x4000; i += 2) {
            const int low =
                std::stoi(line.substr(9 + 2 * static_cast<std::size_t>(i), 2), nullptr, 16);
            const int high =
                std::stoi(line.substr(11 + 2 * static_cast<std::size_t>(i), 2), nullptr, 16);
            words[(address + i) / 2] = high * 256 + low;
        }
    }
    return words;
}

std::vector<std::string> TraceTail(const std::string& trace, std::size_t count) {
    std::vector<std::string> lines;
    std::istringstream in(trace);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    if (lines.size() > count)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

// Waits until the file has grown past size bytes (the command is under way).
bool WaitForGrowth(const std::string& path, std::uintmax_t size) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        if (std::filesystem::file_size(path, error) > size && !error)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// ResetTarget, then ReleaseLines, on LPT1.
const std::vector<std::string> ResetAndRelease = {
    "out 0x0378 0x00", "wait 2000",       "out 0x037a 0x00", "wait 2000",
    "out 0x0378 0x02", "out 0x037a 0x00", "out 0x0378 0x03"};

struct TSignalCase {
    int Signal;
    int Status;
    const char* Name;
};
void PrintTo(const TSignalCase& c, std::ostream* os) {
    *os << c.Name;
}

class InterruptTest : public ::testing::TestWithParam<TSignalCase> {
protected:
    TTempDir Dir;
};

TEST_P(InterruptTest, ProgramStopsAtAWordBoundaryAndReleasesTheLines) {
    const TSignalCase& c = GetParam();
    const std::string hex = Dir / "many.hex";
    WriteFile(hex, ManyWordsHex());
    const std::string trace = Dir / "run.trace";
    const std::string dump = Dir / "chip.hex";
    const int pid = StartProgram(Cli,
                                 {"program", hex, "--device", "877a", "--backend", "sim",
                                  "--timing", "spec", "--trace", trace, "--sim-dump", dump},
                                 Dir.Path());
    // About 20 words in: the trace holds a few kilobytes per word.
    ASSERT_TRUE(WaitForGrowth(trace, 60000));
    kill(pid, c.Signal);
    const TRunResult r = WaitProgram(pid, Dir.Path());

    EXPECT_EQ(r.Status, c.Status) << r.Err;
    const TInterruptCount count = InterruptCountIn(r.Err);
    ASSERT_GE(count.Cells, 0) << r.Err;
    const int written = count.Cells;
    EXPECT_TRUE(
        count.Rest.starts_with(" of 304 cells written and verified; the chip is partly programmed"))
        << r.Err;
    EXPECT_GT(written, 0);
    EXPECT_LT(written, FileWords);
    EXPECT_EQ(r.Err.find("Simulated chip:"), std::string::npos) << "violations: " << r.Err;
    EXPECT_EQ(TraceTail(ReadFile(trace), ResetAndRelease.size()), ResetAndRelease);

    // Exactly the words reported, each whole; the rest still erased.
    const std::map<int, int> chip = DumpWords(ReadFile(dump));
    EXPECT_EQ(static_cast<int>(chip.size()), written);
    for (const auto& [address, word] : chip)
        EXPECT_EQ(word, 0x2000 + address) << "word " << address;
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptTest,
                         ::testing::Values(TSignalCase{SIGINT, 130, "SIGINT"},
                                           TSignalCase{SIGTERM, 143, "SIGTERM"},
                                           TSignalCase{SIGHUP, 129, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Under the fast timing the 877A's blocks are written first and read back
// in a second pass: stopped in the first, the count is of the words the
// chip holds, none of them verified yet.
TEST(InterruptFastTest, CountIsOfTheWordsTheChipHolds) {
    TTempDir dir;
    const std::string hex = dir / "many.hex";
    WriteFile(hex, ManyWordsHex());
    const std::string trace = dir / "run.trace";
    const std::string dump = dir / "chip.hex";
    // A slow serial clock keeps the write pass long enough to stop it in.
    const int pid = StartProgram(Cli,
                                 {"program", hex, "--device", "877a", "--backend", "sim",
                                  "--bit-delay", "200", "--trace", trace, "--sim-dump", dump},
                                 dir.Path());
    ASSERT_TRUE(WaitForGrowth(trace, 60000));
    kill(pid, SIGINT);
    const TRunResult r = WaitProgram(pid, dir.Path());
    EXPECT_EQ(r.Status, 130) << r.Err;
    const TInterruptCount count = InterruptCountIn(r.Err);
    ASSERT_GE(count.Cells, 0) << r.Err;
    const int written = count.Cells;
    EXPECT_TRUE(count.Rest.starts_with(" of 304 cells written, 0 o")) << r.Err;
    EXPECT_GT(written, 0);
    EXPECT_EQ(static_cast<int>(DumpWords(ReadFile(dump)).size()), written);
}

// A Ctrl-C while the counter steps some 8000 times toward a word at 0x1FFF
// (about 8 s at this timing) ends the move where it is: the far word is
// never written, and the command ends as one stopped after the word before.
TEST(InterruptMoveTest, StopInALongCounterMoveEndsItThere) {
    TTempDir dir;
    const std::string hex = dir / "far.hex";
    WriteFile(hex, ":08000000002801280228032852\n:023FFE00563437\n:00000001FF\n");
    const std::string trace = dir / "run.trace";
    const std::string dump = dir / "chip.hex";
    const int pid = StartProgram(Cli,
                                 {"program", hex, "--device", "877", "--backend", "sim",
                                  "--timing", "spec", "--trace", trace, "--sim-dump", dump},
                                 dir.Path());
    // A few hundred increments into the move: each one is a few hundred
    // bytes of trace, each word a few kilobytes.
    ASSERT_TRUE(WaitForGrowth(trace, 300000));
    kill(pid, SIGINT);
    const TRunResult r = WaitProgram(pid, dir.Path());
    EXPECT_EQ(r.Status, 130) << r.Err;
    EXPECT_NE(r.Err.find("interrupted: program stopped after the erase: the chip was erased and "
                         "4 of 5 cells written and verified; the chip is partly programmed"),
              std::string::npos)
        << r.Err;
    EXPECT_EQ(r.Err.find("Simulated chip:"), std::string::npos) << "violations: " << r.Err;
    EXPECT_EQ(TraceTail(ReadFile(trace), ResetAndRelease.size()), ResetAndRelease);
    const std::map<int, int> chip = DumpWords(ReadFile(dump));
    EXPECT_EQ(chip, (std::map<int, int>{{0, 0x2800}, {1, 0x2801}, {2, 0x2802}, {3, 0x2803}}));
}

TEST(InterruptReadTest, ReadStopsEarlyAndSaysSo) {
    TTempDir dir;
    const std::string trace = dir / "read.trace";
    WriteFile(dir / "out.hex", "an earlier backup\n");
    const int pid = StartProgram(
        Cli, {"read", dir / "out.hex", "--backend", "sim", "--timing", "spec", "--trace", trace},
        dir.Path());
    ASSERT_TRUE(WaitForGrowth(trace, 60000));
    kill(pid, SIGINT);
    const TRunResult r = WaitProgram(pid, dir.Path());
    EXPECT_EQ(r.Status, 130) << r.Err;
    EXPECT_NE(r.Err.find("interrupted: read stopped after"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(dir / "out.hex"), "an earlier backup\n") << "the earlier file is kept";
    EXPECT_EQ(TraceTail(ReadFile(trace), ResetAndRelease.size()), ResetAndRelease);
}

// The pin test says on every way out, a signal too, what state it leaves
// the lines in: the board's idle state, which raises clock and data out.
TEST(PinsExit, EveryExitSaysWhereTheLinesAreLeft) {
    struct TCase {
        const char* Name;
        std::vector<std::string> Args;
        const char* Input; // nullptr: input stays open until a SIGINT
        int Status;
    };
    const std::vector<TCase> cases{
        {"hold, Enter", {"pins", "vpp=on"}, "\n", 0},
        {"hold, end of input", {"pins", "vdd=on"}, "", 0},
        {"walk, end of input", {"pins"}, "\n", 0},
        {"hold, signal", {"pins", "vdd=on"}, nullptr, 130},
        {"walk, signal", {"pins"}, nullptr, 130},
    };
    const std::string idle =
        "Releasing the lines to the board's idle state, as every command leaves them:\n"
        "  vpp      pin 5 low (0 V)                      target MCLR/Vpp not at Vpp\n"
        "  vdd      pin 3 high (about 5 V)               target Vdd powered (5 V)\n"
        "  clock    pin 2 high (about 5 V)               target RB6 (PGC) high\n"
        "  data     pin 1 high (about 5 V)               target RB7 (PGD) high\n";
    for (const TCase& c : cases) {
        TTempDir dir;
        std::vector<std::string> args{"--backend", "sim", "--virtual-time"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        TRunResult r;
        if (c.Input != nullptr) {
            r = RunProgram(Cli, args, dir.Path(), c.Input);
        } else {
            // Standard input a FIFO held open, so that only the signal ends the
            // wait. Opened for both ends first: the child's open does not
            // block, and the spawn (which waits for the child's exec) returns.
            const std::string fifo = dir / "in.fifo";
            ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
            const int writer = open(fifo.c_str(), O_RDWR);
            ASSERT_GE(writer, 0);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 0, fifo.c_str(), O_RDONLY, 0);
            posix_spawn_file_actions_addopen(&actions, 1, (dir / ".stdout").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            posix_spawn_file_actions_addopen(&actions, 2, (dir / ".stderr").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0644);
            std::vector<std::string> all{Cli};
            all.insert(all.end(), args.begin(), args.end());
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            pid_t pid = 0;
            ASSERT_EQ(posix_spawn(&pid, Cli.c_str(), &actions, nullptr, argv.data(), environ), 0);
            posix_spawn_file_actions_destroy(&actions);
            // Once it asks for Enter, it waits for input.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (ReadFile(dir / ".stdout").find("Enter") == std::string::npos &&
                   std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            kill(pid, SIGINT);
            r = WaitProgram(pid, dir.Path());
            close(writer);
        }
        EXPECT_EQ(r.Status, c.Status) << c.Name << r.Err;
        EXPECT_TRUE(r.Out.ends_with(idle)) << c.Name << "\n" << r.Out;
    }
}

// Stopped in the read-back after the erase: the report names erase, and
// says that the erase had finished; the chip is indeed erased.
TEST(InterruptEraseTest, ReadBackStoppedSaysTheChipIsErased) {
    TTempDir dir;
    const std::string trace = dir / "erase.trace";
    const std::string dump = dir / "chip.hex";
    WriteFile(dir / "before.hex", Record(10, {0x34, 0x12}) + EndRecord);
    // A slow serial clock keeps the read-back long enough to stop it in.
    const int pid =
        StartProgram(Cli,
                     {"erase", "--device", "877a", "--backend", "sim", "--bit-delay", "200",
                      "--sim-load", dir / "before.hex", "--trace", trace, "--sim-dump", dump},
                     dir.Path());
    // Well past the erase's few commands: the read-back is under way.
    ASSERT_TRUE(WaitForGrowth(trace, 60000));
    kill(pid, SIGINT);
    const TRunResult r = WaitProgram(pid, dir.Path());
    EXPECT_EQ(r.Status, 130) << r.Err;
    EXPECT_NE(r.Err.find("interrupted: erase stopped during the read-back after the erase"),
              std::string::npos)
        << r.Err;
    EXPECT_NE(r.Err.find("the erase had finished, the chip is erased"), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find("failed"), std::string::npos) << r.Err;
    EXPECT_EQ(ReadFile(dump).find(Record(10, {0x34, 0x12})), std::string::npos)
        << "the word is still there: the chip was not erased";
}

} // namespace
} // namespace tolvik::test
