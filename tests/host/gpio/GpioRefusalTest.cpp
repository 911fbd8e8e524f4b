// A line that is absent or held by another consumer is refused with the
// kernel's reason, before any line is driven; and every line the host took
// is handed back as an input when it is done.
#include "GpioRig.h"

#include "host/gpio/GpioBoards.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

// Remembers whether the chip's pins ever moved from where the lines'
// power-up levels put them.
class TPinWatch final : public TPortBackend {
public:
    explicit TPinWatch(TPortBackend& inner) : Inner(inner) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        auto& last = address == Lpt1Base ? Data : Control;
        if (last && *last != value)
            Moved = true;
        last = value;
        Inner.Out(address, value);
    }
    std::uint8_t In(std::uint16_t address) override { return Inner.In(address); }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "watch"; }
    bool Moved = false;

private:
    TPortBackend& Inner;
    std::optional<std::uint8_t> Data, Control;
};

struct TRefusal {
    const char* Case;
    std::string Wiring;  // as --wiring reads it
    unsigned UsedOffset; // a line of gpiochip0 another consumer holds (99: none)
    std::vector<std::string> Says;
};

void PrintTo(const TRefusal& refusal, std::ostream* out) {
    *out << refusal.Case;
}

class GpioRefusal : public ::testing::TestWithParam<TRefusal> {};

TEST_P(GpioRefusal, RefusesWithTheReasonAndDrivesNothing) {
    const TRefusal& refusal = GetParam();
    const TGpioWiringRead wiring = ParseGpioWiringOption(refusal.Wiring);
    ASSERT_TRUE(wiring.Wiring) << wiring.Error;
    gpiod_standin::TChip chip = gpiod_standin::RaspberryPiChip();
    if (refusal.UsedOffset != 99)
        chip.Used.emplace_back(refusal.UsedOffset, "spi0 CS0");
    TVirtualClock clock;
    TSimulatedTarget target({}, clock);
    TPinWatch watch(target);
    gpiod_standin::Connect({chip}, *gpiod_standin::BoardNamed("gpio2pic"), watch);

    std::string error;
    EXPECT_EQ(TGpioLines::Open(*wiring.Wiring, clock, &error), nullptr);
    for (const std::string& text : refusal.Says)
        EXPECT_NE(error.find(text), std::string::npos) << error << "\nlacks: " << text;
    EXPECT_FALSE(watch.Moved);
    for (unsigned offset : {5U, 6U, 17U, 27U}) {
        if (offset != refusal.UsedOffset) {
            EXPECT_FALSE(gpiod_standin::LineState("gpiochip0", offset).Requested) << offset;
        }
    }
    gpiod_standin::Disconnect();
}

// The last line asked for is the one refused, so the others were already
// held: they must not have been driven.
INSTANTIATE_TEST_SUITE_P(
    Lines, GpioRefusal,
    ::testing::Values(
        TRefusal{"LineInUse",
                 "vpp=!gpiochip0:6,clock=!gpiochip0:17,data=gpiochip0:27,hold=!gpiochip0:5",
                 5,
                 {"hold", "gpiochip0:5", "Device or resource busy", "\"spi0 CS0\""}},
        TRefusal{"ChipAbsent",
                 "vpp=!gpiochip0:6,clock=!/dev/gpiochip9:17,data=gpiochip0:27",
                 99,
                 {"clock", "/dev/gpiochip9", "No such file or directory"}},
        TRefusal{"NoLineOfThatName",
                 "vpp=!gpiochip0:6,clock=!gpiochip0:17,data=gpiochip0:PGD",
                 99,
                 {"data", "gpiochip0:PGD", "no line of that name"}},
        TRefusal{"OffsetBeyondTheChip",
                 "vpp=!gpiochip0:6,clock=!gpiochip0:17,data=gpiochip0:58",
                 99,
                 {"data", "gpiochip0:58", "no such line (the chip has 58)"}}),
    [](const ::testing::TestParamInfo<TRefusal>& info) { return std::string(info.param.Case); });

// Chips by path, name, number or label, and lines by name, reach the same
// lines; once released every line is free again and an input.
TEST(GpioLines, FindsLinesByEveryNameAndHandsThemBack) {
    TVirtualClock clock;
    TSimulatedTarget target({}, clock);
    gpiod_standin::Connect({gpiod_standin::RaspberryPiChip()},
                           *gpiod_standin::BoardNamed("gpio2pic"), target);
    const TGpioWiringRead wiring = ParseGpioWiringOption(
        "vpp=!/dev/gpiochip0:GPIO6,clock=!pinctrl-bcm2711:17,data=0:27,hold=!gpiochip0:GPIO5");
    ASSERT_TRUE(wiring.Wiring) << wiring.Error;
    std::string error;
    auto lines = TGpioLines::Open(*wiring.Wiring, clock, &error);
    ASSERT_NE(lines, nullptr) << error;
    for (unsigned offset : {5U, 6U, 17U, 27U}) {
        EXPECT_TRUE(gpiod_standin::LineState("gpiochip0", offset).Requested) << offset;
        EXPECT_TRUE(gpiod_standin::LineState("gpiochip0", offset).Output) << offset;
    }
    // A second stop signal turns every line to an input from its handler;
    // the kernel frees them as the process ends.
    lines->EmergencyRelease().ReleaseNow();
    for (unsigned offset : {5U, 6U, 17U, 27U})
        EXPECT_FALSE(gpiod_standin::LineState("gpiochip0", offset).Output) << offset;
    lines.reset();
    for (unsigned offset : {5U, 6U, 17U, 27U}) {
        EXPECT_FALSE(gpiod_standin::LineState("gpiochip0", offset).Requested) << offset;
        EXPECT_FALSE(gpiod_standin::LineState("gpiochip0", offset).Output) << offset;
    }
    gpiod_standin::Disconnect();
}

} // namespace
} // namespace tolvik::test
