// Board presets and the user's wiring text: what parses, what is refused
// and why, and where a board name leads.
#include "host/BitDelay.h"
#include "host/Boards.h"
#include "host/BoardFiles.h"
#include "host/ParallelPortLines.h"
#include "tests/support/BoardSchematics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#ifndef _WIN32
#include <unistd.h>
#endif

namespace tolvik {
namespace {

// Every preset passes the checks a user's wiring gets, and its listed
// text reads back as the same wiring: what 'boards' prints can be pasted.
TEST(BoardPresets, EachListsAsAWiringThatReadsBackTheSame) {
    ASSERT_EQ(BoardPresets().front().Name, DefaultBoardName);
    for (const TBoard& board : BoardPresets()) {
        const TWiringRead read = ParseWiringOption(WiringText(board.Wiring));
        ASSERT_TRUE(read.Wiring) << board.Name << ": " << read.Error;
        EXPECT_TRUE(*read.Wiring == board.Wiring) << board.Name;
        EXPECT_EQ(FindBoardPreset(board.Name), &board);
    }
    EXPECT_TRUE(FindBoardPreset("tolvik")->Wiring == DefaultWiring);
    EXPECT_EQ(FindBoardPreset("Tolvik"), nullptr);
}

// Each preset is the wiring its board's schematic shows, and every preset
// has a schematic: a line moved or its polarity flipped puts Vpp or power
// at the wrong level on the real board.
TEST(BoardPresets, EachIsItsBoardsSchematic) {
    for (const test::TSchematicRow& row : test::BoardSchematics) {
        const TBoard* preset = FindBoardPreset(row.Preset);
        ASSERT_NE(preset, nullptr) << row.Preset;
        const TWiring expected = test::SchematicWiring(row);
        EXPECT_TRUE(preset->Wiring == expected)
            << row.Preset << ": preset " << WiringText(preset->Wiring) << ", schematic "
            << WiringText(expected);
    }
    for (const TBoard& board : BoardPresets())
        EXPECT_TRUE(std::ranges::any_of(
            test::BoardSchematics,
            [&](const auto& row) { return row.Preset == std::string_view(board.Name); }))
            << board.Name << " has no schematic row";
}

TEST(WiringText, FileFormatReadsMarksCommentsHoldsAndSecondPins) {
    const TWiringRead read = ParseWiringFile("# NOPPP-like, with a buffer enable\n"
                                             "  vpp   /2   # through a transistor\n"
                                             "clock=1\n"
                                             "data  14+/17\n"
                                             "data-in 11\r\n"
                                             "vdd none\n"
                                             "hold /7\n"
                                             "hold 9\n",
                                             "f");
    ASSERT_TRUE(read.Wiring) << read.Error;
    const TWiring& w = *read.Wiring;
    EXPECT_EQ(w.Of(TLine::Vpp).Pin, 2);
    EXPECT_TRUE(w.Of(TLine::Vpp).Inverted);
    EXPECT_EQ(w.Of(TLine::Vdd).Pin, 0);
    EXPECT_EQ(w.Of(TLine::Clock).Pin, 1);
    EXPECT_EQ(w.Of(TLine::DataOut).Pin, 14);
    EXPECT_FALSE(w.Of(TLine::DataOut).Inverted);
    EXPECT_EQ(w.Of(TLine::DataOut).Pin2, 17);
    EXPECT_TRUE(w.Of(TLine::DataOut).Inverted2);
    EXPECT_EQ(w.Of(TLine::DataIn).Pin, 11);
    EXPECT_EQ(w.Held[0].Pin, 7);
    EXPECT_FALSE(w.Held[0].High);
    EXPECT_EQ(w.Held[1].Pin, 9);
    EXPECT_TRUE(w.Held[1].High);
}

struct TRefusal {
    const char* Text; // a board file; the option form is the same lines joined by commas
    const char* FileError;
    const char* OptionError;
};

void PrintTo(const TRefusal& r, std::ostream* os) {
    *os << r.FileError;
}

class WiringRefusal : public ::testing::TestWithParam<TRefusal> {};

// The file says which line; the option which entry.
TEST_P(WiringRefusal, NamesThePlaceAndTheReason) {
    const TRefusal& r = GetParam();
    const TWiringRead file = ParseWiringFile(r.Text, "b");
    EXPECT_FALSE(file.Wiring);
    EXPECT_EQ(file.Error.substr(0, std::string(r.FileError).size()), r.FileError) << file.Error;

    std::string option = r.Text;
    for (std::size_t at = 0; (at = option.find('\n', at)) != std::string::npos;)
        option[at] = ',';
    for (std::size_t at = 0; (at = option.find(' ', at)) != std::string::npos;)
        option[at] = '=';
    const TWiringRead line = ParseWiringOption(option);
    EXPECT_FALSE(line.Wiring);
    EXPECT_EQ(line.Error.substr(0, std::string(r.OptionError).size()), r.OptionError) << line.Error;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WiringRefusal,
    ::testing::Values(
        TRefusal{"vcc 5\nclock 3\ndata 2\ndata-in 10", "b:1: unknown signal 'vcc'",
                 "--wiring 'vcc=5': unknown signal 'vcc'"},
        TRefusal{"vpp 26\nclock 3\ndata 2\ndata-in 10", "b:1: pin 26 is out of range",
                 "--wiring 'vpp=26': pin 26 is out of range"},
        TRefusal{"vpp 20\nclock 3\ndata 2\ndata-in 10", "b:1: pin 20 is out of range",
                 "--wiring 'vpp=20': pin 20 is out of range"},
        TRefusal{"vpp 5\nclock 3\ndata 13\ndata-in 10",
                 "b:3: pin 13 is an input of the port (10-13, 15): it cannot drive data",
                 "--wiring 'data=13': pin 13 is an input"},
        TRefusal{"vpp 5\nclock 3\ndata 2\ndata-in 7",
                 "b:4: pin 7 is an output of the port: data-in must be one of",
                 "--wiring 'data-in=7': pin 7 is an output"},
        TRefusal{"vpp 5\nclock 5\ndata 2\ndata-in 10", "b:2: pin 5 is already vpp (line 1)",
                 "--wiring 'clock=5': pin 5 is already vpp ('vpp=5')"},
        TRefusal{"vpp 5\ndata 2\ndata-in 10", "b: clock missing", "--wiring: clock missing"},
        TRefusal{"vpp 5\nclock 3\ndata-in 10", "b: data missing", "--wiring: data missing"},
        TRefusal{"vpp /x\nclock 3\ndata 2\ndata-in 10", "b:1: '/x' is not a pin",
                 "--wiring 'vpp=/x': '/x' is not a pin"},
        TRefusal{"vpp 5\nvpp 6\nclock 3\ndata 2\ndata-in 10", "b:2: vpp given twice (first line 1)",
                 "--wiring 'vpp=6': vpp given twice"},
        TRefusal{"vpp 5\nclock 3\ndata 2+14\ndata-in 10", "b:3: pins 2 and 14 sit in different",
                 "--wiring 'data=2+14': pins 2 and 14 sit in different"},
        TRefusal{"hold 10\nclock 3\ndata 2\ndata-in 10", "b:1: pin 10 is an input",
                 "--wiring 'hold=10': pin 10 is an input"},
        TRefusal{"vpp 5\nclock 3\ndata 2\ndata-in 10\nbit-delay 0",
                 "b:5: bit-delay takes a whole number of microseconds from 1 to 1000, not '0'",
                 "--wiring 'bit-delay=0': bit-delay takes a whole number"},
        TRefusal{"vpp 5\nclock 3\ndata 2\ndata-in 10\nbit-delay 1001",
                 "b:5: bit-delay takes a whole number", "--wiring 'bit-delay=1001': bit-delay"},
        TRefusal{"bit-delay 10us\nvpp 5\nclock 3\ndata 2\ndata-in 10",
                 "b:1: bit-delay takes a whole number of microseconds from 1 to 1000, not '10us'",
                 "--wiring 'bit-delay=10us': bit-delay takes"},
        TRefusal{"bit-delay 10\nvpp 5\nclock 3\ndata 2\ndata-in 10\nbit-delay 20",
                 "b:6: bit-delay given twice (first line 1)",
                 "--wiring 'bit-delay=20': bit-delay given twice"}),
    [](const ::testing::TestParamInfo<TRefusal>& info) {
        return "Case" + std::to_string(info.index);
    });

// A fast run's bit delay when the user gives none: the control pins'
// rising edges are slow (open-collector and a pull-up), so a board with
// its clock or data out on one gets the long default, every other the
// shortest. Listed by hand, not worked out again from the pins.
TEST(BoardBitDelay, ControlPinBoardsGetTheLongDefault) {
    const std::vector<std::pair<std::string_view, std::uint32_t>> expected{
        {"tolvik", 10},        // data out on /STROBE (1)
        {"ett-low-vpp", 10},   // data out on /STROBE (1)
        {"noppp", 10},         // clock on 1, data out on 14+17
        {"tait-7407-pnp", 1},  {"tait-7406-pnp", 1}, {"tait-7406-4066", 1},
        {"tait-7407-4066", 1}, {"p16pro40", 1},      {"p16pro40-vpp6", 1},
        {"propic2", 1},        {"epic-plus", 1},     {"ett-high-vpp", 1},
        {"pip84-v1", 1},       {"pip84-v2", 1},
        {"an589", 1}, // its held buffer enable on 4 and 7 is no serial line
    };
    ASSERT_EQ(expected.size(), BoardPresets().size());
    for (const auto& [name, us] : expected) {
        const TBoard* board = FindBoardPreset(name);
        ASSERT_NE(board, nullptr) << name;
        const TBitDelay delay = BoardBitDelay(board->Wiring);
        EXPECT_EQ(delay.Us, us) << name;
        EXPECT_TRUE(delay.Reason.starts_with("the board's")) << name << ": " << delay.Reason;
        EXPECT_EQ(FastBitDelay({}, &board->Wiring).Us, us) << name;
    }
    EXPECT_EQ(BoardBitDelay(DefaultWiring).Reason,
              "the board's: data out on control pin 1, whose rising edge is slow");
}

// Which line sits on a control pin is said; Vpp or Vdd there changes
// nothing, and a second pin tied to a line counts like its first.
TEST(BoardBitDelay, OnlyTheSerialLinesCount) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"vpp=1,vdd=14,clock=3,data=2,data-in=10", "the board's: clock and data out on data pins"},
        {"vpp=5,clock=16,data=2,data-in=10",
         "the board's: clock on control pin 16, whose rising edge is slow"},
        {"vpp=5,clock=3,data=14+17,data-in=10",
         "the board's: data out on control pin 14, whose rising edge is slow"},
        {"vpp=5,clock=3,data=2,data-in=10,hold=17", "the board's: clock and data out on data pins"},
    };
    for (const auto& [text, reason] : cases) {
        const TWiringRead read = ParseWiringOption(text);
        ASSERT_TRUE(read.Wiring) << read.Error;
        EXPECT_EQ(BoardBitDelay(*read.Wiring).Reason, reason) << text;
    }
}

