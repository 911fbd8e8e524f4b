#include "host/ftdi/FtdiHost.h"
#include "sim/ftdi/FtdiStandIn.h"

#include <ftdi.h>
#include <gtest/gtest.h>

namespace tolvik {
namespace {

using namespace ftdi_standin;

TStandInSetup Adapter(TStandInAdapter adapter) {
    TStandInSetup setup;
    setup.Adapter = adapter;
    EXPECT_TRUE(ParseStandInBoard("vpp=0,clock=4,data=1,data-in=3", setup, nullptr));
    return setup;
}

TEST(FtdiSelectorText, NamesAnAdapterByIdSerialOrDescription) {
    std::string error;
    EXPECT_EQ(ParseFtdiSelector("", &error), TFtdiSelector{});
    const std::optional<TFtdiSelector> byId = ParseFtdiSelector(":0403:0x6014:2", &error);
    ASSERT_TRUE(byId) << error;
    EXPECT_EQ(byId->Vendor, 0x0403);
    EXPECT_EQ(byId->Product, 0x6014);
    EXPECT_EQ(byId->Index, 2U);
    EXPECT_EQ(ParseFtdiSelector(":serial=A50285BI", &error)->Serial, "A50285BI");
    EXPECT_EQ(ParseFtdiSelector(":desc=FT232R USB UART", &error)->Description, "FT232R USB UART");
    for (const char* bad :
         {":0403", ":0403:zz", ":0403:6001:x", ":serial=", "0403:6001", ":1:2:3:4"}) {
        EXPECT_FALSE(ParseFtdiSelector(bad, &error)) << bad;
        EXPECT_EQ(error.rfind("--host ftdi" + std::string(bad) + ": ", 0), 0U) << error;
    }
}

// Each way an adapter is out of reach says what to do about it.
TEST(FtdiOpen, RefusalsSayWhatIsMissingAndWhatToDo) {
    const struct {
        TStandInAdapter Adapter;
        const char* Says;
        const char* Fix;
    } cases[] = {
        {TStandInAdapter::Absent, "No FTDI adapter found", "Plug the adapter in"},
        {TStandInAdapter::NoPermission, "cannot be opened", "udev rule"},
        {TStandInAdapter::HeldByDriver, "held by another driver", "ftdi_sio"},
    };
    const TFtdiWiring wiring = *ParseFtdiWiring("vpp=TXD,clock=DTR,data=RXD,data-in=CTS").Wiring;
    for (const auto& c : cases) {
        SetUpFtdiStandIn(Adapter(c.Adapter));
        const TFtdiHost::TOpened opened = TFtdiHost::Open("", wiring);
        EXPECT_FALSE(opened.Host);
        EXPECT_EQ(opened.ExitCode, 3);
        EXPECT_NE(opened.Refusal.find(c.Says), std::string::npos) << opened.Refusal;
        EXPECT_NE(opened.Refusal.find(c.Fix), std::string::npos) << opened.Refusal;
        EXPECT_TRUE(FtdiStandInStats().Faults.empty());
        EXPECT_EQ(FtdiStandInStats().BytesWritten, 0U);
    }
    // A selector that does not parse is the user's typing, not the adapter.
    SetUpFtdiStandIn(Adapter(TStandInAdapter::FT232R));
    const TFtdiHost::TOpened typo = TFtdiHost::Open(":0403", wiring);
    EXPECT_FALSE(typo.Host);
    EXPECT_EQ(typo.ExitCode, 2);
    EXPECT_EQ(FtdiStandInStats().BytesWritten, 0U);
}

TEST(FtdiOpen, FindsTheAdapterByEachSelectorAndOnlyThatOne) {
    const struct {
        const char* Selector;
        bool Found;
    } cases[] = {
        {"", true},
        {":0403:6001", true},
        {":serial=TOLVIK01", true},
        {":desc=FT232R USB UART", true},
        {":0403:6014", false},
        {":serial=OTHER", false},
        {":0403:6001:1", false},
    };
    for (const auto& c : cases) {
        SetUpFtdiStandIn(Adapter(TStandInAdapter::FT232R));
        std::string error;
        const TFtdiOpened opened = OpenFtdiAdapter(*ParseFtdiSelector(c.Selector, &error), 0x13, 0);
        EXPECT_EQ(opened.Transport != nullptr, c.Found) << c.Selector << ": " << opened.Refusal;
    }
}

// The rate set on the chip is the byte rate over the chip's own factor,
// set before bit-bang is on: an FT232R clocks 16 bytes per baud, an FT232H
// 5, and libftdi multiplies a rate set later by 4.
TEST(FtdiOpen, TheBusRunsAtTheByteRateAskedForOnEachChip) {
    for (const auto& [adapter, baud, buffer] :
         {std::tuple{TStandInAdapter::FT232R, 62'500U, std::size_t{128}},
          std::tuple{TStandInAdapter::FT232H, 200'000U, std::size_t{1024}},
          std::tuple{TStandInAdapter::FT2232H, 200'000U, std::size_t{4096}}}) {
        SetUpFtdiStandIn(Adapter(adapter));
        const TFtdiOpened opened = OpenFtdiAdapter({}, 0x13, 0, 1'000'000);
        ASSERT_TRUE(opened.Transport) << opened.Refusal;
        EXPECT_EQ(FtdiStandInStats().BaudRate, baud);
        EXPECT_EQ(FtdiStandInStats().ByteTimeNs, 1000);
        EXPECT_EQ(opened.Transport->BufferBytes(), buffer);
        // A whole transfer goes out with its read under way, so no more
        // samples wait in the chip than it holds.
        std::vector<std::uint8_t> out(opened.Transport->TransferBytes(), 0x13);
        std::vector<std::uint8_t> in(out.size());
        EXPECT_TRUE(opened.Transport->Exchange(out, in));
        EXPECT_LE(FtdiStandInStats().MostInFlight, buffer);
        EXPECT_TRUE(FtdiStandInStats().Faults.empty());
    }
}

// The stand-in holds a host to the chip's buffer: bytes written with no
// read under way stop the bus once their samples fill it.
TEST(FtdiStandInRules, AWriteThatWouldFillTheSampleBufferWithNoReadIsRefused) {
    SetUpFtdiStandIn(Adapter(TStandInAdapter::FT232R));
    ftdi_context* ftdi = ftdi_new();
    ASSERT_EQ(ftdi_usb_open_desc_index(ftdi, 0x0403, 0x6001, nullptr, nullptr, 0), 0);
    ASSERT_EQ(ftdi_set_baudrate(ftdi, 62'500), 0);
    ASSERT_EQ(ftdi_set_bitmode(ftdi, 0x13, BITMODE_SYNCBB), 0);
    std::vector<unsigned char> bytes(129, 0x13);
    EXPECT_EQ(ftdi_write_data(ftdi, bytes.data(), 128), 128);
    EXPECT_LT(ftdi_write_data(ftdi, bytes.data(), 1), 0);
    EXPECT_EQ(FtdiStandInStats().Faults.size(), 1U);
    // Read back, the samples are the pins before each byte: the first from
    // before the bit-bang bytes, then the byte written.
    std::vector<unsigned char> samples(200);
    EXPECT_EQ(ftdi_read_data(ftdi, samples.data(), 200), 128);
    EXPECT_EQ(samples[1] & 0x13, 0x13);
    ftdi_usb_close(ftdi);
    ftdi_free(ftdi);
}

} // namespace
} // namespace tolvik
