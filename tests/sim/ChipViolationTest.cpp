// Every break of a documented minimum or of the command set is recorded with
// its time and a one-line reason.
#include "LineDriver.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvik::test {
namespace {

// Drives a simulated chip through faulty pin sequences and checks what its violation log and
// memory hold afterwards. The table pairs a drive function with a fragment of the expected reason;
// one parameterized test gives each row a new driver, runs the sequence, then inspects the log,
// which must hold exactly one entry. A row therefore has to break one rule while keeping the
// others. The standalone tests below build their own settings to cover failed cells, slow or
// absent chips, read noise and stuck bits.
constexpr std::uint8_t P = TLineDriver::Power;
constexpr std::uint8_t V = TLineDriver::Vpp;
constexpr std::uint8_t C = TLineDriver::Clock;

struct TViolationCase {
    const char* name;
    TSimChip chip;
    // Runs on a driver that has not entered programming mode, so a row must call Enter() or raise
    // the lines itself.
    std::function<void(TLineDriver&)> drive;
    const char* reason; // a part of the recorded reason
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const TViolationCase& c, std::ostream* os) {
    *os << c.name;
}

const TViolationCase Cases[] = {
    {"ClockTooSoonAfterVpp", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.PowerUp();
         d.Data(P | V);
         d.Us(4);
         d.Command(0x06);
     },
     "after Vpp rose (at least 5 us)"},
    {"LinesLowTooBrieflyBeforeVpp", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.DataLine(1);
         d.Data(P);
         d.Us(10);
         // Data was held high until here, so the low time before Vpp counts from this edge: 50 ns
         // against the required 100.
         d.DataLine(0);
         d.Ns(50);
         d.Data(P | V);
     },
     "before Vpp rose (at least 100 ns)"},
    {"VppWithDataHighDoesNotEnter", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.DataLine(1);
         d.Data(P);
         d.Us(10);
         d.Data(P | V);
     },
     "programming mode not entered"},
    {"FrameOutsideProgrammingMode", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.PowerUp();
         // Six pulses make up one whole command frame, sent with power on but Vpp still low.
         for (int i = 0; i < 6; ++i) {
             d.Data(P | C);
             d.Us(1);
             d.Data(P);
             d.Us(1);
         }
     },
     "outside programming mode"},
    {"SetupTooShort", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         d.Data(P | V | C);
         d.Ns(100);
         // The data line changes 50 ns before the falling clock edge that latches it, half the
         // required setup time.
         d.DataLine(1);
         d.Ns(50);
         d.Data(P | V);
     },
     "setup: at least 100 ns"},
    {"HoldTooShort", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         d.DataLine(0);
         d.Data(P | V | C);
         d.Ns(100);
         d.Data(P | V);
         // Data changes 40 ns after the falling edge, short of the 100 ns hold.
         d.Ns(40);
         d.DataLine(1);
     },
     "hold: at least 100 ns"},
    {"FramesTooClose", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         // Two six-bit frames run together without a gap. Bits go least significant first, so
         // 0,1,1,0,0,0 is 0x06, a defined command, and only the spacing is at fault.
         for (int i = 0; i < 12; ++i)
             d.Bit(i % 6 == 1 || i % 6 == 2 ? 1 : 0);
     },
     "between two frames (at least 1 us)"},
    {"UndefinedOn877", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         // 0x1F is Chip Erase on the 87XA; the next row does the reverse with 0x01, an erase
         // set-up step of the 87X.
         d.Command(0x1F);
     },
     "undefined command 0x1F for the PIC16F877"},
    {"UndefinedOn877A", TSimChip::PIC16F877A,
     [](TLineDriver& d) {
         d.Enter();
         d.Command(0x01);
     },
     "undefined command 0x01 for the PIC16F877A"},
    {"CommandDuringBusyCycle", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         d.CommandWithData(0x02, 0x0000);
         d.Command(0x18);
         // The programming-only cycle takes 4 ms here, so the read arrives just before it ends.
         d.Ms(3.9);
         d.Command(0x04);
     },
     "command during a busy cycle"},
    {"DataWriteCutShort", TSimChip::PIC16F877A,
     [](TLineDriver& d) {
         d.Enter();
         d.CommandWithData(0x03, 0x0055);
         d.Command(0x08);
         d.Ms(7.9);
         d.Command(0x05);
     },
     "command during a busy cycle"},
    {"EndProgrammingTooEarly", TSimChip::PIC16F877A,
     [](TLineDriver& d) {
         d.Enter();
         d.CommandWithData(0x02, 0x0000);
         d.Command(0x18);
         d.Ms(0.9);
         d.Command(0x17);
     },
     "(at least 1.000 ms)"},
    {"NoEndProgramming", TSimChip::PIC16F877A,
     [](TLineDriver& d) {
         d.Enter();
         d.CommandWithData(0x02, 0x0000);
         d.Command(0x18);
         // Long enough for the 1 ms minimum, but on this chip the host must end the cycle with
         // 0x17, so the read that follows is the fault.
         d.Ms(2);
         d.Command(0x04);
     },
     "waits for End Programming"},
    {"VppFallsDuringCycle", TSimChip::PIC16F877A,
     [](TLineDriver& d) {
         d.Enter();
         d.Command(0x1F);
         d.Ms(2);
         d.Leave();
     },
     "Vpp fell during Chip Erase"},
    {"ReadAboveTheMap", TSimChip::PIC16F877,
     [](TLineDriver& d) {
         d.Enter();
         d.CommandWithData(0x00, 0x3FFF);
         // Load Configuration puts the counter at 0x2000; eight increments take it to 0x2008.
         d.Increment(8);
         EXPECT_EQ(d.Read(), 0x3FFF);
     },
     "0x2008, outside the implemented map"},
};

