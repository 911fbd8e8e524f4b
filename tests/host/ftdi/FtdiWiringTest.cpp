#include "host/ftdi/FtdiWiring.h"
#include "host/ftdi/FtdiBoards.h"

#include <gtest/gtest.h>

namespace tolvik {
namespace {

TEST(FtdiBitNames, BusAndFt232rNamesNameTheSameBits) {
    const std::pair<const char*, int> names[] = {
        {"D0", 0},  {"d7", 7},  {"TXD", 0}, {"rxd", 1}, {"RTS", 2},  {"CTS", 3},
        {"DTR", 4}, {"DSR", 5}, {"DCD", 6}, {"RI", 7},  {" ri ", 7},
    };
    for (const auto& [name, bit] : names)
        EXPECT_EQ(FtdiBitNamed(name), bit) << name;
    for (const char* bad : {"D8", "", "TX", "DTRX", "8"})
        EXPECT_FALSE(FtdiBitNamed(bad).has_value()) << bad;
}

TEST(FtdiWiringText, ReadsLinesTiedBitsAndHeldBits) {
    const TFtdiWiringRead read =
        ParseFtdiWiring("vpp=TXD, clock=DTR, data=d6+/d5, data-in=CTS, vdd=/RTS, hold=/D7");
    ASSERT_TRUE(read.Wiring) << read.Error;
    const TFtdiWiring& w = *read.Wiring;
    EXPECT_EQ(w.Of(TLine::Vpp), (TFtdiWire{0, false, NoFtdiBit, false}));
    EXPECT_EQ(w.Of(TLine::Clock).Bit, 4);
    EXPECT_EQ(w.Of(TLine::DataOut), (TFtdiWire{6, false, 5, true}));
    EXPECT_EQ(w.Of(TLine::Vdd), (TFtdiWire{2, true, NoFtdiBit, false}));
    EXPECT_EQ(w.Held[0], (TFtdiHeld{7, false}));
    // Outputs: every line's bits and the held bit, not data in.
    EXPECT_EQ(FtdiOutputMask(w), 0b1111'0101);
    // Written back and read again: the same wiring.
    EXPECT_EQ(ParseFtdiWiring(FtdiWiringText(w)).Wiring, w);
}

TEST(FtdiWiringText, RefusesWhatTheBusCannotDoAndSaysWhy) {
    const std::pair<const char*, const char*> cases[] = {
        {"clock=DTR,data=RXD,data-in=CTS", "vpp is missing"},
        {"vpp=TXD,clock=TXD,data=RXD,data-in=CTS", "used twice"},
        {"vpp=TXD,clock=DTR,data=RXD,data-in=DTR", "read back what it drives"},
        {"vpp=TXD,clock=DTR,data=RXD,data-in=D9", "no bit of the bus"},
        {"vpp=TXD,clock=DTR,data=RXD,data-in=CTS,mclr=RI", "unknown signal 'mclr'"},
        {"vpp=TXD,vpp=RI,clock=DTR,data=RXD,data-in=CTS", "given twice"},
        {"vpp=TXD,clock,data=RXD,data-in=CTS", "signal=bit"},
    };
    for (const auto& [text, why] : cases) {
        const TFtdiWiringRead read = ParseFtdiWiring(text);
        EXPECT_FALSE(read.Wiring) << text;
        EXPECT_NE(read.Error.find(why), std::string::npos) << text << ": " << read.Error;
    }
    // Data in on data out's own pin is a wiring, not a mistake.
    EXPECT_TRUE(ParseFtdiWiring("vpp=TXD,clock=DTR,data=RXD,data-in=RXD").Wiring);
}

TEST(FtdiWiringBytes, LevelsGoThroughTheBoardsInversions) {
    const TFtdiWiring w =
        *ParseFtdiWiring("vpp=D0,clock=D3,data=D6+D5,data-in=D7,vdd=/D4,hold=D1,hold=/D2").Wiring;
    // At rest: target off (the inverted bit high), the held bit high, the rest low.
    EXPECT_EQ(FtdiRestingByte(w), 0b0001'0010);
    std::uint8_t byte = FtdiRestingByte(w);
    byte = FtdiApply(w, byte, TLine::Vdd, true);
    byte = FtdiApply(w, byte, TLine::DataOut, true);
    EXPECT_EQ(byte, 0b0110'0010);
    EXPECT_TRUE(FtdiDataInLevel(w, 0x80));
    EXPECT_FALSE(FtdiDataInLevel(w, 0x7F));
}

TEST(FtdiBoardPresets, EachIsAValidWiringWithItsSourceInTheNote) {
    ASSERT_FALSE(FtdiBoardPresets().empty());
    for (const TFtdiBoard& board : FtdiBoardPresets()) {
        const TFtdiWiringRead read = ParseFtdiWiring(FtdiWiringText(board.Wiring));
        EXPECT_EQ(read.Wiring, board.Wiring) << board.Name << ": " << read.Error;
        EXPECT_NE(std::string(board.Note).find("github.com/"), std::string::npos) << board.Name;
        EXPECT_EQ(FindFtdiBoardPreset(board.Name), &board);
    }
}

} // namespace
} // namespace tolvik
