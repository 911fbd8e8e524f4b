// The stand-in with no test to connect it, as when it is preloaded into a
// program: it makes its own simulated chip on the real clock, wired as the
// environment's board (gpio2pic unless told), and the host reaches it.
#include "GpioRig.h"

#include "host/gpio/GpioBoards.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

TEST(GpioStandIn, PreloadedItDrivesAChipOfItsOwnOnTheRealClock) {
    const TGpioBoard* preset = FindGpioBoardPreset("gpio2pic");
    ASSERT_NE(preset, nullptr);
    TMonotonicClock clock;
    std::string error;
    auto lines = TGpioLines::Open(preset->Wiring, clock, &error);
    ASSERT_NE(lines, nullptr) << error;
    TFixedDevice device(PartNamed("PIC16F877A"));
    TIcsp icsp(*lines, device, FastTimingProfile());
    EXPECT_EQ(icsp.ReadDeviceId() & 0x3FE0, 0x0E20);
    icsp.EnterProgramMode();
    icsp.ProgramCycle(PartNamed("PIC16F877A"), 0x2ABC);
    EXPECT_EQ(icsp.ReadProgramWord(), 0x2ABC);
    icsp.ResetTarget();
}

} // namespace
} // namespace tolvik::test
