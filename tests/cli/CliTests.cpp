// tolvik-cli end to end: the real binary, on the simulated chip in virtual time.
#include "job/HexFile.h"
#include "tests/cli/CliRunner.h"
#include "tests/cli/VcdReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

const std::string Cli = TOLVIK_CLI_PATH;
const std::string SrecCat = TOLVIK_SREC_CAT;

struct TVariant {
    std::string Device; // --device value
    std::string Hex;    // the gpasm-built example
    std::string Name;
    std::string Eeprom; // the example with IDs and data EEPROM
};
// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TVariant& v, std::ostream* os) {
    *os << v.Name;
}
const TVariant Pic877{"877", TOLVIK_BLINK877_HEX, "PIC16F877", TOLVIK_EEPROM877_HEX};
const TVariant Pic877A{"877a", TOLVIK_BLINK877A_HEX, "PIC16F877A", TOLVIK_EEPROM877A_HEX};

class CliTest : public ::testing::Test {
protected:
    TRunResult Run(const TArgs& args, const std::string& input = {}) {
        return RunProgram(Cli, args, Dir.Path(), input);
    }
    // The simulated chip in virtual time, with the options given.
    TRunResult Sim(const TVariant& variant, TArgs args, const std::string& input = {}) {
        args.insert(args.begin(),
                    {"--backend", "sim", "--virtual-time", "--device", variant.Device});
        return Run(args, input);
    }
    // The chip after programming the variant's example; its content as a dump.
    std::string Programmed(const TVariant& variant) {
        std::string dump = Dir / ("programmed-" + variant.Device + ".hex");
        const TRunResult r = Sim(variant, {"program", variant.Hex, "--sim-dump", dump});
        EXPECT_EQ(r.Status, 0) << r.Err;
        return dump;
    }

    TTempDir Dir;
};

TEST_F(CliTest, UsageErrorsExitTwo) {
    const std::vector<TArgs> cases{
        {},
        {"frobnicate"},
        {"program"},
        {"read"},
        {"id", "extra"},
        {"--device", "878", "id"},
        {"--port", "3", "id"},
        {"--backend", "usb", "id"},
        {"--bogus", "id"},
        {"--virtual-time", "id"}, // virtual time only with the simulated chip
        {"--backend", "none", "--sim-load", "x", "id"},
        {"program", "--exact", "x.hex"}, // the window's run needs the variant named
        {"--device", "auto", "program", "--exact", "x.hex"},
        {"--device", "877", "verify", "--exact", "x.hex"},
        {"--device", "877", "read", "--keep-eeprom", "x.hex"},
        {"--device", "877", "program", "--exact", "-"},
    };
    for (const TArgs& args : cases) {
        const TRunResult r = Run(args);
        EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
        EXPECT_TRUE(Contains(r.Err, "--help")) << r.Err;
    }
}

TEST_F(CliTest, HelpListsCommandsAndExitStatus) {
    const TRunResult r = Run({"--help"});
    EXPECT_EQ(r.Status, 0);
    for (const char* part :
         {"program FILE.hex", "blank-check", "--sim-fault", "Exit status", "3  no port access"})
        EXPECT_TRUE(Contains(r.Out, part)) << part;
}

TEST_F(CliTest, NoPortAccessExitsThreeWithTheReason) {
    for (const char* command : {"id", "erase", "reset"}) {
        const TRunResult r = Run({"--backend", "none", command});
        EXPECT_EQ(r.Status, 3) << command;
        EXPECT_TRUE(Contains(r.Err, "back end none")) << r.Err;
        EXPECT_EQ(r.Out, "");
    }
}

class CliVariantTest : public CliTest, public ::testing::WithParamInterface<TVariant> {};

