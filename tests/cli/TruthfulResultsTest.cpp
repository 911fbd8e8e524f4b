// tolvik-cli never says a chip or a file is what it is not: each case
// through the real binary on the simulated chip, with the exit status, what
// it says and what it leaves behind.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>

namespace tolvik::test {
namespace {

namespace fs = std::filesystem;

const std::string Cli = TOLVIK_CLI_PATH;

struct TCase {
    const char* Name;
    std::vector<std::string> Args; // after --backend sim --virtual-time; DIR/ is the case's folder
    int Status;
    std::vector<std::string> ErrHas = {};
    std::vector<std::string> ErrLacks = {};
    std::vector<std::string> OutLacks = {};
    std::function<void(const TTempDir&)> Setup = {};
    std::function<void(const TTempDir&, const TRunResult&)> Check = {};
    bool ToDevFull = false; // standard output is /dev/full
};

void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.Name;
}

// A word of program memory, 0x2805 at byte 0, and the end record.
const std::string OneWord = Record(0, {0x05, 0x28}) + EndRecord;

std::string EepromBytes(int count) {
    std::string text;
    for (int i = 0; i < count; i += 8) {
        std::vector<std::uint8_t> bytes;
        for (int j = i; j < i + 8; ++j) {
            bytes.push_back(static_cast<std::uint8_t>(j));
            bytes.push_back(0);
        }
        text += Record(static_cast<std::uint16_t>(0x4200 + 2 * i), bytes);
    }
    return text;
}

// The chip holds one word, so that an erase would show in its dump.
void PreloadOneWord(const TTempDir& dir) {
    WriteFile(dir / "before.hex", Record(10, {0x34, 0x12}) + EndRecord);
}

void ChipUntouched(const TTempDir& dir, const TRunResult&) {
    EXPECT_TRUE(Contains(ReadFile(dir / "dump.hex"), Record(10, {0x34, 0x12})))
        << "the chip was erased";
}

const std::vector<TCase>& Cases() {
    static const std::vector<TCase> cases{
        {"erase forced with no chip",
         {"--device", "877a", "--sim-fault", "absent1", "erase", "-F"},
         1,
         {"no chip answers"},
         {"going on"},
         {"Erased"}},
        {"blank check forced with no chip",
         {"--device", "877", "--sim-fault", "absent0", "blank-check", "-F"},
         1,
         {"no chip answers"},
         {"going on"},
         {"Blank"}},
        {"read forced with no chip",
         {"--device", "877", "--sim-fault", "absent1", "read", "DIR/x.hex", "-F"},
         1,
         {"no chip answers"},
         {},
         {"Read"},
         {},
         [](const TTempDir& dir, const TRunResult&) { EXPECT_FALSE(fs::exists(dir / "x.hex")); }},
        {"forced onto a chip with less data EEPROM than the file",
         {"--device", "877", "-F", "--sim-chip", "870", "--sim-load", "DIR/before.hex",
          "--sim-dump", "DIR/dump.hex", "program", "DIR/t877.hex"},
         2,
         {"going on as a PIC16F877", "data EEPROM byte 64; the PIC16F870 has 64"},
         {},
         {"Programmed"},
         [](const TTempDir& dir) {
             PreloadOneWord(dir);
             WriteFile(dir / "t877.hex", Record(0, {0x05, 0x28}) + EepromBytes(256) + EndRecord);
         },
         ChipUntouched},
        {"protection judged for the chip found: not on an 873A",
         {"--sim-chip", "873a", "program", "DIR/f.hex"},
         0,
         {},
         {"turns on"},
         {},
         [](const TTempDir& dir) {
             WriteFile(dir / "f.hex",
                       Record(0, {0x05, 0x28}) + Record(0x400E, {0x0A, 0x2F}) + EndRecord);
         }},
        {"protection judged for the chip found: on an 870",
         {"--sim-chip", "870", "program", "DIR/f.hex"},
         0,
         {"turns on code protection (program memory reads as 0) (PIC16F870)"},
         {},
         {},
         [](const TTempDir& dir) {
             WriteFile(dir / "f.hex",
                       Record(0, {0x05, 0x28}) + Record(0x400E, {0x0A, 0x2F}) + EndRecord);
         }},
        {"verbose read to standard output",
         {"--device", "877", "-v", "read", "-"},
         0,
         {"Back end: sim", "Board: "},
         {},
         {"Back end", "Board"},
         {},
         [](const TTempDir&, const TRunResult& r) {
             ASSERT_FALSE(r.Out.empty());
             for (std::size_t at = 0; at < r.Out.size(); at = r.Out.find('\n', at) + 1)
                 EXPECT_EQ(r.Out[at], ':') << r.Out.substr(at, 40);
         }},
        {"read into a full device",
         {"--device", "877", "read", "/dev/full"},
         2,
         {"No space left on device"},
         {},
         {"Read"}},
        {"read to standard output on a full device",
         {"--device", "877", "read", "-"},
         2,
         {"standard output: No space left on device"},
         {},
         {},
         {},
         {},
         true},
        {"simulated chip's dump to a full device",
         {"--device", "877", "--sim-dump", "/dev/full", "id"},
         2,
         {"No space left on device"}},
        {"trace to a full device",
         {"--device", "877", "--trace", "/dev/full", "id"},
         2,
         {"No space left on device"}},
        {"VCD to a full device",
         {"--device", "877", "--vcd", "/dev/full", "id"},
         2,
         {"No space left on device"}},
        {"read through a link to a file of mode 640",
         {"--device", "877", "read", "DIR/latest.hex"},
         0,
         {},
         {},
         {},
         [](const TTempDir& dir) {
             WriteFile(dir / "backup.hex", "old\n");
             fs::permissions(dir / "backup.hex", fs::perms(0640));
             fs::create_symlink("backup.hex", dir / "latest.hex");
         },
         [](const TTempDir& dir, const TRunResult&) {
             EXPECT_TRUE(fs::is_symlink(dir / "latest.hex"));
             EXPECT_TRUE(ReadFile(dir / "backup.hex").starts_with(":"));
             EXPECT_EQ(fs::status(dir / "backup.hex").permissions() & fs::perms::all,
                       fs::perms(0640));
         }},
        {"a file of nothing but the end record",
         {"--device", "877", "--sim-load", "DIR/before.hex", "--sim-dump", "DIR/dump.hex",
          "program", "DIR/empty.hex"},
         2,
         {"holds no cell of the chip; nothing was erased or written"},
         {},
         {"Programmed"},
         [](const TTempDir& dir) {
             PreloadOneWord(dir);
             WriteFile(dir / "empty.hex", EndRecord);
         },
         // Refused before the port is opened: the chip is never powered.
         [](const TTempDir& dir, const TRunResult&) {
             EXPECT_FALSE(fs::exists(dir / "dump.hex"));
         }},
        {"a record that ends in the middle of a word",
         {"--device", "877", "program", "DIR/half.hex"},
         2,
         {"line 1: the record ends at byte address 0x0000, in the middle of a word"},
         {},
         {"Programmed"},
         [](const TTempDir& dir) { WriteFile(dir / "half.hex", ":0100000004FB\n" + EndRecord); }},
        {"a data EEPROM word with a high byte",
         {"--device", "877", "program", "DIR/wide.hex"},
         0,
         {"warning: line 2: the data EEPROM word at byte address 0x4200 has a high byte"},
         {},
         {},
         [](const TTempDir& dir) {
             WriteFile(dir / "wide.hex",
                       Record(0, {0x05, 0x28}) + Record(0x4200, {0x5A, 0x12}) + EndRecord);
         }},
        {"blank check of a protected chip",
         {"--device", "877", "--sim-fault", "protected", "--sim-load", "DIR/before.hex",
          "blank-check"},
         1,
         {"Not blank: ", "the chip is protected (configuration word 0x"},
         {},
         {"Blank"},
         PreloadOneWord},
        {"read of a protected chip",
         {"--device", "877", "--sim-fault", "protected", "read", "DIR/keep.hex"},
         1,
         {"the chip is protected", "keep.hex is as it was"},
         {},
         {"Read"},
         [](const TTempDir& dir) { WriteFile(dir / "keep.hex", "old\n"); },
         [](const TTempDir& dir, const TRunResult&) {
             EXPECT_EQ(ReadFile(dir / "keep.hex"), "old\n");
         }},
    };
    return cases;
}

class TruthfulResultsTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TruthfulResultsTest, ExitStatusAndWordsHoldToWhatHappened) {
    const TCase& c = GetParam();
    TTempDir dir;
    if (c.Setup)
        c.Setup(dir);
    std::vector<std::string> args{"--backend", "sim", "--virtual-time"};
    for (const std::string& a : c.Args)
        args.push_back(a.starts_with("DIR/") ? dir / a.substr(4) : a);
    TRunResult r;
    if (c.ToDevFull) {
        args.insert(args.begin(), {"-c", "exec \"$0\" \"$@\" > /dev/full", Cli});
        r = RunProgram("/bin/sh", args, dir.Path());
    } else {
        r = RunProgram(Cli, args, dir.Path());
    }
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    for (const std::string& text : c.ErrHas)
        EXPECT_TRUE(Contains(r.Err, text)) << "missing: " << text << "\n" << r.Err;
    for (const std::string& text : c.ErrLacks)
        EXPECT_FALSE(Contains(r.Err, text)) << "said: " << text << "\n" << r.Err;
    for (const std::string& text : c.OutLacks)
        EXPECT_FALSE(Contains(r.Out, text)) << "said: " << text << "\n" << r.Out;
    if (c.Check)
        c.Check(dir, r);
}

INSTANTIATE_TEST_SUITE_P(Cases, TruthfulResultsTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.Name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

} // namespace
} // namespace tolvik::test
