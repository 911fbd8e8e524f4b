#include "IcspHarness.h"
#include "host/HardwarePorts.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tolvik::test {
namespace {

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.rfind(prefix, 0) == 0;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ParseBackendKind, KnowsTheFiveNames) {
    EXPECT_EQ(ParseBackendKind("auto"), TBackendKind::Auto);
    EXPECT_EQ(ParseBackendKind("ppdev"), TBackendKind::Ppdev);
    EXPECT_EQ(ParseBackendKind("direct"), TBackendKind::Direct);
    EXPECT_EQ(ParseBackendKind("sim"), TBackendKind::Sim);
    EXPECT_EQ(ParseBackendKind("none"), TBackendKind::None);
    for (const char* bad : {"", "Auto", "PPDEV", " ppdev", "ppdev ", "simulated", "dummy"})
        EXPECT_EQ(ParseBackendKind(bad), std::nullopt) << '"' << bad << '"';
}

TEST(NoPort, WritesNothingAndReadsFloatingHigh) {
    auto port = OpenHardwarePort(TBackendKind::None);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->DriverStarted());
    EXPECT_EQ(port->Name(), "none");
    EXPECT_FALSE(port->RefusalReason().empty());
    port->Out(0x378, 0x0B);
    for (std::uint16_t address : {0x378, 0x379, 0x37A, 0x279})
        EXPECT_EQ(port->In(address), 0xFF);
}

TEST(NoPort, AWordReadFromNowhereIsBlank) {
    ProgrammerState state;
    state.LptBase = 0x378;
    TNoPort port("test");
    TVirtualClock clock;
    TSelectableDevice device;
    TLineStack stack(state, port, clock, device);
    EXPECT_EQ(stack.Icsp().IcspReadWord(), 0x3FFF);
}

TEST(Ppdev, RefusalTextsNameTheDeviceAndTheCause) {
    const std::string missing = "/nonexistent/parport0";
    {
        TPpdevPort port(missing, "");
        EXPECT_FALSE(port.DriverStarted());
        EXPECT_EQ(port.Name(), "ppdev");
        EXPECT_EQ(port.RefusalReason(), missing + " is missing: no parallel port, or the ppdev "
                                                  "module is not loaded (modprobe ppdev)");
        EXPECT_FALSE(port.Serves(0x378));
        port.Out(0x378, 0x0A);
        EXPECT_EQ(port.In(0x379), 0xFF);
    }
    {
        // A device that opens but is no parallel port cannot be claimed.
        TPpdevPort port("/dev/null", missing);
        EXPECT_FALSE(port.DriverStarted());
        EXPECT_EQ(SplitLines(port.RefusalReason()),
                  (std::vector<std::string>{"/dev/null: not a parallel-port device",
                                            missing + " is missing: no parallel port, or the ppdev "
                                                      "module is not loaded (modprobe ppdev)"}));
    }
}

TEST(Ppdev, HardwareRegistersOnParport0) {
    if (!std::filesystem::exists("/dev/parport0"))
        GTEST_SKIP() << "/dev/parport0 does not exist on this machine";
    TPpdevPort port;
    if (!port.Serves(0x378))
        GTEST_SKIP() << "/dev/parport0 exists but was not claimed: "
                     << JoinRefusals(port.Refusals());
    EXPECT_TRUE(port.DriverStarted());
    EXPECT_EQ(port.RefusalReason(), "");
    // The released line state; the data register reads back its latch.
    port.Out(0x37A, 0x00);
    port.Out(0x378, 0x03);
    EXPECT_EQ(port.In(0x378), 0x03);
    EXPECT_EQ(port.In(0x37A) & 0x0F, 0x00);
    port.Out(0x37A, 0x01);
    EXPECT_EQ(port.In(0x37A) & 0x0F, 0x01);
    port.Out(0x37A, 0x00);
}

TEST(Direct, RefusedAccessIsExplainedAndHarmless) {
    TDirectPort port;
    EXPECT_EQ(port.Name(), "direct");
    if (port.DriverStarted()) {
        EXPECT_EQ(port.RefusalReason(), "");
        // Addresses outside the granted ranges are never touched.
        EXPECT_EQ(port.In(0x3F8), 0xFF);
        return;
    }
    const auto lines = SplitLines(port.RefusalReason());
    ASSERT_FALSE(lines.empty());
#if defined(__x86_64__) || defined(__i386__)
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(StartsWith(lines[0], "ioperm 0x0378-0x037a refused: ")) << lines[0];
    EXPECT_TRUE(StartsWith(lines[1], "ioperm 0x0278-0x027a refused: ")) << lines[1];
#else
    EXPECT_EQ(lines[0], "direct port I/O needs an x86 processor");
#endif
    port.Out(0x378, 0x0A);
    EXPECT_EQ(port.In(0x379), 0xFF);
}