// The file in, read back out: the same bytes over the file's addresses
// (program memory, IDs, configuration word, data EEPROM), as an independent
// HEX reader sees both; stdin and stdout stand for the files.
TEST_P(CliVariantTest, ProgramThenReadGivesBackTheFile) {
    if (SrecCat.empty())
        GTEST_SKIP() << "srec_cat not installed";
    const TVariant& v = GetParam();
    const std::string hex = v.Eeprom;
    // --device auto takes the variant from the chip.
    const TRunResult program = Run({"--backend", "sim", "--virtual-time", "--sim-chip", v.Device,
                                    "program", hex, "--sim-dump", Dir / "chip.hex"});
    ASSERT_EQ(program.Status, 0) << program.Err;
    EXPECT_TRUE(Contains(program.Out, "Programmed and verified 34 program words, 4 ID words, 15 "
                                      "data EEPROM bytes and the configuration word (" +
                                          v.Name + ")"))
        << program.Out;
    EXPECT_EQ(program.Err, ""); // no violation of the chip's timing either

    const TRunResult read =
        Sim(v, {"read", "-", "--sim-load", Dir / "chip.hex", "--sim-dump", Dir / "after.hex"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    EXPECT_EQ(read.Err, "");
    WriteFile(Dir / "read.hex", read.Out);
    // What read wrote goes back in (its device ID is read-only and left alone).
    const TRunResult again = Sim(v, {"program", "-", "--sim-load", Dir / "chip.hex"}, read.Out);
    EXPECT_EQ(again.Status, 0) << again.Err;

    const TRunResult in = RunProgram(
        SrecCat, {hex, "-intel", "-o", Dir / "in.norm", "-intel", "-output_block_size=16"},
        Dir.Path());
    ASSERT_EQ(in.Status, 0) << in.Err;
    // Erased cells are left out of the read; fill them back in where the file has data.
    const TRunResult out = RunProgram(SrecCat,
                                      {"(", Dir / "read.hex", "-intel", "-crop", "-within", hex,
                                       "-intel", ")", "-fill", "0xFF", "-within", hex, "-intel",
                                       "-o", Dir / "read.norm", "-intel", "-output_block_size=16"},
                                      Dir.Path());
    ASSERT_EQ(out.Status, 0) << out.Err;
    const std::string expected = ReadFile(Dir / "in.norm");
    EXPECT_TRUE(Contains(expected, ":10420000")) << "the file holds data EEPROM";
    EXPECT_EQ(ReadFile(Dir / "read.norm"), expected);

    const TRunResult verify =
        Sim(v, {"verify", "-", "--sim-load", Dir / "chip.hex"}, ReadFile(hex));
    EXPECT_EQ(verify.Status, 0) << verify.Err;
    EXPECT_TRUE(Contains(verify.Out, "Verify OK: 34 program words, 4 ID words, 15 data EEPROM "
                                     "bytes and the configuration word match -"))
        << verify.Out;
}

TEST_P(CliVariantTest, IdNamesTheChip) {
    const TVariant& v = GetParam();
    const TRunResult r = Sim(v, {"id"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Out.starts_with(v.Name + " rev ")) << r.Out;
}

INSTANTIATE_TEST_SUITE_P(BothVariants, CliVariantTest, ::testing::Values(Pic877, Pic877A),
                         [](const auto& info) { return "PIC16F" + info.param.Device; });

TEST_F(CliTest, IdMismatchOrNoChipExitsOne) {
    struct TCase {
        TArgs Args;
        std::string Err;
    };
    const std::vector<TCase> cases{
        {{"--sim-chip", "877a", "id"},
         "PIC16F877A rev 0 (device ID 0x0E20), not the selected PIC16F877"},
        {{"--sim-fault", "absent1", "id"}, "no chip answers: the device ID reads 0x3FFF"},
        {{"--sim-fault", "absent0", "id"}, "no chip answers: the device ID reads 0x0000"},
    };
    for (const TCase& c : cases) {
        const TRunResult r = Sim(Pic877, c.Args);
        EXPECT_EQ(r.Status, 1) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
    }
}

TEST_F(CliTest, ProgramExitStatusFollowsTheRun) {
    WriteFile(Dir / "text.hex", "hello\n");
    WriteFile(Dir / "checksum.hex", ":020000000528D2\n:00000001FF\n");
    WriteFile(Dir / "noend.hex", ":020000000528D1\n");
    std::string longText;
    for (int i = 0; i < 5000; ++i)
        longText += ":020000000528D1\n"; // 80000 characters, more than the text buffer holds
    WriteFile(Dir / "long.hex", longText + ":00000001FF\n");
    struct TCase {
        TArgs Args;
        int Status;
        std::string Err;
    };
    const std::vector<TCase> cases{
        {{"program", Dir / "missing.hex"}, 2, "No such file or directory"},
        {{"program", Dir / "text.hex"}, 2, "ERROR  ! \nThis file not Intel hex file\n"},
        {{"program", Dir / "checksum.hex"}, 2, "Check sum error !\n"},
        {{"program", Dir / "noend.hex"}, 2, "without an end record"},
        {{"program", "--exact", Dir / "long.hex"}, 2, ""}, // the window's text buffer
        {{"program", Pic877A.Hex, "--sim-fault", "absent1"}, 1, "no chip answers"},
    };
    for (const TCase& c : cases) {
        const TRunResult r = Sim(Pic877A, c.Args);
        EXPECT_EQ(r.Status, c.Status) << ::testing::PrintToString(c.Args) << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
        EXPECT_NE(r.Err, "");
        EXPECT_FALSE(Contains(r.Err, "\r")) << "line breaks as the terminal wants them";
    }
}

TEST_F(CliTest, QuietPrintsNothingOnSuccess) {
    const TRunResult r = Sim(Pic877A, {"-q", "program", Pic877A.Hex});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.Err, "");
}

TEST_F(CliTest, EraseLeavesABlankChip) {
    for (const TVariant& v : {Pic877, Pic877A}) {
        const std::string programmed = Programmed(v);
        const TRunResult notBlank = Sim(v, {"blank-check", "--sim-load", programmed});
        EXPECT_EQ(notBlank.Status, 1) << v.Name;
        EXPECT_TRUE(Contains(notBlank.Err, "Not blank: ")) << notBlank.Err;
        EXPECT_TRUE(Contains(notBlank.Err, "the first at 0x0000 (0x")) << notBlank.Err;

        const TRunResult erase =
            Sim(v, {"erase", "--sim-load", programmed, "--sim-dump", Dir / "erased.hex"});
        EXPECT_EQ(erase.Status, 0) << erase.Err;
        EXPECT_EQ(erase.Err, "") << "no violation of the chip's rules";
        const TRunResult blank = Sim(v, {"blank-check", "--sim-load", Dir / "erased.hex"});
        EXPECT_EQ(blank.Status, 0) << v.Name << blank.Err;
        EXPECT_TRUE(Contains(
            blank.Out, "Blank: all 8453 cells (8197 words and 256 data EEPROM bytes) are erased"))
            << blank.Out;
        EXPECT_EQ(blank.Err, "");
    }
}

TEST_F(CliTest, VerifyComparesWithoutWriting) {
    const std::string programmed = Programmed(Pic877A);
    // The example's configuration word is 0x3F31; bit 12 is not implemented on the 877A.
    WriteFile(Dir / "fosc.hex", ":02400E00323F3F\n:00000001FF\n");
    WriteFile(Dir / "bit12.hex", ":02400E00312F50\n:00000001FF\n");
    WriteFile(Dir / "bad.hex", ":02400E00323F3E\n:00000001FF\n");
    struct TCase {
        TArgs Args;
        int Status;
        std::string Text;
    };
    const std::vector<TCase> cases{
        {{"verify", Pic877A.Hex}, 1, "Verify error ! at Address 0000H: chip 0x3FFF, file 0x2805"},
        {{"verify", Dir / "fosc.hex", "--sim-load", programmed},
         1,
         "Configuration word mismatch: chip 0x3F31, file 0x3F32"},
        {{"verify", Dir / "bit12.hex", "--sim-load", programmed}, 0, "Verify OK"},
        {{"verify", Dir / "bad.hex", "--sim-load", programmed}, 2, "Check sum error !"},
        {{"verify", Dir / "missing.hex"}, 2, "No such file or directory"},
    };
    for (const TCase& c : cases) {
        const TRunResult r = Sim(Pic877A, c.Args);
        EXPECT_EQ(r.Status, c.Status) << ::testing::PrintToString(c.Args) << r.Err;
        EXPECT_TRUE(Contains(r.Out + r.Err, c.Text)) << r.Out << r.Err;
    }
    // A failed verify has not touched the chip.
    const TRunResult dump = Sim(Pic877A, {"verify", Pic877A.Hex, "--sim-dump", Dir / "after.hex"});
    EXPECT_EQ(dump.Status, 1);
    EXPECT_EQ(Sim(Pic877A, {"blank-check", "--sim-load", Dir / "after.hex"}).Status, 0);
}

TEST_F(CliTest, TraceOfTwoRunsIsTheSame) {
    const TArgs args{"program", Pic877A.Hex, "--port", "2"};
    TArgs first = args;
    first.insert(first.end(), {"--trace", Dir / "one.trace"});
    TArgs second = args;
    second.insert(second.end(), {"--trace", Dir / "two.trace"});
    ASSERT_EQ(Sim(Pic877A, first).Status, 0);
    ASSERT_EQ(Sim(Pic877A, second).Status, 0);
    const std::string trace = ReadFile(Dir / "one.trace");
    EXPECT_EQ(trace, ReadFile(Dir / "two.trace"));
    EXPECT_TRUE(Contains(trace, "out 0x0278 0x0b\n")) << "the clock of LPT2";
    EXPECT_TRUE(Contains(trace, "in 0x0279 0x")) << "reads for verify";
    EXPECT_TRUE(Contains(trace, "wait 50\n"));
    EXPECT_FALSE(Contains(trace, "0x037")) << "nothing on LPT1";
}

// The VCD read back: the clock pulses of the id read, and the device ID
// rebuilt from data_in as the host samples it, 50 us after each falling edge
// under the window's timing.
TEST_F(CliTest, VcdShowsTheLinesOfARead) {
    const TRunResult r = Sim(Pic877A, {"id", "--timing", "spec", "--vcd", Dir / "id.vcd"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const TVcdFile vcd = ParseVcd(ReadFile(Dir / "id.vcd"));
    ASSERT_EQ(vcd.Error, "");
    EXPECT_EQ(vcd.Timescale, "1 ns");
    for (const char* name : {"clock", "data_out", "data_in", "vpp", "enable"})
        ASSERT_TRUE(vcd.Signals.contains(name)) << name;

    std::vector<std::int64_t> pulses; // rising clock edges in programming mode
    for (std::int64_t t : vcd.RisingEdges("clock"))
        if (vcd.ValueAt("vpp", t) == '1')
            pulses.push_back(t);
    // Load Configuration with its word, six Increment Address, Read Data and the word read.
    ASSERT_EQ(pulses.size(), std::size_t{6 + 16 + 6 * 6 + 6 + 16});
    std::uint16_t id = 0;
    for (int bit = 0; bit < 14; ++bit) {
        const std::int64_t rise = pulses[pulses.size() - 15 + static_cast<std::size_t>(bit)];
        const std::int64_t sample = rise + 50'000 + 50'000; // clock high 50 us, sampled 50 us later
        if (vcd.ValueAt("data_in", sample) == '1')
            id = static_cast<std::uint16_t>(id | (1U << bit));
    }
    char text[16];
    std::snprintf(text, sizeof text, "0x%04X", id);
    EXPECT_TRUE(Contains(r.Out, std::string("(device ID ") + text + ")")) << r.Out << text;
    EXPECT_EQ(vcd.ValueAt("vpp", vcd.EndTime), '0');
}

TEST_F(CliTest, SigrokOpensTheVcd) {
    if (std::string(TOLVIK_SIGROK_CLI).empty())
        GTEST_SKIP() << "sigrok-cli not installed";
    ASSERT_EQ(Sim(Pic877A, {"id", "--vcd", Dir / "id.vcd"}).Status, 0);
    const TRunResult r =
        RunProgram(TOLVIK_SIGROK_CLI, {"-I", "vcd", "-i", Dir / "id.vcd", "--show"}, Dir.Path());
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "clock")) << r.Out;
}

TEST_F(CliTest, EraseAndResetExitZero) {
    const TRunResult erase = Sim(Pic877, {"erase"});
    EXPECT_EQ(erase.Status, 0) << erase.Err;
    EXPECT_TRUE(Contains(erase.Out, "Erased program memory, ID locations, the configuration word "
                                    "and data EEPROM (PIC16F877)"))
        << erase.Out;
    const TRunResult reset = Sim(Pic877, {"reset"});
    EXPECT_EQ(reset.Status, 0) << reset.Err;
    EXPECT_TRUE(Contains(reset.Out, "Target reset")) << reset.Out;
}

// One Intel HEX data record at a byte address below 0x10000.

// Every command that touches the chip reads the device ID first and stops,
// the chip untouched, when it names another chip or none.
TEST_F(CliTest, DeviceIdCheckStopsBeforeTheChipIsTouched) {
    const std::string chip877a = Programmed(Pic877A);
    const std::string chip877 = Programmed(Pic877);
    struct TCase {
        const TVariant* Selected;
        std::string Chip; // --sim-load
        TArgs Extra;
        std::string Err;
    };
    const std::vector<TCase> cases{
        {&Pic877,
         chip877a,
         {"--sim-chip", "877a"},
         "the chip is a PIC16F877A rev 0 (device ID 0x0E20), not the selected PIC16F877"},
        {&Pic877A,
         chip877,
         {"--sim-chip", "877"},
         "the chip is a PIC16F877 rev 0 (device ID 0x09A0), not the selected PIC16F877A"},
        {&Pic877A,
         chip877a,
         {"--sim-fault", "absent1"},
         "no chip answers: the device ID reads 0x3FFF"},
        {&Pic877A,
         chip877a,
         {"--sim-fault", "absent0"},
         "no chip answers: the device ID reads 0x0000"},
    };
    const std::vector<TArgs> commands{{"program", Pic877A.Eeprom},
                                      {"erase"},
                                      {"verify", Pic877A.Eeprom},
                                      {"read", Dir / "out.hex"},
                                      {"blank-check"}};
    for (const TCase& c : cases) {
        for (const TArgs& command : commands) {
            TArgs args = c.Extra;
            args.insert(args.end(), {"--sim-load", c.Chip, "--sim-dump", Dir / "after.hex"});
            args.insert(args.end(), command.begin(), command.end());
            const TRunResult r = Sim(*c.Selected, args);
            EXPECT_EQ(r.Status, 1) << ::testing::PrintToString(args) << r.Err;
            EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
            EXPECT_EQ(ReadFile(Dir / "after.hex"), ReadFile(c.Chip)) << command[0] << " wrote";
        }
    }
    // --force goes on with the variant --device names.
    const TRunResult forced = Sim(
        Pic877, {"--sim-chip", "877a", "--force", "--sim-load", chip877a, "verify", Pic877.Hex});
    EXPECT_TRUE(Contains(forced.Err, "going on as a PIC16F877 (--force)")) << forced.Err;
    EXPECT_TRUE(Contains(forced.Err, "Verify error ! at Address 0000H")) << forced.Err;
}

// Files the chip cannot hold are refused before the port is opened: the
// simulated chip is never powered, so it has no dump to write.
TEST_F(CliTest, ProgramRefusesCellsTheChipDoesNotHave) {
    const std::string chip = Programmed(Pic877A);
    WriteFile(Dir / "id2004.hex", Record(0x4008, {0x01, 0x00}) + EndRecord);
    WriteFile(Dir / "eeprom256.hex", Record(0x4400, {0x55, 0x00}) + EndRecord);
    WriteFile(Dir / "gap.hex", Record(0x4100, {0x55, 0x00}) + EndRecord);
    WriteFile(Dir / "noend.hex", Record(0x0000, {0x05, 0x28}));
    struct TCase {
        std::string File;
        std::string Err;
    };
    const std::vector<TCase> cases{
        {"id2004.hex", "byte address 0x4008 (word 0x2004: not an ID location or the configuration "
                       "word) is beyond the chip; nothing was written"},
        {"eeprom256.hex",
         "byte address 0x4400 (data EEPROM byte 256; the PIC16F877A has 256) is beyond"},
        {"gap.hex", "byte address 0x4100 (no cell of the chip) is beyond"},
        {"noend.hex", "the file ends without an end record; nothing was written"},
    };
    for (const TCase& c : cases) {
        const TRunResult r = Sim(Pic877A, {"program", Dir / c.File, "--sim-load", chip,
                                           "--sim-dump", Dir / "after.hex"});
        EXPECT_EQ(r.Status, 2) << c.File << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Err)) << r.Err;
        EXPECT_FALSE(std::filesystem::exists(Dir / "after.hex")) << c.File;
    }
}

