// A chip that does not answer: the command line's advice names where the
// lines are chosen on the host in use, never the parallel port's --port on
// another host. The GPIO and FTDI hosts run with their stand-ins preloaded,
// on a wiring whose data line does not reach the simulated chip.
#include "tests/cli/CliRunner.h"

#include "host/HostRegistry.h"
#include "host/registry/Hosts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvik::test {
namespace {

// gpio2pic's lines with data moved to GPIO22, which its circuit leaves
// unconnected.
const std::string GpioDataNowhere =
    "vpp=!gpiochip0:6,clock=!gpiochip0:17,data=gpiochip0:22,hold=!gpiochip0:5";
const std::string GpioStandIn = "LD_PRELOAD=" TOLVIK_GPIOD_STANDIN_PATH;
const std::string FtdiStandIn = "LD_PRELOAD=" TOLVIK_FTDI_STANDIN_PATH;
// The adapter's board with the chip's data on D2, where ft232r-lvp has none.
const std::string FtdiDataElsewhere =
    "TOLVIK_FTDI_STANDIN_BOARD=vpp=0,clock=4,data=2,data-in=2,hold=3";

struct TAdviceCase {
    const char* Name;
    std::vector<std::string> Environment;
    std::vector<std::string> Args;
    std::string Advice; // ends the error output's first line
};

void PrintTo(const TAdviceCase& c, std::ostream* os) {
    *os << c.Name;
}

class DeviceAdvice : public ::testing::TestWithParam<TAdviceCase> {};

TEST_P(DeviceAdvice, NamesTheSettingOfTheHostInUse) {
    const TAdviceCase& c = GetParam();
    TTempDir dir;
    // A sanitized build asks for its runtime first; a stand-in goes first here.
    std::vector<std::string> args{"ASAN_OPTIONS=verify_asan_link_order=0"};
    args.insert(args.end(), c.Environment.begin(), c.Environment.end());
    args.emplace_back(TOLVIK_CLI_PATH);
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TRunResult run = RunProgram("/usr/bin/env", args, dir.Path());
    EXPECT_EQ(run.Status, 1) << run.Err;
    const std::string first = run.Err.substr(0, run.Err.find('\n'));
    EXPECT_TRUE(first.starts_with("no chip answers: the device ID reads ")) << run.Err;
    EXPECT_TRUE(first.ends_with(c.Advice)) << first << "\nwants: " << c.Advice;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, DeviceAdvice,
    ::testing::Values(
        TAdviceCase{"ParallelPort",
                    {},
                    {"--backend", "sim", "--sim-fault", "absent1", "--port", "2", "id"},
                    "the cable and the port (--port 2)"},
        TAdviceCase{
            "ParallelPortProgram",
            {},
            {"--backend", "sim", "--sim-fault", "absent0", "program", TOLVIK_EEPROM877A_HEX},
            "the port (--port 1); nothing was erased or written"},
        TAdviceCase{"GpioChipNotGiven",
                    {GpioStandIn},
                    {"--host", "gpio", "--wiring", GpioDataNowhere, "id"},
                    "the cable and the gpio host (--host gpio:CHIP and --wiring)"},
        TAdviceCase{"GpioChipGiven",
                    {GpioStandIn},
                    {"--host", "gpio:gpiochip0", "--wiring", GpioDataNowhere, "program",
                     TOLVIK_EEPROM877A_HEX},
                    "the gpio host (--host gpio:gpiochip0 and --wiring); nothing was erased or "
                     "written"},
        TAdviceCase{"FtdiAdapterNotGiven",
                    {FtdiStandIn, FtdiDataElsewhere},
                    {"--board", "ft232r-lvp", "id"},
                    "the ftdi host (--host ftdi:ADAPTER and --board ft232r-lvp)"},
        TAdviceCase{
            "FtdiAdapterGiven",
            {FtdiStandIn, FtdiDataElsewhere},
            {"--host", "ftdi:0403:6001", "--board", "ft232r-lvp", "program", TOLVIK_EEPROM877A_HEX},
            "the ftdi host (--host ftdi:0403:6001 and --board ft232r-lvp); nothing was "
            "erased or written"}),
    [](const auto& info) { return std::string(info.param.Name); });

// The window says where its lines are chosen the same way: the parallel
// port's text as it always was, another host by its name.
TEST(WindowDeviceAdvice, NamesTheHostInUse) {
    const std::vector<std::pair<std::string_view, std::string>> cases{
        {"lpt", "the port (LPT 2 in Options)"},
        {"gpio", "the gpio host (the host and board in Options)"},
        {"ftdi", "the ftdi host (the host and board in Options)"},
    };
    for (const auto& [name, hint] : cases) {
        const THostEntry* host = FindHost(BuiltInHosts(), name);
        ASSERT_NE(host, nullptr) << name;
        EXPECT_EQ(WindowHostHint(*host, 2), hint);
    }
}

} // namespace
} // namespace tolvik::test