// A board file names its own bit delay: it wins over the pins' default
// either way, reads back from its --wiring text, and the user's
// --bit-delay wins over both.
TEST(BoardBitDelay, ABoardFileNamesItsOwnAndTheUserWins) {
    for (const auto& [pins, own] : std::vector<std::pair<std::string, std::uint32_t>>{
             {"vpp 5\nclock 3\ndata 1\ndata-in 10\n", 4},   // shorter than its pins' 10
             {"vpp 5\nclock 3\ndata 2\ndata-in 10\n", 25}}) { // a long cable on data pins
        const TWiringRead read =
            ParseWiringFile(pins + "bit-delay = " + std::to_string(own) + "  # a long cable\n", "b");
        ASSERT_TRUE(read.Wiring) << read.Error;
        EXPECT_EQ(read.Wiring->BitDelayUs, own);
        const TBitDelay delay = BoardBitDelay(*read.Wiring);
        EXPECT_EQ(delay.Us, own);
        EXPECT_EQ(delay.Reason, "the board's own");
        const TWiringRead again = ParseWiringOption(WiringText(*read.Wiring));
        ASSERT_TRUE(again.Wiring) << again.Error;
        EXPECT_TRUE(*again.Wiring == *read.Wiring) << WiringText(*read.Wiring);

        const TBitDelay given = FastBitDelay(7, &*read.Wiring);
        EXPECT_EQ(given.Us, 7U);
        EXPECT_EQ(given.Reason, "");
    }
    // A host other than the parallel port has no such board: the shortest.
    EXPECT_EQ(FastBitDelay({}, nullptr).Us, DataPinsBitDelayUs);
    EXPECT_EQ(FastBitDelay({}, nullptr).Reason, "the host's: its lines are push-pull");
    EXPECT_EQ(FastBitDelay(30, nullptr).Us, 30U);
}