// Auto takes the first way that works, or none with every reason. What it
// finds depends on the machine, so the probes decide what to expect.
TEST(Auto, ChoosesTheFirstBackEndWithAccess) {
    bool ppdevWorks = false;
    bool ppdevPresent = false;
    std::vector<std::string> ppdevReasons;
    {
        TPpdevPort probe;
        ppdevWorks = probe.DriverStarted();
        ppdevPresent = probe.PortPresent();
        ppdevReasons = probe.Refusals();
    }
    bool directWorks = false;
    std::vector<std::string> directReasons;
    {
        TDirectPort probe;
        directWorks = probe.DriverStarted();
        directReasons = probe.Refusals();
    }

    const auto port = OpenHardwarePort(TBackendKind::Auto);
    ASSERT_NE(port, nullptr);
    if (ppdevWorks) {
        EXPECT_EQ(port->Name(), "ppdev");
    } else if (directWorks && !ppdevPresent) {
        EXPECT_EQ(port->Name(), "direct");
    } else {
        EXPECT_EQ(port->Name(), "none");
        EXPECT_FALSE(port->DriverStarted());
        std::vector<std::string> expected;
        for (const auto& r : ppdevReasons)
            expected.push_back("ppdev: " + r);
        if (ppdevPresent) {
            expected.push_back(
                "direct I/O: not tried: the parallel port is there, so only ppdev may use it");
        } else {
            for (const auto& r : directReasons)
                expected.push_back("direct I/O: " + r);
        }
        EXPECT_EQ(SplitLines(port->RefusalReason()), expected);
    }
    EXPECT_EQ(port->DriverStarted(), port->RefusalReason().empty());
}

TEST(Auto, ExplainsAMissingParport0) {
    if (std::filesystem::exists("/dev/parport0"))
        GTEST_SKIP() << "/dev/parport0 exists on this machine";
    TDirectPort direct;
    if (direct.DriverStarted())
        GTEST_SKIP() << "direct I/O is granted here, so auto does not refuse";
    const auto port = OpenHardwarePort(TBackendKind::Auto);
    const auto lines = SplitLines(port->RefusalReason());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "ppdev: /dev/parport0 is missing: no parallel port, or the ppdev module is "
                        "not loaded (modprobe ppdev)");
    EXPECT_TRUE(StartsWith(lines.back(), "direct I/O: ")) << lines.back();
}

// Direct I/O is the way only where no parallel port device is there: a port
// that is there but cannot be claimed (busy, no right) is not gone around
// with raw port I/O beside its driver.
TEST(Auto, DirectIoOnlyWhereNoPortDeviceIsThere) {
    const auto busy = OpenAutoPort("/dev/null", ""); // there, but not claimable
    EXPECT_EQ(busy->Name(), "none");
    const auto lines = SplitLines(busy->RefusalReason());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(StartsWith(lines[0], "ppdev: /dev/null")) << lines[0];
    EXPECT_EQ(lines[1], "direct I/O: not tried: the parallel port is there, so only ppdev may use it");

    const auto absent = OpenAutoPort("/nonexistent/parport0", "");
    const auto absentLines = SplitLines(absent->RefusalReason());
    if (absent->DriverStarted()) {
        EXPECT_EQ(absent->Name(), "direct");
    } else {
        ASSERT_GE(absentLines.size(), 2u);
        EXPECT_TRUE(StartsWith(absentLines.back(), "direct I/O: ioperm") ||
                    StartsWith(absentLines.back(), "direct I/O: direct port I/O needs"))
            << absentLines.back();
    }
}

TEST(OpenHardwarePort, ARefusedKindStillGivesAPort) {
    for (TBackendKind kind :
         {TBackendKind::Ppdev, TBackendKind::Direct, TBackendKind::Sim, TBackendKind::None}) {
        const auto port = OpenHardwarePort(kind);
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(port->DriverStarted(), port->RefusalReason().empty()) << port->Name();
    }
    EXPECT_EQ(OpenHardwarePort(TBackendKind::Ppdev)->Name(), "ppdev");
    EXPECT_EQ(OpenHardwarePort(TBackendKind::Direct)->Name(), "direct");
    EXPECT_FALSE(OpenHardwarePort(TBackendKind::Sim)->DriverStarted());
}

} // namespace
} // namespace tolvik::test
