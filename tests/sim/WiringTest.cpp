// The host and the chip each decode a board's wiring with their own code:
// on the same wiring they meet, on different ones the chip does not answer.
#include "HostBench.h"
#include "host/Boards.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

TWiring Board(TPinWire vpp, TPinWire vdd, TPinWire clock, TPinWire dataOut, TPinWire dataIn) {
    TWiring wiring;
    wiring.Of(TLine::Vpp) = vpp;
    wiring.Of(TLine::Vdd) = vdd;
    wiring.Of(TLine::Clock) = clock;
    wiring.Of(TLine::DataOut) = dataOut;
    wiring.Of(TLine::DataIn) = dataIn;
    return wiring;
}

// Every line on the data register, none inverted.
const TWiring DataPinsOnly = Board({5, false}, {4, false}, {3, false}, {2, false}, {10, false});
// The same pins, every line inverted by the board.
const TWiring AllInverted = Board({5, true}, {4, true}, {3, true}, {2, true}, {10, true});
// Clock and data out on control pins the port inverts, data in on BUSY
// (inverted by the port), Vpp inverted by the board, power not switched.
const TWiring ControlPins = Board({2, true}, {0, false}, {1, false}, {14, false}, {11, false});
// Our board with only the data-in line read the wrong way round.
TWiring DataInInverted() {
    TWiring wiring = DefaultWiring;
    wiring.Of(TLine::DataIn).Inverted = true;
    return wiring;
}

const TWiring& Preset(const char* name) {
    return FindBoardPreset(name)->Wiring;
}

// A board whose buffers need pin 9 held high: a host that does not hold it
// never reaches the chip.
TWiring HeldHighEnable() {
    TWiring wiring = FindBoardPreset("tait-7407-4066")->Wiring;
    wiring.Held[0] = {9, true};
    return wiring;
}

struct TWiringCase {
    const char* Name;
    TWiring Host;
    TWiring Chip;
    bool Answers;
};

void PrintTo(const TWiringCase& c, std::ostream* os) {
    *os << c.Name;
}

class HostAndChipWiring : public testing::TestWithParam<TWiringCase> {};

// The device ID read and one word written and read back, on LPT2 so that
// the base travels with the wiring.
TEST_P(HostAndChipWiring, ChipAnswersOnlyWhenBothSidesAgree) {
    const TWiringCase& c = GetParam();
    TVirtualClock clock;
    TSimSettings settings;
    settings.Chip = TSimChip::PIC16F877A;
    settings.Base = Lpt2Base;
    settings.Wiring = c.Chip;
    TSimulatedTarget chip(settings, clock);
    ProgrammerState state;
    state.LptNumber = 2;
    state.LptBase = Lpt2Base;
    const TPart& part = PartNamed("PIC16F877A");
    const TFixedDevice device(part);
    TLineStack stack(state, chip, clock, device, {}, SpecTimingProfile, c.Host);
    TIcsp& icsp = stack.Icsp();
    icsp.ExitProgramMode(); // the start-up line state
    chip.ClearViolations(); // from the registers the port powered up with
    const std::uint16_t id = icsp.ReadDeviceId();

    EXPECT_TRUE(icsp.MoveCounterTo(0x0005));
    icsp.ProgramCycle(part, 0x1234);
    const std::uint16_t readBack = icsp.ReadProgramWord();
    icsp.ResetTarget();

    if (c.Answers) {
        EXPECT_EQ(id, chip.ConfigSpaceWord(0x2006));
        EXPECT_EQ(readBack, 0x1234);
        EXPECT_EQ(chip.ProgramWord(0x0005), 0x1234);
        EXPECT_TRUE(chip.Violations().empty()) << chip.Violations().front().Reason;
    } else {
        EXPECT_NE(id, chip.ConfigSpaceWord(0x2006));
        EXPECT_NE(readBack, 0x1234);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Wiring, HostAndChipWiring,
    testing::Values(
        TWiringCase{"OurBoard", DefaultWiring, DefaultWiring, true},
        TWiringCase{"DataPinsOnly", DataPinsOnly, DataPinsOnly, true},
        TWiringCase{"AllInverted", AllInverted, AllInverted, true},
        TWiringCase{"ControlPins", ControlPins, ControlPins, true},
        TWiringCase{"OurHostOtherBoard", DefaultWiring, DataPinsOnly, false},
        TWiringCase{"OtherHostOurBoard", DataPinsOnly, DefaultWiring, false},
        TWiringCase{"InversionMissed", DataPinsOnly, AllInverted, false},
        TWiringCase{"DataInReadInverted", DataInInverted(), DefaultWiring, false},
        TWiringCase{"NopppTwoDataPins", Preset("noppp"), Preset("noppp"), true},
        TWiringCase{"An589HeldEnables", Preset("an589"), Preset("an589"), true},
        TWiringCase{"Tait7407DrivesA7406", Preset("tait-7407-pnp"), Preset("tait-7406-pnp"), false},
        TWiringCase{"P16pro40DrivesOurs", Preset("p16pro40"), DefaultWiring, false},
        TWiringCase{"PipV1DrivesV2", Preset("pip84-v1"), Preset("pip84-v2"), false},
        TWiringCase{"BuffersLeftOff", Preset("tait-7407-4066"), HeldHighEnable(), false}),
    [](const testing::TestParamInfo<TWiringCase>& info) { return info.param.Name; });

} // namespace
} // namespace tolvik::test
