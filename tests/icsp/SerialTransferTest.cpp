#include "IcspHarness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace tolvik::test {
namespace {

// The control values written before each clock pulse, in order.
std::vector<int> ControlValues(const std::vector<std::string>& lines) {
    std::vector<int> values;
    for (const std::string& line : lines) {
        unsigned value = 0;
        if (std::sscanf(line.c_str(), "out 0x037a 0x%x", &value) == 1)
            values.push_back(static_cast<int>(value));
    }
    return values;
}

int CountPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
    int n = 0;
    for (const std::string& line : lines)
        n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

TEST(SendBit, PutsTheComplementOnC0AndPulsesTheClock) {
    struct TCase {
        int Bit;
        const char* Control;
    };
    // Only the low bit of the argument counts.
    for (const TCase c :
         {TCase{0, "out 0x037a 0x01"}, TCase{1, "out 0x037a 0x00"}, TCase{2, "out 0x037a 0x01"},
          TCase{3, "out 0x037a 0x00"}, TCase{-1, "out 0x037a 0x00"}}) {
        TIcspHarness h;
        h.Icsp.SendBit(c.Bit);
        EXPECT_EQ(h.Lines(),
                  (std::vector<std::string>{"wait 50", c.Control, "wait 50", "out 0x0378 0x0b",
                                            "wait 50", "out 0x0378 0x0a"}))
            << "bit " << c.Bit;
    }
}

TEST(IcspSend, IncrementAddressIsEighteenWritesLsbFirst) {
    TIcspHarness h;
    h.Icsp.IcspSend(0x06, 0, 2);
    std::vector<std::string> expected;
    for (const char* control : {"0x01", "0x00", "0x00", "0x01", "0x01", "0x01"}) {
        const std::vector<std::string> bit{"wait 50", std::string("out 0x037a ") + control,
                                           "wait 50", "out 0x0378 0x0b",
                                           "wait 50", "out 0x0378 0x0a"};
        expected.insert(expected.end(), bit.begin(), bit.end());
    }
    expected.push_back("wait 50");
    EXPECT_EQ(h.Lines(), expected);
    EXPECT_EQ(CountPrefix(h.Lines(), "out "), 18);
    EXPECT_EQ(h.TotalWaitUs(), 950u);
}

TEST(IcspSend, CommandControlValues) {
    struct TCase {
        std::uint8_t Command;
        std::vector<int> Controls;
    };
    for (const TCase& c : {TCase{0x06, {1, 0, 0, 1, 1, 1}}, TCase{0x18, {1, 1, 1, 0, 0, 1}},
                           TCase{0x1F, {0, 0, 0, 0, 0, 1}}, TCase{0x17, {0, 0, 0, 1, 0, 1}},
                           // Bits 6 and 7 of the byte never reach the wire.
                           TCase{0xC4, {1, 1, 0, 1, 1, 1}}}) {
        TIcspHarness h;
        h.Icsp.IcspSend(c.Command, 0, 2);
        EXPECT_EQ(ControlValues(h.Lines()), c.Controls) << "command " << int(c.Command);
    }
}

TEST(IcspSend, DataWordFrameAndTheDroppedTopBits) {
    TIcspHarness h;
    h.Icsp.IcspSend(0x02, 0x3FFF, 1);
    const auto with3FFF = h.Lines();
    TIcspHarness g;
    g.Icsp.IcspSend(0x02, 0xFFFF, 1);
    EXPECT_EQ(g.Lines(), with3FFF);

    std::vector<int> expected{1, 0, 1, 1, 1, 1}; // command 0x02
    expected.push_back(1);                       // start bit 0
    expected.insert(expected.end(), 14, 0);      // fourteen 1 bits
    expected.push_back(1);                       // stop bit 0
    EXPECT_EQ(ControlValues(with3FFF), expected);
    EXPECT_EQ(CountPrefix(with3FFF, "out "), 66);
    EXPECT_EQ(h.TotalWaitUs(), 3450u);
    // 100 us between the command's last falling edge and the data's first bit.
    EXPECT_EQ(std::vector<std::string>(with3FFF.begin() + 36, with3FFF.begin() + 39),
              (std::vector<std::string>{"wait 50", "wait 50", "wait 50"}));
    EXPECT_EQ(h.Decoded(), (std::vector<std::string>{"cmd 02 3fff"}));
}

TEST(IcspSend, DataBitsGoLsbFirst) {
    TIcspHarness h;
    h.Icsp.IcspSend(0x00, 0x2005, 1);
    EXPECT_EQ(h.Decoded(), (std::vector<std::string>{"cmd 00 2005"}));
    const auto controls = ControlValues(h.Lines());
    // Frame bit 1 is data bit 0 (1 -> C0 0); frame bit 14 is data bit 13.
    EXPECT_EQ(controls[6 + 1], 0);
    EXPECT_EQ(controls[6 + 2], 1);
    EXPECT_EQ(controls[6 + 3], 0);
    EXPECT_EQ(controls[6 + 14], 0);
}

TEST(IcspSend, AnyModeButOneSendsTheCommandAlone) {
    TIcspHarness reference;
    reference.Icsp.IcspSend(0x04, 0, 2);
    for (int mode : {0, 2, 3, -1}) {
        TIcspHarness h;
        h.Icsp.IcspSend(0x04, 0x1234, mode);
        EXPECT_EQ(h.Lines(), reference.Lines()) << "mode " << mode;
    }
    EXPECT_EQ(reference.Decoded(), (std::vector<std::string>{"cmd 04"}));
}

struct TReadCase {
    const char* Name;
    std::vector<std::uint8_t> Status; // one value per sample
    std::uint16_t Expected;
};

void PrintTo(const TReadCase& c, std::ostream* os) {
    *os << c.Name;
}

std::vector<std::uint8_t> OnlyAt(int sample, std::uint8_t set, std::uint8_t clear) {
    std::vector<std::uint8_t> s(14, clear);
    s[static_cast<std::size_t>(sample)] = set;
    return s;
}

class ReadWord : public ::testing::TestWithParam<TReadCase> {};

TEST_P(ReadWord, SamplesStatusBitSix) {
    TIcspHarness h;
    h.Port.Script.assign(GetParam().Status.begin(), GetParam().Status.end());
    h.Port.Idle = 0x00; // a fifteenth read would show up as a wrong result
    EXPECT_EQ(h.Icsp.IcspReadWord(), GetParam().Expected);
    EXPECT_TRUE(h.Port.Script.empty());
}

INSTANTIATE_TEST_SUITE_P(
    SerialTransfer, ReadWord,
    ::testing::Values(TReadCase{"AllSet", std::vector<std::uint8_t>(14, 0x40), 0x3FFF},
                      TReadCase{"NoneSet", std::vector<std::uint8_t>(14, 0x00), 0x0000},
                      TReadCase{"OnlyFirst", OnlyAt(0, 0x40, 0x00), 0x0001},
                      TReadCase{"OnlyFourteenth", OnlyAt(13, 0x40, 0x00), 0x2000},
                      TReadCase{"OtherBitsAllSetBitSixClear", std::vector<std::uint8_t>(14, 0xBF),
                                0x0000},
                      TReadCase{"OtherBitsIgnoredOnlyFirst", OnlyAt(0, 0x78, 0xB7), 0x0001},
                      TReadCase{"OtherBitsIgnoredOnlyFourteenth", OnlyAt(13, 0xFF, 0xBF), 0x2000},
                      TReadCase{"Alternating",
                                {0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0, 0x40, 0},
                                0x1555}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(ReadWordFraming, ReleasesTheLineAndClocksSixteenSlots) {
    TIcspHarness h;
    h.Port.ScriptWord(0x2A5C);
    EXPECT_EQ(h.Icsp.IcspReadWord(), 0x2A5C);
    const auto lines = h.Lines();
    EXPECT_EQ(lines.front(), "out 0x037a 0x00");
    EXPECT_EQ(lines.back(), "out 0x0378 0x0a"); // no wait after the stop slot
    EXPECT_EQ(CountPrefix(lines, "out "), 33);
    EXPECT_EQ(CountPrefix(lines, "in 0x0379 "), 14);
    EXPECT_EQ(ControlValues(lines), std::vector<int>{0});
    EXPECT_EQ(h.TotalWaitUs(), 3000u);
    EXPECT_EQ(h.Decoded(), (std::vector<std::string>{"read 2a5c"}));
    // Each sample 50 us after its falling edge.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].rfind("in ", 0) == 0) {
            EXPECT_EQ(lines[i - 1], "wait 50");
            EXPECT_EQ(lines[i - 2], "out 0x0378 0x0a");
        }
}

// Under the fast profile each bit's data goes with its rising clock edge,
// and no write repeats what a register already holds: a bit costs the clock
// pulse's two writes, and a third only where the data changes. The frame
// still reads back as the same command and word, and the hold wait comes
// only before a changed bit (or a frame's first).
TEST(FastIcspSend, WritesOnlyWhatChanges) {
    for (const std::uint16_t word : {0x0000, 0x3FFF, 0x1555, 0x2AAA, 0x1234}) {
        TIcspHarness h;
        h.Icsp.SetTiming(FastTimingProfile());
        h.Icsp.ExitProgramMode();
        h.Icsp.EnterProgramMode();
        h.ClearTrace();
        h.Icsp.IcspSend(IcspCommand::LoadDataProgram, word, IcspFrame::WithData);
        const std::vector<std::string> lines = h.Lines();
        // The bits as they go out: command 0x02, then start, 14 data bits, stop.
        std::vector<int> bits;
        for (int i = 0; i < 6; ++i)
            bits.push_back((IcspCommand::LoadDataProgram >> i) & 1);
        const auto frame = static_cast<unsigned>((word << 1) & 0x7FFE);
        for (int i = 0; i < 16; ++i)
            bits.push_back(static_cast<int>((frame >> i) & 1U));
        int changes = 0;
        int holds = 0;
        for (std::size_t i = 0; i < bits.size(); ++i) {
            // Entry left the data line low; each frame starts with a hold.
            const int before = i == 0 ? 0 : bits[i - 1];
            changes += bits[i] != before ? 1 : 0;
            holds += bits[i] != before || i == 0 || i == 6 ? 1 : 0;
        }
        std::map<std::string, std::string> last;
        for (const std::string& line : lines) {
            if (line.rfind("out ", 0) != 0)
                continue;
            const std::string address = line.substr(4, 6);
            EXPECT_NE(last[address], line) << "rewrote " << line << " for word " << word;
            last[address] = line;
        }
        const int bitCount = static_cast<int>(bits.size());
        EXPECT_EQ(CountPrefix(lines, "out "), 2 * bitCount + changes) << word;
        // One high time per bit, the holds, and the two waits after the frames.
        EXPECT_EQ(CountPrefix(lines, "wait "), bitCount + holds + 2) << word;
        // What the chip latches: the data line (the complement of C0) at
        // each falling edge of the clock (D0).
        std::vector<int> latched;
        unsigned control = 0x01; // the entry left data out low
        unsigned data = 0;
        for (const std::string& line : lines) {
            unsigned value = 0;
            if (std::sscanf(line.c_str(), "out 0x037a 0x%x", &value) == 1)
                control = value;
            else if (std::sscanf(line.c_str(), "out 0x0378 0x%x", &value) == 1) {
                if ((data & 1U) != 0 && (value & 1U) == 0)
                    latched.push_back((control & 1U) == 0 ? 1 : 0);
                data = value;
            }
        }
        EXPECT_EQ(latched, bits) << word;
    }
}

} // namespace
} // namespace tolvik::test
