// The later families' simulated chips at the line level, from their own
// facts: the commands each accepts, each cycle at its limit (done, no
// violation) and just under it (caught), the erase's reach in
// configuration space, and the Vpp-first entry.
#include "LineDriver.h"
#include "sim/ChipMemory.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tolvik::test {
namespace {

constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t BeginProgramming = 0x08;
constexpr std::uint8_t BulkEraseProgram = 0x09;
constexpr std::uint8_t EndProgramming0A = 0x0A;
constexpr std::uint8_t EndProgramming17 = 0x17;
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F;

// One cycle: word 0x1234 loaded at address 0 and programmed, the host
// waiting waitMs before the next command (the End command where the cycle
// is host-timed).
struct TCycleCase {
    const char* Name;
    TSimChip Chip;
    std::uint8_t Begin;
    std::uint8_t End; // 0: internally timed
    double LimitMs;
    std::function<void(TSimSettings&)> Set = {};
};
void PrintTo(const TCycleCase& c, std::ostream* os) {
    *os << c.Name;
}

class FamilyCycle : public testing::TestWithParam<TCycleCase> {};

TEST_P(FamilyCycle, DoneAtItsLimitAndCaughtJustUnder) {
    const TCycleCase& c = GetParam();
    for (const bool under : {false, true}) {
        SCOPED_TRACE(under ? "just under" : "at the limit");
        TSimSettings settings;
        settings.Chip = c.Chip;
        if (c.Set)
            c.Set(settings);
        TLineDriver chip(settings);
        chip.Enter();
        chip.CommandWithData(LoadDataProgram, 0x1234);
        chip.Command(c.Begin);
        chip.Ms(c.LimitMs - (under ? 0.01 : 0.0));
        if (c.End != 0) {
            chip.Command(c.End);
            chip.Us(200); // the discharge after End Programming
        }
        const std::uint16_t read = chip.Read();
        if (under) {
            EXPECT_NE(chip.AllViolations().find("cut short"), std::string::npos)
                << chip.AllViolations();
        } else {
            EXPECT_EQ(read, 0x1234);
            EXPECT_EQ(chip.AllViolations(), "");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Families, FamilyCycle,
    testing::Values(
        TCycleCase{"Program88x", TSimChip::PIC16F887, BeginProgramming, 0, 3.0},
        TCycleCase{"ProgramOnly88x", TSimChip::PIC16F882, BeginProgrammingOnly, EndProgramming0A,
                   2.5},
        TCycleCase{"ProgramOnly87_88", TSimChip::PIC16F88, BeginProgrammingOnly, EndProgramming17,
                   1.0},
        TCycleCase{"Program62xA", TSimChip::PIC16F628A, BeginProgramming, 0, 4.0},
        TCycleCase{"Program62xARevE", TSimChip::PIC16F628A, BeginProgramming, 0, 2.5,
                   [](TSimSettings& s) { s.ProgramCycle62xAUs = 2500; }},
        TCycleCase{"ProgramOnly84A", TSimChip::PIC16F84A, BeginProgrammingOnly, 0, 8.0},
        TCycleCase{"EraseProgram84A", TSimChip::PIC16F84A, BeginProgramming, 0, 8.0}),
    [](const auto& info) { return std::string(info.param.Name); });

// Each family knows only its own commands; any other is recorded and ignored.
TEST(FamilyCommands, OthersAreUndefined) {
    struct TCase {
        TSimChip Chip;
        std::uint8_t Code;
    };
    for (const TCase c : {TCase{TSimChip::PIC16F628A, BeginProgrammingOnly},
                          TCase{TSimChip::PIC16F628A, ChipErase}, TCase{TSimChip::PIC16F887, 0x01},
                          TCase{TSimChip::PIC16F887, ChipErase},
                          TCase{TSimChip::PIC16F88, EndProgramming0A},
                          TCase{TSimChip::PIC16F84A, ChipErase}}) {
        TSimSettings settings;
        settings.Chip = c.Chip;
        TLineDriver chip(settings);
        chip.Enter();
        chip.Command(c.Code);
        EXPECT_NE(chip.AllViolations().find("undefined command"), std::string::npos)
            << SimChipFacts(c.Chip).Name << " 0x" << std::hex << int{c.Code};
    }
}

// 88x Bulk Erase Program Memory from 0x2000 takes the configuration words
// and the IDs and keeps the calibration word; only with the counter on
// 0x2009 does it take that too. 87/88 Chip Erase lasts 10 ms.
TEST(FamilyErase, ReachInConfigurationSpace) {
    for (const bool onCalibration : {false, true}) {
        TSimSettings settings;
        settings.Chip = TSimChip::PIC16F886;
        settings.CalibrationWord = 0x2A5C;
        TLineDriver chip(settings);
        chip.Target().SetConfigurationWord(0x3F00);
        chip.Target().SetProgramWord(7, 0x0000);
        chip.Enter();
        chip.CommandWithData(LoadConfiguration, 0x3FFF);
        if (onCalibration)
            chip.Increment(9);
        chip.Command(BulkEraseProgram);
        chip.Ms(6);
        EXPECT_EQ(chip.Target().ProgramWord(7), 0x3FFF);
        EXPECT_EQ(chip.Target().ConfigurationWord(), 0x3FFF);
        EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2009), onCalibration ? 0x3FFF : 0x2A5C);
        EXPECT_EQ(chip.AllViolations(), "");
    }
    for (const double ms : {10.0, 9.99}) {
        TSimSettings settings;
        settings.Chip = TSimChip::PIC16F87;
        TLineDriver chip(settings);
        chip.Target().SetProgramWord(7, 0x0000);
        chip.Enter();
        chip.CommandWithData(LoadConfiguration, 0x3FFF);
        chip.Command(ChipErase);
        chip.Ms(ms);
        chip.Read();
        EXPECT_EQ(chip.Target().ProgramWord(7), ms >= 10.0 ? 0x3FFF : 0x0000);
        EXPECT_EQ(chip.ViolationCount(), ms >= 10.0 ? 0U : 1U) << chip.AllViolations();
    }
}

// Vpp raised before Vdd enters programming mode on the 88x (the device ID
// reads back); the 87X knows only Vdd first.
TEST(FamilyEntry, VppFirst) {
    for (const TSimChip kind : {TSimChip::PIC16F887, TSimChip::PIC16F628A, TSimChip::PIC16F877}) {
        TSimSettings settings;
        settings.Chip = kind;
        TLineDriver chip(settings);
        chip.DataLine(0);
        chip.Data(0x00);
        chip.Us(10);
        chip.Data(TLineDriver::Vpp);
        chip.Us(10);
        chip.Data(TLineDriver::Vpp | TLineDriver::Power);
        chip.Us(10);
        EXPECT_EQ(chip.Target().InProgrammingMode(), kind != TSimChip::PIC16F877)
            << SimChipFacts(kind).Name;
    }
}

} // namespace
} // namespace tolvik::test
