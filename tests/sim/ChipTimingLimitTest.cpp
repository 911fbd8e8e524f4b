// Each documented limit a quick host may lean on, held by the chip to the
// nanosecond: the sequence with its wait exactly at the limit passes clean
// and does what it should; the same sequence one nanosecond short is caught.
#include "LineDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvik::test {
namespace {

constexpr std::uint8_t P = TLineDriver::Power;
constexpr std::uint8_t V = TLineDriver::Vpp;
constexpr std::uint8_t C = TLineDriver::Clock;

constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t EraseSetUp1 = 0x01;
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t ReadDataData = 0x05;
constexpr std::uint8_t IncrementAddress = 0x06;
constexpr std::uint8_t EraseSetUp2 = 0x07;
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t BulkEraseData = 0x0B;
constexpr std::uint8_t EndProgramming = 0x17;
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F;

constexpr std::int64_t Us = 1000;
constexpr std::int64_t Ms = 1'000'000;

// Every data bit of its frame differs from the one before.
constexpr std::uint16_t Alternating = 0x2AAA;

struct TLimitCase {
    const char* name;
    TSimChip chip;
    std::int64_t limitNs;
    // Runs the host sequence with the wait under test set to waitNs.
    std::function<void(TLineDriver&, std::int64_t waitNs)> drive;
    // At the limit: what the sequence did to the chip.
    std::function<void(TLineDriver&)> check;
    const char* reason; // a part of the violation recorded when the wait is short
};

void PrintTo(const TLimitCase& c, std::ostream* os) {
    *os << c.name;
}

TSimSettings For(TSimChip chip) {
    TSimSettings s;
    s.Chip = chip;
    return s;
}

// 87X: one word through Load Data and a 4 ms programming-only cycle.
void Write877(TLineDriver& d, std::uint16_t value) {
    d.CommandWithData(LoadDataProgram, value);
    d.CommandThen(BeginProgrammingOnly, 4 * Ms);
}

// Load, Begin, and the wait under test before the next frame, a Read.
void LoadBeginRead(TLineDriver& d, std::uint8_t load, std::uint16_t value, std::uint8_t begin,
                   std::int64_t waitNs, std::uint8_t read) {
    d.Enter();
    d.CommandWithData(load, value);
    d.CommandThen(begin, waitNs);
    d.Read(read);
}

// 87XA: a programming-only cycle the host ends, then the discharge.
void ProgramOnlyThenRead(TLineDriver& d, std::uint8_t load, std::uint16_t value,
                         std::int64_t programNs, std::int64_t dischargeNs, std::uint8_t read) {
    d.Enter();
    d.CommandWithData(load, value);
    d.CommandThen(BeginProgrammingOnly, programNs);
    d.CommandThen(EndProgramming, dischargeNs);
    d.Read(read);
}

// 87X: the bulk erase set-up steps around an erase cycle, from where the
// caller put the address counter and the last Load.
void BulkErase877(TLineDriver& d, std::int64_t waitNs) {
    d.Command(EraseSetUp1);
    d.Command(EraseSetUp2);
    d.CommandThen(BeginEraseProgramming, waitNs);
    d.Command(EraseSetUp1);
    d.Command(EraseSetUp2);
}

void ExpectWord0(TLineDriver& d, std::uint16_t value) {
    EXPECT_EQ(d.Target().ProgramWord(0), value);
}

void ExpectCounter(TLineDriver& d, std::uint16_t pc) {
    EXPECT_EQ(d.Target().AddressCounter(), pc);
}

const TLimitCase Cases[] = {
    // Entry into programming mode.
    {"LinesLowBeforeVpp", TSimChip::PIC16F877, 100,
     [](TLineDriver& d, std::int64_t w) {
         d.DataLine(1);
         d.Data(P);
         d.Us(10);
         d.DataLine(0);
         d.Ns(w);
         d.Data(P | V);
         d.Us(5);
         d.Command(IncrementAddress);
     },
     [](TLineDriver& d) { ExpectCounter(d, 1); }, "before Vpp rose (at least 100 ns)"},
    {"VppToFirstClock", TSimChip::PIC16F877A, 5 * Us,
     [](TLineDriver& d, std::int64_t w) {
         d.PowerUp();
         d.Data(P | V);
         d.Ns(w);
         d.Command(IncrementAddress);
     },
     [](TLineDriver& d) { ExpectCounter(d, 1); }, "after Vpp rose (at least 5 us)"},

    // The serial frames.
    {"DataSetup", TSimChip::PIC16F877, 100,
     [](TLineDriver& d, std::int64_t w) {
         d.Waits.SetupNs = w;
         d.Enter();
         Write877(d, Alternating);
     },
     [](TLineDriver& d) { ExpectWord0(d, Alternating); }, "setup: at least 100 ns"},
    {"DataHold", TSimChip::PIC16F877, 100,
     [](TLineDriver& d, std::int64_t w) {
         d.Waits.HoldNs = w;
         d.Enter();
         Write877(d, Alternating);
     },
     [](TLineDriver& d) { ExpectWord0(d, Alternating); }, "hold: at least 100 ns"},
    {"CommandToData", TSimChip::PIC16F877, 1 * Us,
     [](TLineDriver& d, std::int64_t w) {
         d.Enter();
         d.CommandThen(LoadDataProgram, w);
         d.DataWord(0x1234);
         d.CommandThen(BeginProgrammingOnly, 4 * Ms);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "between two frames (at least 1 us)"},
    {"CommandToCommand", TSimChip::PIC16F877A, 1 * Us,
     [](TLineDriver& d, std::int64_t w) {
         d.Enter();
         d.CommandThen(IncrementAddress, w);
         d.Command(IncrementAddress);
     },
     [](TLineDriver& d) { ExpectCounter(d, 2); }, "between two frames (at least 1 us)"},
    {"DataToCommand", TSimChip::PIC16F877, 1 * Us,
     [](TLineDriver& d, std::int64_t w) {
         d.Enter();
         d.Command(LoadDataProgram);
         d.Waits.FrameGapNs = w;
         d.DataWord(0x1234);
         d.Waits.FrameGapNs = 1 * Us;
         d.CommandThen(BeginProgrammingOnly, 4 * Ms);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "between two frames (at least 1 us)"},
    {"ReadToCommand", TSimChip::PIC16F877A, 1 * Us,
     [](TLineDriver& d, std::int64_t w) {
         d.Enter();
         d.Command(ReadDataProgram);
         d.Waits.FrameGapNs = w;
         d.ReadWord();
         d.Waits.FrameGapNs = 1 * Us;
         d.Command(IncrementAddress);
     },
     [](TLineDriver& d) { ExpectCounter(d, 1); }, "between two frames (at least 1 us)"},
    // The host samples its status bit w after each rising edge of a read frame.
    {"DataOutValid", TSimChip::PIC16F877, 80,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetProgramWord(0, Alternating);
         d.Enter();
         d.Command(ReadDataProgram);
         d.DataLine(1);
         std::uint16_t value = 0;
         for (int clock = 1; clock <= 16; ++clock) {
             d.Data(P | V | C);
             d.Ns(w);
             if (clock >= 2 && clock <= 15 && d.Status6())
                 value |= static_cast<std::uint16_t>(1U << (clock - 2));
             d.Ns(100);
             d.Data(P | V);
             d.Ns(100);
         }
         // A bit sampled too early is the previous one: the word comes out wrong.
         EXPECT_EQ(value == Alternating, w >= 80) << std::hex << value;
     },
     [](TLineDriver&) {}, "(valid after 80 ns)"},

    // Cycles timed by the chip: the next clock edge must wait for the documented maximum.
    {"Program877EraseProgram", TSimChip::PIC16F877, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetProgramWord(0, 0x0000);
         LoadBeginRead(d, LoadDataProgram, 0x1234, BeginEraseProgramming, w, ReadDataProgram);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "into Begin Erase/Programming (8.000 ms)"},
    {"Program877ProgramOnly", TSimChip::PIC16F877, 4 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         LoadBeginRead(d, LoadDataProgram, 0x1234, BeginProgrammingOnly, w, ReadDataProgram);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "into Begin Programming Only (4.000 ms)"},
    {"Erase877At2007", TSimChip::PIC16F877, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetProgramWord(0, 0x1234);
         d.Enter();
         d.CommandWithData(LoadConfiguration, 0x3FFF);
         d.Increment(7);
         BulkErase877(d, w);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x3FFF); }, "into bulk erase (8.000 ms)"},
    {"Eeprom877Write", TSimChip::PIC16F877, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         LoadBeginRead(d, LoadDataData, 0x5A, BeginEraseProgramming, w, ReadDataData);
     },
     [](TLineDriver& d) { EXPECT_EQ(d.Target().EepromByte(0), 0x5A); },
     "into Begin Erase/Programming (8.000 ms)"},
    {"Eeprom877BulkErase", TSimChip::PIC16F877, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetEepromByte(9, 0x00);
         d.Enter();
         d.CommandWithData(LoadDataData, 0x3FFF);
         BulkErase877(d, w);
     },
     [](TLineDriver& d) { EXPECT_EQ(d.Target().EepromByte(9), 0xFF); },
     "into data memory bulk erase (8.000 ms)"},
    {"Block877AEraseProgram", TSimChip::PIC16F877A, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetProgramWord(0, 0x0000);
         LoadBeginRead(d, LoadDataProgram, 0x1234, BeginEraseProgramming, w, ReadDataProgram);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "into Begin Erase/Programming (8.000 ms)"},
    {"ChipErase877A", TSimChip::PIC16F877A, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetProgramWord(0, 0x1234);
         d.Enter();
         d.CommandThen(ChipErase, w);
         d.Read();
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x3FFF); }, "into Chip Erase (8.000 ms)"},
    {"Eeprom877AWrite", TSimChip::PIC16F877A, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         LoadBeginRead(d, LoadDataData, 0xA5, BeginEraseProgramming, w, ReadDataData);
     },
     [](TLineDriver& d) { EXPECT_EQ(d.Target().EepromByte(0), 0xA5); },
     "into Begin Erase/Programming (8.000 ms)"},
    {"Eeprom877ABulkErase", TSimChip::PIC16F877A, 8 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         d.Target().SetEepromByte(9, 0x00);
         d.Enter();
         d.Command(BulkEraseData);
         d.CommandThen(BeginEraseProgramming, w);
         d.Read(ReadDataData);
     },
     [](TLineDriver& d) { EXPECT_EQ(d.Target().EepromByte(9), 0xFF); },
     "into Bulk Erase Data Memory (8.000 ms)"},

    // The 87XA programming-only cycle, timed by the host, and the discharge after it.
    {"ProgramOnly877A", TSimChip::PIC16F877A, 1 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         ProgramOnlyThenRead(d, LoadDataProgram, 0x1234, w, 100 * Us, ReadDataProgram);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "(at least 1.000 ms)"},
    {"AfterEndProgramming", TSimChip::PIC16F877A, 100 * Us,
     [](TLineDriver& d, std::int64_t w) {
         ProgramOnlyThenRead(d, LoadDataProgram, 0x1234, 1 * Ms, w, ReadDataProgram);
     },
     [](TLineDriver& d) { ExpectWord0(d, 0x1234); }, "after End Programming (at least 100.000 us)"},
    {"Eeprom877AProgramOnly", TSimChip::PIC16F877A, 1 * Ms,
     [](TLineDriver& d, std::int64_t w) {
         ProgramOnlyThenRead(d, LoadDataData, 0xA5, w, 100 * Us, ReadDataData);
     },
     [](TLineDriver& d) { EXPECT_EQ(d.Target().EepromByte(0), 0xA5); }, "(at least 1.000 ms)"},
};

