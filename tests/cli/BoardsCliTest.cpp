// Boards end to end: every preset drives the simulated chip wired by that
// same preset; bad wirings stop before the port; the pin test sets and
// releases the lines it is asked for.
#include "host/Boards.h"
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace tolvik::test {
namespace {

using TArgs = std::vector<std::string>;

const std::string Cli = TOLVIK_CLI_PATH;

class BoardsCli : public ::testing::Test {
protected:
    // The simulated PIC16F877A in virtual time; its content carried from
    // one run to the next through a dump.
    TRunResult Sim(TArgs args, const std::string& input = {}) {
        args.insert(args.begin(), {"--backend", "sim", "--virtual-time", "--device", "877a"});
        return RunProgram(Cli, args, Dir.Path(), input);
    }
    TRunResult Run(const TArgs& args) { return RunProgram(Cli, args, Dir.Path()); }

    TTempDir Dir;
};

class EveryPreset : public BoardsCli, public ::testing::WithParamInterface<std::string> {};

// The whole chip, with IDs and data EEPROM: program, verify and read back
// through the preset, each on a chip wired by it; the read is the default
// board's byte for byte, and no run broke one of the chip's rules (a
// violation fails the command).
TEST_P(EveryPreset, ProgramsVerifiesAndReadsBack) {
    const std::string board = GetParam();
    const std::string hex = TOLVIK_EEPROM877A_HEX;
    const TRunResult program =
        Sim({"--board", board, "program", hex, "--sim-dump", Dir / "chip.hex"});
    ASSERT_EQ(program.Status, 0) << program.Err;
    EXPECT_EQ(program.Err, "");
    const TRunResult verify =
        Sim({"--board", board, "verify", hex, "--sim-load", Dir / "chip.hex"});
    EXPECT_EQ(verify.Status, 0) << verify.Err;
    EXPECT_TRUE(Contains(verify.Out, "Verify OK")) << verify.Out;
    const TRunResult read = Sim({"--board", board, "read", "-", "--sim-load", Dir / "chip.hex"});
    ASSERT_EQ(read.Status, 0) << read.Err;

    const TRunResult reference = Sim({"program", hex, "--sim-dump", Dir / "ref.hex"});
    ASSERT_EQ(reference.Status, 0) << reference.Err;
    const TRunResult referenceRead = Sim({"read", "-", "--sim-load", Dir / "ref.hex"});
    EXPECT_EQ(read.Out, referenceRead.Out);
    EXPECT_EQ(ReadFile(Dir / "chip.hex"), ReadFile(Dir / "ref.hex"));
}

std::vector<std::string> PresetNames() {
    std::vector<std::string> names;
    for (const TBoard& board : BoardPresets())
        names.emplace_back(board.Name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(Boards, EveryPreset, ::testing::ValuesIn(PresetNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param)
                                 name += c == '-' ? '_' : c;
                             return name;
                         });

// One wiring, three ways of giving it: the same line trace.
TEST_F(BoardsCli, WiringOptionFileAndPresetDoTheSame) {
    const std::string wiring = "vpp=/5,vdd=/4,clock=3,data=2,data-in=10";
    WriteFile(Dir / "mine.board", "# a Tait board, 7407 and PNP\n"
                                  "vpp /5\n"
                                  "vdd = /4   # PNP: low switches it on\n"
                                  "clock 3\n"
                                  "data 2\n"
                                  "\n"
                                  "data-in 10\n");
    const std::vector<TArgs> ways{
        {"--wiring", wiring}, {"--board", Dir / "mine.board"}, {"--board", "tait-7407-pnp"}};
    std::vector<std::string> traces;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const std::string trace = Dir / ("trace" + std::to_string(i));
        TArgs args = ways[i];
        args.insert(args.end(), {"--trace", trace, "program", TOLVIK_BLINK877A_HEX});
        const TRunResult r = Sim(args);
        ASSERT_EQ(r.Status, 0) << r.Err;
        traces.push_back(ReadFile(trace));
    }
    EXPECT_FALSE(traces[0].empty());
    EXPECT_EQ(traces[0], traces[1]);
    EXPECT_EQ(traces[0], traces[2]);
    // Not our board's trace: the wiring did reach the port.
    const TRunResult ours = Sim({"--trace", Dir / "ours", "program", TOLVIK_BLINK877A_HEX});
    ASSERT_EQ(ours.Status, 0) << ours.Err;
    EXPECT_NE(ReadFile(Dir / "ours"), traces[0]);
}

// Found by name in the user's board folder; a preset's name wins over it.
TEST_F(BoardsCli, BoardFileFoundInTheConfigurationFolder) {
    const std::string folder = Dir / "config/tolvik/boards";
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/bench", "vpp=5\nclock=3\ndata=2\ndata-in=10\nhold=/7\n");
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", (Dir / "config").c_str(), 1), 0);
    const TRunResult id = Sim({"--board", "bench", "id"});
    EXPECT_EQ(id.Status, 0) << id.Err;
    EXPECT_TRUE(id.Out.starts_with("PIC16F877A")) << id.Out;
    const TRunResult list = Run({"boards"});
    EXPECT_EQ(list.Status, 0) << list.Err;
    EXPECT_TRUE(Contains(list.Out, "bench")) << list.Out;
    EXPECT_TRUE(Contains(list.Out, "vpp=5,clock=3,data=2,data-in=10,hold=/7")) << list.Out;
    // A file named like a preset is listed as hidden by it, with the way
    // to reach it.
    WriteFile(folder + "/noppp", "vpp=5\nclock=3\ndata=2\ndata-in=10\n");
    const TRunResult hidden = Run({"boards"});
    EXPECT_TRUE(
        Contains(hidden.Out, "noppp            hidden by the preset of that name: --board " +
                                 folder + "/noppp reaches it"))
        << hidden.Out;
    unsetenv("XDG_CONFIG_HOME");
}

// A refused board never reaches the port: no trace is even opened.
TEST_F(BoardsCli, BadWiringExitsTwoBeforeThePort) {
    WriteFile(Dir / "bad.board", "vpp /5\nclock 3\ndata 10\ndata-in 11\n");
    const std::vector<std::pair<TArgs, std::string>> cases{
        {{"--wiring", "vpp=5,clock=3,data=2,data-in=4"},
         "--wiring 'data-in=4': pin 4 is an output"},
        {{"--board", Dir / "bad.board"}, "bad.board:3: pin 10 is an input of the port"},
        {{"--board", "no-such-board"}, "unknown board 'no-such-board'"},
        {{"--board", Dir.Path()}, Dir.Path() + ": Is a directory"},
    };
    for (const auto& [options, reason] : cases) {
        TArgs args = options;
        args.insert(args.end(), {"--trace", Dir / "trace", "program", TOLVIK_BLINK877A_HEX});
        const TRunResult r = Sim(args);
        EXPECT_EQ(r.Status, 2) << options[1];
        EXPECT_TRUE(Contains(r.Err, reason)) << r.Err;
        EXPECT_EQ(ReadFile(Dir / "trace"), "") << options[1];
    }
}

// Every preset listed with its pins, as --wiring would take them.
TEST_F(BoardsCli, BoardsListsThePresetsWithTheirPins) {
    const TRunResult r = Run({"boards"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    for (const TBoard& board : BoardPresets()) {
        EXPECT_TRUE(Contains(r.Out, board.Name)) << board.Name;
        EXPECT_TRUE(Contains(r.Out, WiringText(board.Wiring))) << board.Name;
    }
    EXPECT_TRUE(Contains(r.Out, "data=14+17")) << "NOPPP's two data pins";
}

// The lines asked for, in one step per register, then released when the
// user presses Enter: our board puts clock and Vpp on the data register and
// data out on /STROBE (register bit set = line low).
TEST_F(BoardsCli, PinsSetsTheLinesAndReleasesThem) {
    const TRunResult r =
        Sim({"--trace", Dir / "trace", "pins", "vpp=on", "clock=1", "data=0"}, "\n");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(Contains(r.Out, "vpp      pin 5 high")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "vdd      pin 3 low")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "data     pin 1 low")) << r.Out;
    EXPECT_TRUE(Contains(r.Out, "data-in  pin 10 reads the line")) << r.Out;
    const std::string trace = ReadFile(Dir / "trace");
    // Set: Vpp and clock on, power off; data out low. Released: control
    // first, then clock high, target on, no Vpp.
    EXPECT_TRUE(trace.starts_with("out 0x0378 0x09\nout 0x037a 0x01\n")) << trace;
    EXPECT_TRUE(trace.ends_with("out 0x037a 0x00\nout 0x0378 0x03\n")) << trace;
}

// The walk never raises Vpp, and ends with the lines released whether the
// user goes through it or input ends early.
TEST_F(BoardsCli, PinWalkLeavesVppOffAndReleases) {
    for (const std::string& input : {std::string("\n\n\n\n"), std::string()}) {
        const TRunResult r =
            Sim({"--board", "tait-7407-pnp", "--trace", Dir / "trace", "pins"}, input);
        ASSERT_EQ(r.Status, 0) << r.Err;
        EXPECT_TRUE(Contains(r.Out, "Step 1 of 4: every line low")) << r.Out;
        EXPECT_EQ(Contains(r.Out, "Step 4 of 4: data high"), !input.empty()) << r.Out;
        const std::string trace = ReadFile(Dir / "trace");
        // Vpp on pin 5 through a PNP: the pin low (bit 3 clear) is Vpp on.
        std::size_t at = 0;
        while ((at = trace.find("out 0x0378 0x", at)) != std::string::npos) {
            const int value = std::stoi(trace.substr(at + 13, 2), nullptr, 16);
            EXPECT_NE(value & 0x08, 0) << "Vpp on: " << trace.substr(at, 17);
            at += 17;
        }
        // Released: data and clock high, the PNPs' pins low for power on and
        // high for Vpp off.
        EXPECT_TRUE(trace.ends_with("out 0x0378 0x0b\n")) << trace;
    }
}

} // namespace
} // namespace tolvik::test
