// A GPIO line changes somewhere inside the call that sets it: the kernel
// may be held up (preempted, an interrupt, a slow GPIO expander) before it
// writes the line. The host's holds must then still last from the change.
#include "GpioRig.h"

#include "host/LptPorts.h"
#include "host/gpio/GpioBoards.h"
#include "icsp/ChipReader.h"
#include "icsp/ProgramMemoryWriter.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

// Between the stand-in and the chip: every falling clock edge reaches the
// chip lateNs after the call that sets it began, and that call returns only
// then. Rising edges and the other lines arrive at once, so the lines'
// changes are no longer as far apart as the calls that made them.
class TLateClockFall final : public TPortBackend {
public:
    TLateClockFall(TPortBackend& chip, TVirtualClock& clock, std::int64_t lateNs)
        : Chip(chip), Clock(clock), LateNs(lateNs) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        if (address == Lpt1Base) {
            const bool clock = (value & ClockBit) != 0;
            if (ClockHigh && !clock)
                Clock.AdvanceNanoseconds(LateNs);
            ClockHigh = clock;
        }
        Chip.Out(address, value);
    }
    std::uint8_t In(std::uint16_t address) override { return Chip.In(address); }
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "late clock fall"; }

private:
    // The stand-in's chip decodes the default board: the clock on D0.
    static constexpr std::uint8_t ClockBit = 1U << (DefaultWiring.Of(TLine::Clock).Pin - 2);
    TPortBackend& Chip;
    TVirtualClock& Clock;
    std::int64_t LateNs;
    bool ClockHigh = false;
};

// Held up for a little over the gap between two frames, and for a little
// under the 20 us a set once could take and still count from its start.
// Counted from the call's start, the hold after such a fall is eaten: the
// chip sees the next bit or the next frame too soon and loses bits.
TEST(GpioHold, ASetHeldUpBeforeItsLineChangesKeepsTheHoldAfterIt) {
    const TGpioBoard* preset = FindGpioBoardPreset("gpio2pic");
    ASSERT_NE(preset, nullptr);
    const TPart& part = PartNamed("PIC16F877A");
    for (const std::int64_t lateNs : {1'200, 19'000}) {
        SCOPED_TRACE(lateNs);
        TGpioRig rig("gpio2pic", preset->Wiring, part, {gpiod_standin::RaspberryPiChip()},
                     [lateNs](TPortBackend& chip, TVirtualClock& clock) {
                         return std::make_unique<TLateClockFall>(chip, clock, lateNs);
                     });
        ASSERT_TRUE(rig.Icsp) << rig.Error;
        rig.Icsp->ExitProgramMode();
        rig.Chip->ClearViolations();
        rig.Icsp->EraseWholeChip(part, false);
        TWordImage image;
        for (std::uint16_t a = 0; a < 16; ++a)
            image[a] = static_cast<std::uint16_t>((a * 0x0357U + 0x1A5U) & 0x3FFFU);
        EXPECT_TRUE(rig.Icsp->MoveCounterTo(0));
        EXPECT_TRUE(TProgramMemoryWriter(*rig.Icsp, part).Write(image).Passed());
        rig.Icsp->ResetTarget();
        EXPECT_TRUE(rig.Chip->Violations().empty()) << rig.Chip->Violations().front().Reason;
    }
}

} // namespace
} // namespace tolvik::test
