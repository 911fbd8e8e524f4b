// Board presets and the user's wiring text: what parses, what is refused
// and why, and where a board name leads.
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
                 "--wiring 'hold=10': pin 10 is an input"}),
    [](const ::testing::TestParamInfo<TRefusal>& info) {
        return "Case" + std::to_string(info.index);
    });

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