// Data protection turns on last: the chip ends protected and holding the
// data, whichever order the file gives its records in.
TEST_P(CliVariantTest, ProtectionComesLast) {
    const TVariant& v = GetParam();
    // CPD (bit 8) and, on the 877A, CP (bit 13) on; the configuration word first in the file.
    const std::uint8_t high = v.Device == "877a" ? 0x1E : 0x3E;
    WriteFile(Dir / "cpd.hex",
              Record(0x400E, {0x31, high}) + Record(0x4200, {0x5A, 0x00, 0xA5, 0x00}) +
                  Record(0x4002, {0x07, 0x00}) + Record(0x0000, {0x05, 0x28}) + EndRecord);
    const TRunResult r = Sim(v, {"program", Dir / "cpd.hex", "--sim-dump", Dir / "chip.hex"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    // Said before the write, and nothing else: no violation of the chip's rules.
    EXPECT_TRUE(Contains(r.Err, "turns on ")) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << r.Err;
    const std::string chip = ReadFile(Dir / "chip.hex");
    EXPECT_TRUE(Contains(chip, Record(0x4200, {0x5A, 0x00, 0xA5, 0x00}))) << chip;
    EXPECT_TRUE(Contains(chip, Record(0x4002, {0x07, 0x00}))) << chip;
    // Protected data reads 0: verify says where, in the run's style.
    const TRunResult verify = Sim(v, {"verify", Dir / "cpd.hex", "--sim-load", Dir / "chip.hex"});
    EXPECT_EQ(verify.Status, 1);
    EXPECT_TRUE(Contains(verify.Err, "Verify error ! at EEPROM address 00H: chip 0x00, file 0x5A"))
        << verify.Err;
    EXPECT_TRUE(Contains(verify.Err, "the chip is protected (configuration word 0x")) << verify.Err;
}

// An unprotected 87X keeps its EEPROM through the program-memory erase, so
// program erases data memory itself unless --keep-eeprom; the 877A cannot
// keep it.
TEST_F(CliTest, KeepEepromKeepsTheChipsDataWhereTheFileHasNone) {
    const std::string withData = Dir / "with-data.hex";
    ASSERT_EQ(Sim(Pic877, {"program", Pic877.Eeprom, "--sim-dump", withData}).Status, 0);
    const std::string data = Record(0x4200, {0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08, 0x00, 0x10,
                                             0x00, 0x20, 0x00, 0x40, 0x00, 0x80, 0x00});
    ASSERT_TRUE(Contains(ReadFile(withData), data));
    struct TCase {
        TArgs Args;
        bool Kept;
    };
    for (const TCase& c : std::vector<TCase>{{{"program", Pic877.Hex}, false},
                                             {{"program", "--keep-eeprom", Pic877.Hex}, true},
                                             {{"erase"}, false},
                                             {{"erase", "--keep-eeprom"}, true}}) {
        TArgs args = c.Args;
        args.insert(args.end(), {"--sim-load", withData, "--sim-dump", Dir / "after.hex"});
        const TRunResult r = Sim(Pic877, args);
        EXPECT_EQ(r.Status, 0) << ::testing::PrintToString(c.Args) << r.Err;
        EXPECT_EQ(Contains(ReadFile(Dir / "after.hex"), data), c.Kept)
            << ::testing::PrintToString(c.Args);
    }
    const TRunResult refused = Sim(Pic877A, {"program", "--keep-eeprom", Pic877A.Hex});
    EXPECT_EQ(refused.Status, 2);
    EXPECT_TRUE(Contains(refused.Err, "PIC16F877A's erase always clears data EEPROM"))
        << refused.Err;
}

// --only eeprom rewrites data EEPROM bytes alone: every other cell of a
// programmed chip stays as it was, and what cannot be done without a chip
// erase is refused with the chip untouched.
TEST_F(CliTest, OnlyEepromLeavesTheRestOfTheChip) {
    // The example's first EEPROM bytes, then the same row with two rewritten;
    // the file's program word must not be written.
    const std::vector<std::uint8_t> row{0x01, 0x00, 0x02, 0x00, 0x04, 0x00, 0x08, 0x00,
                                        0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80, 0x00};
    std::vector<std::uint8_t> rewritten = row;
    rewritten[0] = 0xA5;
    rewritten[4] = 0x3C;
    const std::string file = Dir / "eeprom-only.hex";
    WriteFile(file, Record(0x0000, {0x05, 0x28}) + Record(0x4200, {0xA5, 0x00}) +
                        Record(0x4204, {0x3C, 0x00}) + EndRecord);
    for (const TVariant& variant : {Pic877, Pic877A}) {
        const std::string before = Dir / "before.hex";
        ASSERT_EQ(Sim(variant, {"program", variant.Eeprom, "--sim-dump", before}).Status, 0);
        std::string expected = ReadFile(before);
        const std::size_t at = expected.find(Record(0x4200, row));
        ASSERT_NE(at, std::string::npos) << expected;
        expected.replace(at, Record(0x4200, row).size(), Record(0x4200, rewritten));
        const TRunResult r = Sim(variant, {"program", "--only", "eeprom", file, "--sim-load",
                                           before, "--sim-dump", Dir / "after.hex"});
        EXPECT_EQ(r.Status, 0) << variant.Name << r.Err;
        EXPECT_EQ(r.Err, "") << variant.Name;
        EXPECT_TRUE(Contains(r.Out, "Programmed and verified 2 data EEPROM bytes alone")) << r.Out;
        EXPECT_EQ(ReadFile(Dir / "after.hex"), expected) << variant.Name;
    }

    // A chip whose data protection is on: only a chip erase clears it.
    const std::string protectedChip = Dir / "protected.hex";
    WriteFile(Dir / "cpd.hex", Record(0x0000, {0x05, 0x28}) + Record(0x400E, {0xFF, 0x3E}) +
                                   Record(0x4200, {0x11, 0x00}) + EndRecord);
    ASSERT_EQ(Sim(Pic877, {"program", Dir / "cpd.hex", "--sim-dump", protectedChip}).Status, 0);
    WriteFile(Dir / "no-eeprom.hex", Record(0x0000, {0x05, 0x28}) + EndRecord);
    // A file of ID words 0x1234, 0x0042 (or the first as given) and a configuration word.
    const auto Words = [this](std::uint16_t config, std::uint16_t firstId = 0x1234) {
        const std::string path =
            Dir / ("words-" + std::to_string(config) + "-" + std::to_string(firstId) + ".hex");
        WriteFile(path, Record(0x4000, {static_cast<std::uint8_t>(firstId & 0xFF),
                                        static_cast<std::uint8_t>(firstId >> 8), 0x42, 0x00}) +
                            Record(0x400E, {static_cast<std::uint8_t>(config & 0xFF),
                                            static_cast<std::uint8_t>(config >> 8)}) +
                            EndRecord);
        return path;
    };
    // The programmed chip with its first ID word as given, where a dump puts it.
    const auto withIds = [&](std::uint16_t firstId) {
        const std::string path = Dir / ("chip-id-" + std::to_string(firstId) + ".hex");
        std::string chip = ReadFile(Programmed(Pic877A));
        chip.insert(chip.find(":02400E"),
                    Record(0x4000, {static_cast<std::uint8_t>(firstId & 0xFF),
                                    static_cast<std::uint8_t>(firstId >> 8)}));
        WriteFile(path, chip);
        return path;
    };
    struct TCase {
        std::string Device;
        std::string Chip; // loaded before, and what the chip must still hold
        TArgs Args;
        std::string Says;
    };
    const std::string programmed = Programmed(Pic877A);
    const std::string codeProtected = Dir / "code-protected.hex";
    ASSERT_EQ(Sim(Pic877A, {"program", Words(0x1F31), "--sim-dump", codeProtected}).Status, 0);
    for (const TCase& c : std::vector<TCase>{
             {"887", "", {"--only", "program", file}, "written only with the whole chip"},
             {"877a",
              codeProtected,
              {"--only", "program", file},
              "code protection is on (configuration word 0x1F31)"},
             {"877a", programmed, {"--only", "ids,config", file}, "holds no cell of those regions"},
             {"877a",
              programmed,
              {"--only", "eeprom", Dir / "no-eeprom.hex"},
              "holds no cell of those regions"},
             // blink877a leaves configuration word 0x3F31 and erased IDs.
             {"877a",
              programmed,
              {"--only", "config", Words(0x3F33)},
              "configuration word 0x3F33 sets a bit the chip's 0x3F31 has cleared"},
             {"877a",
              programmed,
              {"--only", "config", Words(0x3E31)},
              "turns on protection the chip's 0x3F31 does not have"},
             {"877a",
              programmed,
              {"--only", "config", Words(0x1F31)},
              "turns on protection the chip's 0x3F31 does not have"},
             {"877a",
              withIds(0x1234),
              {"--only", "ids", Words(0x3F31, 0x3FFF)},
              "ID word at 0x2000 0x3FFF sets a bit the chip's 0x1234 has cleared"},
             {"887",
              "",
              {"--only", "config", Words(0x3F30)},
              "PIC16F88X's program memory, IDs and configuration words are written only with the "
              "whole chip"},
             {"877",
              protectedChip,
              {"--only", "eeprom", file},
              "data protection is on (configuration word 0x3EFF); only a chip erase clears it"},
             {"88", "", {"--only", "eeprom", file}, "cycle only clears bits"},
             {"877a", programmed, {"--only", "eeprom", "--keep-eeprom", file}, "--keep-eeprom"},
             {"877a", programmed, {"--only", "eeprom", "--exact", file}, "--exact"},
             {"877a", programmed, {"--only", "flash", file}, "--only takes program, ids"},
         }) {
        TArgs args{"--backend", "sim", "--virtual-time", "--device", c.Device, "program"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const std::string after = Dir / "after-refused.hex";
        std::filesystem::remove(after);
        if (!c.Chip.empty())
            args.insert(args.end(), {"--sim-load", c.Chip});
        args.insert(args.end(), {"--sim-dump", after});
        const TRunResult r = Run(args);
        const std::string name = ::testing::PrintToString(args);
        EXPECT_EQ(r.Status, 2) << name << r.Err;
        EXPECT_TRUE(Contains(r.Err, c.Says)) << name << r.Err;
        if (!c.Chip.empty() && std::filesystem::exists(after)) {
            EXPECT_EQ(ReadFile(after), ReadFile(c.Chip)) << name;
        }
    }
}

// --only program rewrites words whatever bits they need (87X: the word
// erased and programmed; 87XA: its block of eight rewritten whole from the
// chip's words), and every other word stays as it was.
TEST_F(CliTest, OnlyProgramRewritesWordsAndNothingElse) {
    // 0x0006 was erased, 0x0021 held a word with bits cleared that 0x1111 sets.
    const std::map<std::uint16_t, std::uint16_t> changes{{0x0006, 0x1234}, {0x0021, 0x1111}};
    std::string records;
    for (const auto& [address, word] : changes)
        records +=
            Record(static_cast<std::uint16_t>(2 * address),
                   {static_cast<std::uint8_t>(word & 0xFF), static_cast<std::uint8_t>(word >> 8)});
    WriteFile(Dir / "words.hex", records + Record(0x4200, {0x77, 0x00}) + EndRecord);
    for (const TVariant& variant : {Pic877, Pic877A}) {
        const std::string before = Programmed(variant);
        const TRunResult r = Sim(variant, {"program", "--only", "program", Dir / "words.hex",
                                           "--sim-load", before, "--sim-dump", Dir / "after.hex"});
        EXPECT_EQ(r.Status, 0) << variant.Name << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Programmed and verified 2 program words alone")) << r.Out;
        const THexReadResult was = ReadHexFile(before);
        const THexReadResult now = ReadHexFile(Dir / "after.hex");
        auto expected = was.Image.Words;
        for (const auto& [address, word] : changes)
            expected[address] = word;
        EXPECT_EQ(now.Image.Words, expected) << variant.Name;
        EXPECT_EQ(now.Image.Eeprom, was.Image.Eeprom) << variant.Name;
    }
}

// --only ids,config programs the ID words and a configuration word that
// only clears bits, and nothing else.
TEST_F(CliTest, OnlyIdsAndConfigWriteThoseWordsAlone) {
    struct TCase {
        TVariant Variant;
        std::uint16_t ChipConfig; // what the example leaves
    };
    for (const TCase& c : {TCase{Pic877, 0x3D31}, TCase{Pic877A, 0x3F31}}) {
        const std::string before = Programmed(c.Variant);
        const std::string oldConfig =
            Record(0x400E, {0x31, static_cast<std::uint8_t>(c.ChipConfig >> 8)});
        const std::string newConfig =
            Record(0x400E, {0x30, static_cast<std::uint8_t>(c.ChipConfig >> 8)});
        const std::string ids = Record(0x4000, {0x34, 0x12, 0x42, 0x00});
        WriteFile(Dir / "words.hex", Record(0x0000, {0x05, 0x28}) + ids + newConfig +
                                         Record(0x4202, {0x77, 0x00}) + EndRecord);
        const TRunResult r =
            Sim(c.Variant, {"program", "--only", "ids,config", Dir / "words.hex", "--sim-load",
                            before, "--sim-dump", Dir / "after.hex"});
        EXPECT_EQ(r.Status, 0) << c.Variant.Name << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Programmed and verified 2 ID words and the configuration "
                                    "word alone"))
            << r.Out;
        std::string expected = ReadFile(before);
        const std::size_t at = expected.find(oldConfig);
        ASSERT_NE(at, std::string::npos) << expected;
        expected.replace(at, oldConfig.size(), ids + newConfig);
        EXPECT_EQ(ReadFile(Dir / "after.hex"), expected) << c.Variant.Name;
    }
}

// --exact writes what the window's run writes and says what it leaves out.
TEST_F(CliTest, ExactSaysWhatItLeavesOut) {
    const TRunResult r = Sim(Pic877A, {"program", "--exact", Pic877A.Eeprom});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Err, "the file's 15 data EEPROM bytes and 4 ID words are not written (--exact)\n");
    EXPECT_TRUE(Contains(r.Out, " words complete")) << r.Out;
    EXPECT_EQ(Sim(Pic877A, {"-q", "program", "--exact", Pic877A.Eeprom}).Err, "");
}