// NOPPP's data out on two control pins: one register write moves both.
TEST(WiringText, SecondPinMovesWithTheFirst) {
    const TPortLineMap map(FindBoardPreset("noppp")->Wiring);
    std::array<std::uint8_t, PortRegisterCount> image{};
    const std::array<TLineLevel, 1> low{{{TLine::DataOut, false}}};
    map.Apply(image, low);
    // /AUTOFEED (C1) and /SELECTIN (C3) are inverted by the port: set bits
    // put the pins low.
    EXPECT_EQ(image[static_cast<std::size_t>(TPortRegister::Control)], 0x0A);
    const std::array<TLineLevel, 1> high{{{TLine::DataOut, true}}};
    map.Apply(image, high);
    EXPECT_EQ(image[static_cast<std::size_t>(TPortRegister::Control)], 0x00);
}

// The XDG folder lookup is the Linux and BSD desktop's convention.
#ifndef _WIN32
class BoardLookup : public ::testing::Test {
protected:
    void SetUp() override {
        Folder = std::filesystem::temp_directory_path() /
                 ("tolvik-boards-" + std::to_string(::getpid()));
        std::filesystem::create_directories(Folder / "tolvik/boards");
        setenv("XDG_CONFIG_HOME", Folder.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        std::filesystem::remove_all(Folder);
    }
    void Write(const std::filesystem::path& path, const std::string& text) {
        std::ofstream(path) << text;
    }
    std::filesystem::path Folder;
};

TEST_F(BoardLookup, PresetThenUserFolderThenPath) {
    Write(Folder / "tolvik/boards/bench", "vpp 6\nclock 3\ndata 2\ndata-in 12\n");
    Write(Folder / "tolvik/boards/tolvik", "vpp 6\nclock 3\ndata 2\ndata-in 12\n");
    Write(Folder / "other.board", "vpp 7\nclock 3\ndata 2\ndata-in 12\n");

    EXPECT_EQ(UserBoardFolder(), (Folder / "tolvik/boards").string());
    EXPECT_EQ(UserBoardNames(), (std::vector<std::string>{"bench", "tolvik"}));
    const TBoardLookup preset = LookUpBoard("tolvik");
    ASSERT_TRUE(preset.Board) << preset.Error;
    EXPECT_EQ(preset.Board->Wiring.Of(TLine::Vpp).Pin, 5);
    const TBoardLookup user = LookUpBoard("bench");
    ASSERT_TRUE(user.Board) << user.Error;
    EXPECT_EQ(user.Board->Wiring.Of(TLine::Vpp).Pin, 6);
    const TBoardLookup path = LookUpBoard((Folder / "other.board").string());
    ASSERT_TRUE(path.Board) << path.Error;
    EXPECT_EQ(path.Board->Wiring.Of(TLine::Vpp).Pin, 7);

    const TBoardLookup missing = LookUpBoard("nothing");
    EXPECT_FALSE(missing.Board);
    EXPECT_NE(missing.Error.find("unknown board 'nothing'"), std::string::npos) << missing.Error;
    const TBoardLookup gone = LookUpBoard((Folder / "gone").string());
    EXPECT_NE(gone.Error.find("No such file or directory"), std::string::npos) << gone.Error;
    Write(Folder / "tolvik/boards/broken", "vpp 5\nclock 3\n");
    EXPECT_NE(LookUpBoard("broken").Error.find("/tolvik/boards/broken: data missing"),
              std::string::npos);
}

#endif

} // namespace
} // namespace tolvik