class ChipTimingLimitTest : public testing::TestWithParam<TLimitCase> {};

TEST_P(ChipTimingLimitTest, HoldsAtTheLimitAndCatchesOneNanosecondLess) {
    const auto& c = GetParam();
    {
        TLineDriver d(For(c.chip));
        c.drive(d, c.limitNs);
        EXPECT_EQ(d.ViolationCount(), 0U) << d.AllViolations();
        c.check(d);
    }
    TLineDriver d(For(c.chip));
    c.drive(d, c.limitNs - 1);
    ASSERT_GE(d.ViolationCount(), 1U);
    const std::string& first = d.Target().Violations().front().Reason;
    EXPECT_NE(first.find(c.reason), std::string::npos) << d.AllViolations();
}

INSTANTIATE_TEST_SUITE_P(Limits, ChipTimingLimitTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A slower chip discharges slower too: the wait after End Programming grows with it.
TEST(ChipTimingLimit, SlowChipNeedsALongerDischarge) {
    TSimSettings s = For(TSimChip::PIC16F877A);
    s.SlowFactor = 2.0;
    TLineDriver d(s);
    d.Enter();
    d.CommandWithData(LoadDataProgram, 0x1234);
    d.CommandThen(BeginProgrammingOnly, 2 * Ms);
    d.CommandThen(EndProgramming, 150 * Us);
    d.Read();
    ASSERT_EQ(d.ViolationCount(), 1U) << d.AllViolations();
    EXPECT_NE(d.AllViolations().find("(at least 200.000 us)"), std::string::npos);
}

// A Bulk Erase only arms the erase: a command other than Begin
// Erase/Programming in between leaves the memory as it was.
TEST(ChipTimingLimit, BulkEraseNeedsBeginEraseProgrammingRightAfter) {
    TLineDriver d(For(TSimChip::PIC16F877A));
    d.Target().SetEepromByte(9, 0x00);
    d.Enter();
    d.Command(BulkEraseData);
    d.Command(IncrementAddress);
    d.CommandThen(BeginEraseProgramming, 8 * Ms);
    d.Increment(8);
    EXPECT_EQ(d.Read(ReadDataData), 0x00);
    EXPECT_EQ(d.ViolationCount(), 0U) << d.AllViolations();
}

} // namespace
} // namespace tolvik::test
