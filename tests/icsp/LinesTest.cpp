#include "IcspHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace tolvik::test {
namespace {

struct TLineCase {
    const char* Name;
    std::function<void(TIcsp&)> Run;
    bool InProgramModeBefore; // entered first, off the trace
    std::vector<std::string> Expected;
    bool VddAfter, VppAfter; // the levels the mode sequences last set
};

void PrintTo(const TLineCase& c, std::ostream* os) {
    *os << c.Name;
}

class LineSequence : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineSequence, WritesValuesOrderAndWaits) {
    const TLineCase& c = GetParam();
    TIcspHarness h;
    if (c.InProgramModeBefore) {
        h.Icsp.EnterProgramMode();
        h.ClearTrace();
    }
    c.Run(h.Icsp);
    EXPECT_EQ(h.Lines(), c.Expected);
    EXPECT_EQ(h.Icsp.ModeVdd(), c.VddAfter);
    EXPECT_EQ(h.Icsp.ModeVpp(), c.VppAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineSequence,
    ::testing::Values(TLineCase{"EnterFromReset", [](TIcsp& i) { i.EnterProgramMode(); }, false,
                                EnterProgramModeLines(), true, true},
                      TLineCase{"EnterWhileInProgramMode", [](TIcsp& i) { i.EnterProgramMode(); },
                                true, EnterProgramModeLines(), true, true},
                      TLineCase{"ExitFromProgramMode", [](TIcsp& i) { i.ExitProgramMode(); }, true,
                                ExitProgramModeLines(), true, false},
                      // From rest the exit writes the same: it sets the levels before writing.
                      TLineCase{"ExitFromRest", [](TIcsp& i) { i.ExitProgramMode(); }, false,
                                ExitProgramModeLines(), true, false},
                      TLineCase{"ResetTarget",
                                [](TIcsp& i) { i.ResetTarget(); },
                                true,
                                {"out 0x0378 0x00", "wait 2000", "out 0x037a 0x00", "wait 2000",
                                 "out 0x0378 0x02"},
                                true,
                                true},
                      TLineCase{"ResetTargetFromRest",
                                [](TIcsp& i) { i.ResetTarget(); },
                                false,
                                {"out 0x0378 0x00", "wait 2000", "out 0x037a 0x00", "wait 2000",
                                 "out 0x0378 0x02"},
                                false,
                                false},
                      TLineCase{"ReleaseLines",
                                [](TIcsp& i) { i.ReleaseLines(); },
                                true,
                                {"out 0x037a 0x00", "out 0x0378 0x03"},
                                true,
                                true},
                      TLineCase{"ReleaseDataLine",
                                [](TIcsp& i) { i.ReleaseDataLine(); },
                                true,
                                {"out 0x037a 0x00"},
                                true,
                                true},
                      TLineCase{"DriveDataLow",
                                [](TIcsp& i) { i.DriveDataLow(); },
                                true,
                                {"out 0x037a 0x01"},
                                true,
                                true},
                      TLineCase{"Delays",
                                [](TIcsp& i) {
                                    i.ShortDelay();
                                    i.LongDelay();
                                },
                                0,
                                {"wait 50", "wait 2000"},
                                0,
                                0}),
    [](const auto& info) { return std::string(info.param.Name); });

// The registers follow LptBase at the moment of each call.
class PortBase : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(PortBase, EveryAccessGoesToTheChosenPort) {
    const std::uint16_t base = GetParam();
    TIcspHarness h;
    h.State.LptBase = base;
    h.Port.StatusAddress = static_cast<std::uint16_t>(base + 1);
    h.Icsp.EnterProgramMode();
    h.Icsp.IcspSend(0x02, 0x1234, 1);
    h.Icsp.IcspReadWord();
    h.Icsp.ResetTarget();
    h.Icsp.ReleaseLines();

    int outs = 0;
    int ins = 0;
    for (const std::string& line : h.Lines()) {
        unsigned address = 0;
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "out 0x%x 0x%x", &address, &value) == 2) {
            ++outs;
            EXPECT_TRUE(address == base || address == base + 2u) << line;
        } else if (std::sscanf(line.c_str(), "in 0x%x 0x%x", &address, &value) == 2) {
            ++ins;
            EXPECT_EQ(address, base + 1u) << line;
        }
    }
    EXPECT_EQ(ins, 14);
    EXPECT_EQ(outs, 5 + 66 + 33 + 3 + 2);
}

INSTANTIATE_TEST_SUITE_P(Lines, PortBase, ::testing::Values(0x378, 0x278));

// The released state through a few boards' wirings, worked out by hand from
// the pin table: the port's own inversions, the board's, held pins, lines a
// board does not switch, and one write per register.
struct TReleaseCase {
    const char* Name;
    TWiring Wiring;
    std::vector<std::pair<std::uint16_t, std::uint8_t>> Writes;
};

TWiring WithHeldPin9High() {
    TWiring wiring = DefaultWiring;
    wiring.Held[0] = {9, true};
    return wiring;
}

const std::vector<TReleaseCase> ReleaseCases{
    {"OurBoard", DefaultWiring, {{0x27A, 0x00}, {0x278, 0x03}}},
    // Vpp /5, Vdd /4, clock /3, data /2: data out and clock high put pins 2
    // and 3 low, Vdd on puts pin 4 low, Vpp off pin 5 high.
    {"AllInvertedOnDataPins",
     {{{{3, true}, {2, true}, {5, true}, {4, true}, {10, true}}}, {}},
     {{0x278, 0x08}}},
    // Clock on /STROBE and data out on /AUTOFEED (the port inverts both),
    // Vpp /2, power not switched: the control register first.
    {"ControlPins",
     {{{{1, false}, {14, false}, {2, true}, {0, false}, {11, false}}}, {}},
     {{0x27A, 0x00}, {0x278, 0x01}}},
    {"HeldPin", WithHeldPin9High(), {{0x27A, 0x00}, {0x278, 0x83}}},
};

TEST(Wiring, ReleaseWritesFollowTheBoard) {
    for (const TReleaseCase& c : ReleaseCases) {
        std::vector<std::pair<std::uint16_t, std::uint8_t>> writes;
        for (const TLineWrite& write : ReleaseLinesWrites(c.Wiring, 0x278))
            writes.emplace_back(write.Address, write.Value);
        EXPECT_EQ(writes, c.Writes) << c.Name;
    }
}

// TIcsp releases the lines with the very writes the signal handler uses.
TEST(Wiring, ReleaseLinesWritesWhatTheHandlerWould) {
    TIcspHarness h;
    h.Icsp.ReleaseLines();
    std::vector<std::string> expected;
    for (const TLineWrite& write : ReleaseLinesWrites(DefaultWiring, 0x378)) {
        char line[32];
        std::snprintf(line, sizeof line, "out 0x%04x 0x%02x", write.Address, write.Value);
        expected.emplace_back(line);
    }
    EXPECT_EQ(h.Lines(), expected);
}

} // namespace
} // namespace tolvik::test
