#include "host/ftdi/FtdiHost.h"
#include "sim/ftdi/FtdiStandIn.h"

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
        EXPECT_NE(error.find("--host ftdi"), std::string::npos) << error;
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
        // A transfer of a whole buffer passes, one byte more is refused
        // before it reaches the chip.
        std::vector<std::uint8_t> out(buffer), in(buffer);
        EXPECT_TRUE(opened.Transport->Exchange(out, in));
        out.push_back(0);
        in.push_back(0);
        EXPECT_FALSE(opened.Transport->Exchange(out, in));
        EXPECT_TRUE(FtdiStandInStats().Faults.empty());
    }
}

} // namespace
} // namespace tolvik
