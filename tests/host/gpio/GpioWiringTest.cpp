#include "host/gpio/GpioWiring.h"
#include "host/gpio/GpioBoards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace tolvik {
namespace {

TEST(GpioWiringFile, ReadsEveryFormOfEntry) {
    const TGpioWiringRead read =
        ParseGpioWiringFile("# a Pi board\n"
                            "vpp = !gpiochip0:6\n"
                            "vdd /dev/gpiochip1:3   # the target's supply\n"
                            "clock pinctrl-bcm2711:GPIO17\n"
                            "data=gpiochip0:27\n"
                            "data-in gpiochip0:22\n"
                            "hold !gpiochip0:5\n"
                            "hold gpiochip0:12\n",
                            "pi");
    ASSERT_TRUE(read.Wiring) << read.Error;
    const TGpioWiring& w = *read.Wiring;
    EXPECT_EQ(w.Of(TLine::Vpp), (TGpioPin{"gpiochip0", "6", true}));
    EXPECT_EQ(w.Of(TLine::Vdd), (TGpioPin{"/dev/gpiochip1", "3", false}));
    EXPECT_EQ(w.Of(TLine::Clock), (TGpioPin{"pinctrl-bcm2711", "GPIO17", false}));
    EXPECT_EQ(w.Of(TLine::DataIn), (TGpioPin{"gpiochip0", "22", false}));
    EXPECT_FALSE(w.SharedData());
    ASSERT_EQ(w.Held.size(), 2U);
    EXPECT_EQ(w.Held[0], (TGpioHeld{{"gpiochip0", "5", false}, false}));
    EXPECT_EQ(w.Held[1], (TGpioHeld{{"gpiochip0", "12", false}, true}));
    // The one-line form reads back what it writes.
    const TGpioWiringRead again = ParseGpioWiringOption(GpioWiringText(w));
    ASSERT_TRUE(again.Wiring) << again.Error;
    EXPECT_EQ(*again.Wiring, w);
}

struct TBadWiring {
    const char* Text;
    const char* Says;
};

TEST(GpioWiringFile, NamesTheLineAndTheReason) {
    const TBadWiring cases[] = {
        {"vpp !gpiochip0:6\nclock gpiochip0:17\ndata gpiochip0:17\n",
         "pi:3: gpiochip0:17 is already clock (line 2)"},
        {"vpp !gpiochip0:6\nclock 17\n", "pi:2: '17' is not a GPIO line: CHIP:LINE"},
        {"vpp !gpiochip0:6\nclk gpiochip0:17\n", "pi:2: unknown signal 'clk'"},
        {"vpp !gpiochip0:6\nvpp gpiochip0:7\n", "pi:2: vpp given twice (first line 1)"},
        {"vpp !gpiochip0:6\nclock gpiochip0:17 gpiochip0:18\n",
         "pi:2: expected a signal and a GPIO line"},
        {"vpp !gpiochip0:6\nclock gpiochip0:17\n", "pi: data missing"},
        {"vpp !gpiochip0:6\nclock gpiochip0:17\ndata !gpiochip0:27\n",
         "pi: data goes both ways on one line and cannot be inverted"},
    };
    for (const TBadWiring& bad : cases) {
        const TGpioWiringRead read = ParseGpioWiringFile(bad.Text, "pi");
        EXPECT_FALSE(read.Wiring) << bad.Text;
        EXPECT_NE(read.Error.find(bad.Says), std::string::npos) << read.Error;
    }
    const TGpioWiringRead option = ParseGpioWiringOption("vpp=!gpiochip0:6,clock");
    EXPECT_EQ(option.Error,
              "--wiring 'clock': expected SIGNAL=CHIP:LINE, as in clock=gpiochip0:17");
}

TEST(GpioWiring, MovesABoardToAnotherChip) {
    const TGpioBoard* preset = FindGpioBoardPreset("gpio2pic");
    ASSERT_NE(preset, nullptr);
    const TGpioWiring moved = GpioWiringOnChip(preset->Wiring, "/dev/gpiochip4");
    EXPECT_EQ(moved.Of(TLine::Clock), (TGpioPin{"/dev/gpiochip4", "17", true}));
    EXPECT_FALSE(moved.Of(TLine::Vdd).Present());
    EXPECT_EQ(moved.Held.at(0).Pin.Chip, "/dev/gpiochip4");
}

TEST(GpioBoards, EveryPresetParsesBackAndCitesItsCircuit) {
    for (const TGpioBoard& preset : GpioBoardPresets()) {
        const TGpioWiringRead read = ParseGpioWiringOption(GpioWiringText(preset.Wiring));
        ASSERT_TRUE(read.Wiring) << preset.Name << ": " << read.Error;
        EXPECT_EQ(*read.Wiring, preset.Wiring) << preset.Name;
        EXPECT_NE(std::string(preset.Note).find("github.com/"), std::string::npos) << preset.Name;
    }
}

} // namespace
} // namespace tolvik

namespace tolvik {
namespace {

// A preset by name, a file in the user's board folder, a path; a file that
// does not parse names its line; an unknown name says where it looked.
TEST(GpioBoards, LooksUpPresetsFoldersAndPaths) {
    const std::filesystem::path config =
        std::filesystem::temp_directory_path() / ("tolvik-gpio-boards-" + std::to_string(getpid()));
    std::filesystem::create_directories(config / "tolvik" / "boards");
    std::ofstream(config / "tolvik" / "boards" / "mine")
        << "vpp !gpiochip0:6\nclock gpiochip0:17\ndata gpiochip0:27\n";
    std::ofstream(config / "bad") << "vpp !gpiochip0:6\nclock nowhere\n";
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);

    EXPECT_EQ(LookUpGpioBoard("gpio2pic").Board->Wiring, FindGpioBoardPreset("gpio2pic")->Wiring);
    const TGpioBoardLookup mine = LookUpGpioBoard("mine");
    ASSERT_TRUE(mine.Board) << mine.Error;
    EXPECT_EQ(mine.Board->Wiring.Of(TLine::Clock), (TGpioPin{"gpiochip0", "17", false}));
    EXPECT_EQ(mine.Board->Note, "from " + (config / "tolvik" / "boards" / "mine").string());
    const TGpioBoardLookup bad = LookUpGpioBoard((config / "bad").string());
    EXPECT_EQ(bad.Error, (config / "bad").string() +
                             ":2: 'nowhere' is not a GPIO line: CHIP:LINE, as in gpiochip0:17 (the "
                             "line an offset or a name), '!' before it for a line the board "
                             "inverts");
    EXPECT_EQ(LookUpGpioBoard("nosuch").Error,
              "unknown GPIO board 'nosuch': not a preset ('tolvik-cli boards' lists them), nor a "
              "file in " +
                  (config / "tolvik" / "boards").string() + ", nor a file here");
    unsetenv("XDG_CONFIG_HOME");
    std::filesystem::remove_all(config);
}

} // namespace
} // namespace tolvik