// Every command's word is true, and nothing of the user's is lost: each
// case runs the real binary on the simulated chip and looks at the exit
// status, the message and what the chip or the file holds after.
TEST_F(CliTest, NothingReportedAsSuccessThatIsNot) {
    const std::string chip = Programmed(Pic877A);
    const std::string backup = "earlier backup\n";
    WriteFile(Dir / "empty.hex", "");
    WriteFile(Dir / "only-end.hex", EndRecord);
    WriteFile(Dir / "high.hex", ":020000040001F9\n" + Record(0x0000, {0x05, 0x28}) + EndRecord);
    WriteFile(Dir / "eeprom256.hex", Record(0x4400, {0x55, 0x00}) + EndRecord);
    WriteFile(Dir / "twice.hex",
              Record(0x0000, {0x05, 0x28}) + Record(0x0000, {0x06, 0x28}) + EndRecord);
    WriteFile(Dir / "same-twice.hex",
              Record(0x0000, {0x05, 0x28}) + Record(0x0000, {0x05, 0x28}) + EndRecord);
    WriteFile(Dir / "odd.hex", Record(0x0001, {0x28}) + EndRecord);
    WriteFile(Dir / "wide.hex", Record(0x0000, {0x05, 0x68}) + EndRecord);
    WriteFile(Dir / "protects.hex",
              Record(0x0000, {0x05, 0x28}) + Record(0x400E, {0x31, 0x1F}) + EndRecord);
    const auto chipUnchanged = [&] { return ReadFile(Dir / "after.hex") == ReadFile(chip); };
    const auto backupKept = [&] { return ReadFile(Dir / "keep.hex") == backup; };
    const auto blankAfter = [&] {
        return Sim(Pic877A, {"blank-check", "--sim-load", Dir / "after.hex"}).Status == 0;
    };
    struct TCase {
        TArgs Args; // run on a chip that holds the example, dumped to after.hex
        int Status;
        std::string Text; // in stdout or stderr
        std::function<bool()> After;
    };
    const std::vector<TCase> cases{
        // verify refuses what program refuses, and what compares nothing
        {{"verify", Dir.Path()}, 2, "Is a directory", chipUnchanged},
        {{"program", Dir.Path()}, 2, "Is a directory", chipUnchanged},
        {{"verify", Dir / "empty.hex"}, 2, "without an end record; nothing was compared", {}},
        {{"verify", "/dev/null"}, 2, "without an end record", {}},
        {{"verify", Dir / "only-end.hex"}, 2, "nothing to compare", {}},
        {{"verify", Dir / "high.hex"}, 2, "byte address 0x10000 (no cell of the chip)", {}},
        {{"verify", Dir / "eeprom256.hex"},
         2,
         "(data EEPROM byte 256; the PIC16F877A has 256)",
         {}},
        {{"program", Dir / "eeprom256.hex"},
         2,
         "(data EEPROM byte 256; the PIC16F877A has 256)",
         chipUnchanged},
        // erase checks its own work
        {{"erase", "--sim-fault", "slow:2"},
         1,
         "are not erased, the first at 0x0000 (0x2805); the erase failed",
         {}},
        {{"erase"}, 0, "; all read back erased", blankAfter},
        // a read that fails leaves the earlier file
        {{"read", Dir / "keep.hex", "--sim-fault", "absent1"},
         1,
         "keep.hex is as it was",
         backupKept},
        {{"read", Dir / "keep.hex", "--sim-fault", "protected"},
         1,
         "the chip is protected (configuration word 0x",
         backupKept},
        {{"read", Dir / "keep.hex", "--sim-fault", "protected", "--force"},
         0,
         "written as read (--force)",
         [&] { return ReadFile(Dir / "keep.hex") != backup; }},
        {{"read", Dir / "keep.hex"},
         0,
         "not erased)",
         [&] { return Contains(ReadFile(Dir / "keep.hex"), ":00000001FF"); }},
        // protection named
        {{"verify", Pic877A.Hex, "--sim-fault", "protected"},
         1,
         "the chip is protected (configuration word 0x",
         {}},
        {{"program", Dir / "protects.hex"},
         0,
         "turns on code protection (program memory reads as 0) (PIC16F877A)",
         {}},
        // bounded input
        {{"program", "/dev/zero"}, 2, "larger than 4 MiB", chipUnchanged},
        // doubtful HEX input, with the line
        {{"program", Dir / "twice.hex"},
         2,
         "line 2: byte address 0x0000 is given another value",
         chipUnchanged},
        {{"program", Dir / "same-twice.hex"}, 0, "Programmed and verified 1 program word", {}},
        {{"verify", Dir / "odd.hex"},
         2,
         "line 1: the record starts at odd byte address 0x0001",
         {}},
        {{"program", Dir / "wide.hex"}, 0, "line 1: the word at byte address 0x0000 is wider", {}},
        {{"program", Dir / "wide.hex"}, 0, "no configuration word; the chip keeps it erased", {}},
        // smaller things
        {{"-q", "id"}, 0, "PIC16F877A rev 0 (device ID 0x0E20)", {}},
        {{"id", "--sim-fault", "absent1"}, 1, "no chip answers: the device ID reads 0x3FFF", {}},
        {{"verfy", Pic877A.Hex}, 2, "unknown command verfy; did you mean 'verify'?", {}},
        {{"--trace", "-", "id"}, 2, "\"-\" (standard output) is not one", {}},
        {{"program", Pic877A.Hex, "--bit-delay", "0"}, 2, "setup and hold", chipUnchanged},
        {{"verify", "--", "-dash.hex"}, 2, "-dash.hex: No such file or directory", {}},
    };
    for (const TCase& c : cases) {
        WriteFile(Dir / "keep.hex", backup);
        WriteFile(Dir / "after.hex", ReadFile(chip));
        TArgs args{"--sim-load", chip, "--sim-dump", Dir / "after.hex"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const TRunResult r = Sim(Pic877A, args);
        const std::string what = ::testing::PrintToString(c.Args);
        EXPECT_EQ(r.Status, c.Status) << what << "\n" << r.Out << r.Err;
        EXPECT_TRUE(Contains(r.Out + r.Err, c.Text)) << what << "\n" << r.Out << r.Err;
        if (c.After) {
            EXPECT_TRUE(c.After()) << what << ": not what the command left";
        }
    }
    // An unwritable dump is refused before the chip is touched.
    const TRunResult dump = Sim(Pic877A, {"erase", "--sim-dump", Dir / "no-dir/chip.hex"});
    EXPECT_EQ(dump.Status, 2);
    EXPECT_TRUE(Contains(dump.Err, "the chip was not touched")) << dump.Err;
}

} // namespace
} // namespace tolvik::test
