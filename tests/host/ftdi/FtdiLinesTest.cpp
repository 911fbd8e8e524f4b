#include "host/ftdi/FtdiLines.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvik {
namespace {

// A bus in synchronous bit-bang with its data-in bit looped back from data
// out: each sample is the pins as they stood before the byte went out.
class TLoopbackBus final : public TFtdiTransport {
public:
    TLoopbackBus(std::size_t buffer, std::uint8_t dataOutBit, std::uint8_t dataInBit)
        : Buffer(buffer), OutBit(dataOutBit), InBit(dataInBit) {}

    bool Exchange(std::span<const std::uint8_t> out, std::span<std::uint8_t> in) override {
        EXPECT_LE(out.size(), Buffer);
        Sizes.push_back(out.size());
        for (std::size_t i = 0; i < out.size(); ++i) {
            const bool data = (Pins >> OutBit) & 1U;
            in[i] = static_cast<std::uint8_t>(data ? Pins | (1U << InBit) : Pins & ~(1U << InBit));
            Pins = out[i];
            Sent.push_back(out[i]);
        }
        return true;
    }
    std::size_t BufferBytes() const override { return Buffer; }
    std::size_t TransferBytes() const override { return Buffer; }
    std::uint32_t ByteRateHz() const override { return 1'000'000; }
    std::string Error() const override { return {}; }
    std::string Description() const override { return "loopback"; }

    std::vector<std::uint8_t> Sent;
    std::vector<std::size_t> Sizes;

private:
    std::size_t Buffer;
    std::uint8_t OutBit;
    std::uint8_t InBit;
    std::uint8_t Pins = 0;
};

const TFtdiWiring Board = *ParseFtdiWiring("vpp=D0,clock=D4,data=D1,data-in=D3").Wiring;

void Set(TFtdiLines& lines, TLine line, bool high) {
    const TLineLevel level{line, high};
    lines.Set(std::span(&level, 1));
}

TEST(FtdiLines, SamplesAreTheBusAfterEverythingBeforeThemNotOneByteEarlier) {
    TLoopbackBus bus(64, 1, 3);
    TFtdiLines lines(bus, Board);
    Set(lines, TLine::DataOut, true);
    lines.Sample();
    Set(lines, TLine::DataOut, false);
    lines.Sample();
    Set(lines, TLine::DataOut, true);
    lines.Sample(); // nothing after it: the flush adds a byte
    const TSamples& samples = lines.Flush();
    ASSERT_EQ(samples.Size(), 3U);
    EXPECT_TRUE(samples[0]);
    EXPECT_FALSE(samples[1]);
    EXPECT_TRUE(samples[2]);
    EXPECT_EQ(bus.Sent.size(), 4U);
    // The next flush gives only the samples taken since.
    Set(lines, TLine::DataOut, false);
    lines.Sample();
    const TSamples& next = lines.Flush();
    ASSERT_EQ(next.Size(), 1U);
    EXPECT_FALSE(next[0]);
    EXPECT_EQ(lines.Flush().Size(), 0U);
}

TEST(FtdiLines, HoldsAreBytesAtTheRateAndUnchangedLevelsSendNothing) {
    TLoopbackBus bus(64, 1, 3);
    TFtdiLines lines(bus, Board);
    ASSERT_EQ(lines.ByteNs(), 1000);
    Set(lines, TLine::Clock, true); // out at 0
    lines.HoldUntil(2500);          // the next change not before 2500 ns: bytes at 1000 and 2000
    // No change: no byte, but the next hold counts from here (3000 ns, where
    // the next byte would go out).
    Set(lines, TLine::Clock, true);
    lines.Hold(1);
    Set(lines, TLine::Clock, false); // out at 4000
    lines.Flush();
    const std::uint8_t high = 0x10;
    EXPECT_EQ(bus.Sent, (std::vector<std::uint8_t>{high, high, high, high, 0x00}));
    EXPECT_EQ(lines.NowNs(), 5000);
    // A hold that has already passed adds nothing.
    lines.HoldUntil(1000);
    EXPECT_EQ(lines.NowNs(), 5000);
    // A hold finer than a byte time is the bytes that cover it: 500 ns
    // after the change at 5000 the next byte (5000 + 1000) is late enough,
    // 1500 ns needs one byte more.
    Set(lines, TLine::Clock, true); // out at 5000
    lines.HoldNanoseconds(500);
    EXPECT_EQ(lines.NowNs(), 6000);
    lines.HoldNanoseconds(1000); // 1500 ns after the change
    EXPECT_EQ(lines.NowNs(), 7000);
}

TEST(FtdiLines, AFlushGoesOutInTransfersNoLargerThanTheAdaptersOwn) {
    TLoopbackBus bus(4, 1, 3);
    TFtdiLines lines(bus, Board);
    for (int i = 0; i < 5; ++i) {
        Set(lines, TLine::DataOut, i % 2 == 0);
        lines.Sample();
        Set(lines, TLine::Clock, i % 2 == 0);
    }
    const TSamples& samples = lines.Flush();
    EXPECT_EQ(bus.Sizes, (std::vector<std::size_t>{4, 4, 2}));
    EXPECT_EQ(lines.Flushes(), 1U);
    // Samples that straddle two transfers still land on their bytes.
    ASSERT_EQ(samples.Size(), 5U);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(samples[i], i % 2 == 0) << i;
}

// A long stretch without reads (a program pass) goes out as it grows, and a
// sample taken before it still comes back with the next flush.
TEST(FtdiLines, ALongStreamGoesOutBeforeTheFlushAndKeepsItsSamples) {
    TLoopbackBus bus(4096, 1, 3);
    TFtdiLines lines(bus, Board);
    Set(lines, TLine::DataOut, true);
    lines.Sample();
    lines.Hold(100'000); // 100 ms of bus: more than a stream is let grow
    EXPECT_GE(bus.Sent.size(), 64'000U);
    Set(lines, TLine::DataOut, false);
    lines.Sample();
    const TSamples& samples = lines.Flush();
    ASSERT_EQ(samples.Size(), 2U);
    EXPECT_TRUE(samples[0]);
    EXPECT_FALSE(samples[1]);
    EXPECT_EQ(lines.NowNs(), static_cast<std::int64_t>(bus.Sent.size()) * 1000);
}

} // namespace
} // namespace tolvik
