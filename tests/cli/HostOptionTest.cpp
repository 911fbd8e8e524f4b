// --host: which host drives the lines, and the refusals that come before
// anything is opened or driven.
#include "tests/cli/CliRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvik::test {
namespace {

struct THostCase {
    const char* Name;
    std::vector<std::string> Args;
    int Status;
    std::vector<std::string> Says; // each in the error output
};

void PrintTo(const THostCase& c, std::ostream* os) {
    *os << c.Name;
}

class HostOption : public ::testing::TestWithParam<THostCase> {};

TEST_P(HostOption, ExitsWithTheReason) {
    const THostCase& c = GetParam();
    TTempDir dir;
    const TRunResult r = RunProgram(TOLVIK_CLI_PATH, c.Args, dir.Path());
    EXPECT_EQ(r.Status, c.Status) << r.Err;
    for (const std::string& text : c.Says)
        EXPECT_NE(r.Err.find(text), std::string::npos) << r.Err << "\nlacks: " << text;
    EXPECT_EQ(r.Out.find("PIC16F"), std::string::npos) << r.Out; // no chip was reached
}

INSTANTIATE_TEST_SUITE_P(
    Cli, HostOption,
    ::testing::Values(
        // A GPIO chip that is not there, and no FTDI adapter: no access, and
        // the message names the host and what is missing.
        THostCase{"GpioChipAbsent", {"--host", "gpio:/dev/gpiochip9", "id"}, 3, {"gpio"}},
        // An adapter no one has, so that a developer's own is never driven.
        THostCase{
            "NoFtdiAdapter", {"--host", "ftdi:serial=TOLVIK-NO-SUCH-ADAPTER", "id"}, 3, {"ftdi"}},
        THostCase{"UnknownHost", {"--host", "usb", "id"}, 2, {"lpt, gpio, ftdi", "usb"}},
        THostCase{"PortTakesNoArgument", {"--host", "lpt:2", "id"}, 2, {"--port"}},
        // A preset names its host; another host does not take it.
        THostCase{"PresetOfAnotherHost",
                  {"--host", "gpio", "--board", "noppp", "id"},
                  2,
                  {"noppp", "lpt"}},
        THostCase{"RegisterTraceOffThePort",
                  {"--host", "gpio", "--trace", "t.trace", "id"},
                  2,
                  {"--trace", "--vcd"}},
        THostCase{
            "BackendOffThePort", {"--host", "ftdi", "--backend", "ppdev", "id"}, 2, {"--backend"}}),
    [](const auto& info) { return std::string(info.param.Name); });

#ifndef _WIN32
// A preset of another host's takes the command there without --host: an
// FTDI board is refused the parallel port's --backend, as on --host ftdi,
// before anything is opened.
TEST(HostOption, APresetImpliesItsHost) {
    TTempDir dir;
    const TRunResult r = RunProgram(
        TOLVIK_CLI_PATH, {"--board", "ft232r-lvp", "--backend", "ppdev", "id"}, dir.Path());
    EXPECT_EQ(r.Status, 2) << r.Err;
    EXPECT_NE(r.Err.find("the ftdi host has none"), std::string::npos) << r.Err;
}
#endif

// The parallel port, named, is the default host: the simulated chip behind
// it answers as without --host.
TEST(HostOption, LptIsTheParallelPort) {
    TTempDir dir;
    const std::vector<std::string> sim{"--backend", "sim", "--virtual-time", "--device", "877a"};
    std::vector<std::string> named{"--host", "lpt"};
    named.insert(named.end(), sim.begin(), sim.end());
    named.push_back("id");
    std::vector<std::string> plain = sim;
    plain.push_back("id");
    const TRunResult withHost = RunProgram(TOLVIK_CLI_PATH, named, dir.Path());
    const TRunResult without = RunProgram(TOLVIK_CLI_PATH, plain, dir.Path());
    EXPECT_EQ(withHost.Status, 0) << withHost.Err;
    EXPECT_EQ(withHost.Out, without.Out);
    EXPECT_NE(withHost.Out.find("PIC16F877A"), std::string::npos) << withHost.Out;
}

} // namespace
} // namespace tolvik::test
