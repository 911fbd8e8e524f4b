// tolvik-cli on the GPIO host: against the real libgpiod of this machine,
// where the chip asked for is not there, and with the stand-in preloaded,
// as a user without the hardware would watch it.
#include "hex/ChipImage.h"
#include "icsp/Parts.h"
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

TEST(GpioCli, LinksTheRealLibgpiod) {
    TTempDir dir;
    const TRunResult ldd = RunProgram("/usr/bin/ldd", {TOLVIK_CLI_PATH}, dir.Path());
    ASSERT_EQ(ldd.Status, 0) << ldd.Err;
    EXPECT_TRUE(Contains(ldd.Out, "libgpiod.so.2")) << ldd.Out;
}

TEST(GpioCli, AnAbsentChipExitsThreeNamingIt) {
    TTempDir dir;
    const TRunResult run =
        RunProgram(TOLVIK_CLI_PATH, {"--host", "gpio:/dev/gpiochip9", "id"}, dir.Path());
    EXPECT_EQ(run.Status, 3) << run.Err;
    EXPECT_TRUE(Contains(run.Err, "/dev/gpiochip9: No such file or directory")) << run.Err;
}

// The preset implies the GPIO host, and the host its bit delay; the
// stand-in's chip is wired from the board's circuit and dumps what it holds
// when the program ends.
TEST(GpioCli, PreloadedStandInTakesTheEepromExample) {
    TTempDir dir;
    const std::string dump = dir / "chip.hex";
    const TRunResult run = RunProgram(
        "/usr/bin/env",
        // A sanitized build asks for its runtime first; the stand-in goes first here.
        {"ASAN_OPTIONS=verify_asan_link_order=0", "LD_PRELOAD=" TOLVIK_GPIOD_STANDIN_PATH,
         "TOLVIK_GPIOD_STANDIN_HEX=" + dump, "TOLVIK_GPIOD_STANDIN_CHIP=PIC16F877A",
         TOLVIK_CLI_PATH, "-v", "--board", "gpio2pic", "program", TOLVIK_EEPROM877A_HEX},
        dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    // Not the parallel port's default board and its long bit delay.
    EXPECT_TRUE(Contains(run.Err, "Timing: fast, bit delay 1 us (the host's: its lines are "
                                  "push-pull)"))
        << run.Err;
    EXPECT_TRUE(Contains(run.Err, "gpiod stand-in: PIC16F877A on gpio2pic, 0 violations"))
        << run.Err;
    const TChipImage want =
        ParseChipImage(ReadFile(TOLVIK_EEPROM877A_HEX), 0xFFFF, WidestParts()).Image;
    const TChipImage got = ParseChipImage(ReadFile(dump), 0xFFFF, WidestParts()).Image;
    ASSERT_FALSE(want.Eeprom.empty());
    for (const auto& [address, word] : want.Words) {
        const auto at = got.Words.find(address);
        EXPECT_EQ(at == got.Words.end() ? 0x3FFF : at->second, word) << std::hex << address;
    }
    for (const auto& [cell, byte] : want.Eeprom) {
        const auto at = got.Eeprom.find(cell);
        EXPECT_EQ(at == got.Eeprom.end() ? 0xFF : at->second, byte) << "EEPROM " << cell;
    }
}

} // namespace
} // namespace tolvik::test

namespace tolvik::test {
namespace {

// The pin test names each line where it leaves the computer, at the level
// the board needs there: gpio2pic inverts MCLR and the clock.
TEST(GpioCli, PinsNameTheLinesAtTheirLevels) {
    TTempDir dir;
    const TRunResult run = RunProgram(
        "/usr/bin/env",
        {"ASAN_OPTIONS=verify_asan_link_order=0", "LD_PRELOAD=" TOLVIK_GPIOD_STANDIN_PATH,
         TOLVIK_CLI_PATH, "--board", "gpio2pic", "pins", "vpp=on", "clock=1", "data=1"},
        dir.Path());
    EXPECT_EQ(run.Status, 0) << run.Out << run.Err;
    for (const char* text :
         {"gpiochip0 line 6 low", "gpiochip0 line 17 low", "gpiochip0 line 27 high"})
        EXPECT_TRUE(Contains(run.Out, text)) << text << "\n" << run.Out;
}

} // namespace
} // namespace tolvik::test