class ChipViolationTest : public testing::TestWithParam<TViolationCase> {};

TEST_P(ChipViolationTest, IsRecordedOnceWithItsTime) {
    const auto& c = GetParam();
    TSimSettings s;
    s.Chip = c.chip;
    TLineDriver d(s);
    c.drive(d);
    const auto& v = d.Target().Violations();
    // ASSERT rather than EXPECT, because v[0] below would be out of bounds on an empty log.
    ASSERT_EQ(v.size(), 1U) << d.AllViolations();
    EXPECT_NE(v[0].Reason.find(c.reason), std::string::npos) << v[0].Reason;
    EXPECT_EQ(v[0].Reason.find('\n'), std::string::npos);
    EXPECT_GT(v[0].TimeNs, 0);
    EXPECT_LE(v[0].TimeNs, d.VirtualClock().NowNanoseconds());
}

// The row name becomes part of the test name, so it must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ChipViolationTest, testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChipViolation, VppWithDataHighLeavesTheChipOutOfProgrammingMode) {
    TLineDriver d;
    d.DataLine(1);
    d.Data(P);
    d.Us(10);
    d.Data(P | V);
    EXPECT_FALSE(d.Target().InProgrammingMode());
}

// A Begin Programming cut short by an early command leaves the cell failed:
// unchanged, or (a setting) a seeded mix that is neither old nor new.
TEST(ChipViolation, BeginProgrammingCutShortLeavesTheCellFailed) {
    for (TSimChip kind : {TSimChip::PIC16F877, TSimChip::PIC16F877A}) {
        for (TFailedCellMode mode : {TFailedCellMode::Unchanged, TFailedCellMode::SeededMix}) {
            TSimSettings s;
            s.Chip = kind;
            s.FailedCell = mode;
            TLineDriver d(s);
            d.Target().SetProgramWord(0, 0x3FF0);
            d.Enter();
            d.CommandWithData(0x02, 0x000F);
            d.Command(0x18);
            d.Ms(0.5);
            // The 87XA needs End Programming before a read. The 100 us discharge is kept in full,
            // so the early end at 0.5 ms stays the only violation.
            if (kind == TSimChip::PIC16F877A)
                d.CommandThen(0x17, 100'000);
            const std::uint16_t cell = d.Read();
            EXPECT_EQ(d.ViolationCount(), 1U) << d.AllViolations();
            // The read shows the stored cell, so the damage is in memory and not in the transfer.
            EXPECT_EQ(cell, d.Target().ProgramWord(0));
            if (mode == TFailedCellMode::Unchanged) {
                EXPECT_EQ(cell, 0x3FF0);
            } else {
                EXPECT_NE(cell, 0x3FF0);
                EXPECT_NE(cell, 0x0000); // 0x3FF0 AND 0x000F
            }
        }
    }
}

TEST(ChipViolation, SlowChipNeedsLongerCycles) {
    for (double k : {1.0, 1.5}) {
        TSimSettings s;
        s.SlowFactor = k;
        TLineDriver d(s);
        d.Enter();
        d.CommandWithData(0x02, 0x0AAA);
        d.Command(0x18);
        // The 4 ms cycle fits into 5 ms at factor 1.0, but at 1.5 it lasts 6 ms and the read
        // interrupts it.
        d.Ms(5);
        EXPECT_EQ(d.Read() == 0x0AAA, k == 1.0) << k;
        EXPECT_EQ(d.ViolationCount(), k == 1.0 ? 0U : 1U) << d.AllViolations();
    }
}

TEST(ChipViolation, AbsentChipSeesNothing) {
    for (bool level : {true, false}) {
        TSimSettings s;
        s.AbsentStuckAt = level;
        TLineDriver d(s);
        // A pattern of mixed bits, so neither all ones nor all zeros could be mistaken for the
        // stored word.
        d.Target().SetProgramWord(0, 0x1555);
        d.Enter();
        EXPECT_FALSE(d.Target().InProgrammingMode());
        EXPECT_EQ(d.Read(), level ? 0x3FFF : 0x0000);
        d.Command(0x3F);
        EXPECT_EQ(d.ViolationCount(), 0U);
    }
}

TEST(ChipViolation, NoiseFlipsReadBitsOnlyAndRepeatsWithTheSeed) {
    const auto run = [](std::uint64_t seed) {
        TSimSettings s;
        s.NoiseProbability = 0.2;
        s.Seed = seed;
        TLineDriver d(s);
        d.Target().SetProgramWord(0, 0x1234);
        d.Enter();
        std::vector<std::uint16_t> reads;
        for (int i = 0; i < 20; ++i)
            reads.push_back(d.Read());
        // Noise must touch only the bits on the line, never the cell.
        EXPECT_EQ(d.Target().ProgramWord(0), 0x1234);
        return reads;
    };
    const auto a = run(7);
    EXPECT_EQ(a, run(7));
    EXPECT_NE(a, run(8));
    int wrong = 0;
    for (std::uint16_t r : a)
        wrong += r != 0x1234 ? 1 : 0;
    // About 19 of 20 reads should be wrong, so the bound leaves wide room for the seed.
    EXPECT_GT(wrong, 10); // 1 - 0.8^14: nearly every read
}

TEST(ChipViolation, StuckBitsReadZero) {
    TSimSettings s;
    // Address, then the mask of bits forced to 0: a blank 0x3FFF without 0x0101 reads 0x3EFE, and
    // the next word is unaffected.
    s.StuckBits = {{0x0010, 0x0101}};
    TLineDriver d(s);
    d.Enter();
    d.Increment(0x10);
    EXPECT_EQ(d.Read(), 0x3EFE);
    d.Increment();
    EXPECT_EQ(d.Read(), 0x3FFF);
}

} // namespace
} // namespace tolvik::test
