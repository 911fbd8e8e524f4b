// Our own host sequences (TIcsp) against the chip model: they must leave
// exactly what was written and break none of the chip's rules.
#include "HostBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

namespace tolvik::test {
namespace {

constexpr std::uint16_t ConfigAddress = 0x2007;
constexpr std::uint16_t Config = 0x3F72; // unprotected, unimplemented bits at 1 on both parts

struct TWord {
    std::uint16_t Address;
    std::uint16_t Value;
};
const std::vector<TWord> Words = {
    {0x0000, 0x2804}, {0x0001, 0x0000}, {0x0002, 0x3FFF}, {0x0007, 0x1555}, {0x0008, 0x2AAA},
    {0x0009, 0x0004}, {0x0100, 0x3400}, {0x0FFF, 0x0001}, {0x1000, 0x2000}, {0x1FFF, 0x3FFE},
};

class HostAgainstChip : public testing::TestWithParam<const TPart*> {};

TEST_P(HostAgainstChip, WritesEveryWordExactlyWithoutViolations) {
    TVirtualClock clock;
    THostBench bench(GetParam(), {}, clock);
    // Start from a chip full of leftovers: the erase has to clear them.
    for (std::uint16_t a = 0; a < 0x2000; a += 0x81)
        bench.Chip->SetProgramWord(a, 0x0000);
    bench.Chip->SetConfigurationWord(0x0000);
    bench.Erase();
    for (const TWord& w : Words)
        EXPECT_TRUE(bench.Program(w.Address, w.Value)) << std::hex << w.Address;
    EXPECT_TRUE(bench.ProgramConfiguration(Config));
    bench.Icsp->ResetTarget();

    EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
    EXPECT_FALSE(bench.Chip->InProgrammingMode());
    std::map<std::uint16_t, std::uint16_t> expected;
    for (const TWord& w : Words)
        expected[w.Address] = w.Value;
    for (std::uint16_t a = 0; a < 0x2000; ++a) {
        const auto it = expected.find(a);
        ASSERT_EQ(bench.Chip->ProgramWord(a), it == expected.end() ? 0x3FFF : it->second)
            << std::hex << a;
    }
    EXPECT_EQ(bench.Chip->ConfigurationWord(), Config);
}

// A second record below the first, after the configuration word: the host
// re-enters programming mode to count up from 0 again.
TEST_P(HostAgainstChip, RecordsOutOfOrderAndAfterTheConfigurationWord) {
    TVirtualClock clock;
    THostBench bench(GetParam(), {}, clock);
    bench.Erase();
    EXPECT_TRUE(bench.Program(0x0040, 0x1111));
    EXPECT_TRUE(bench.Program(0x0010, 0x2222));
    EXPECT_TRUE(bench.ProgramConfiguration(Config));
    EXPECT_TRUE(bench.Program(0x0020, 0x3333));
    EXPECT_EQ(bench.Chip->ProgramWord(0x0040), 0x1111);
    EXPECT_EQ(bench.Chip->ProgramWord(0x0010), 0x2222);
    EXPECT_EQ(bench.Chip->ProgramWord(0x0020), 0x3333);
    EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
}

TEST_P(HostAgainstChip, SameRunOnTheRealClock) {
    TMonotonicClock clock;
    THostBench bench(GetParam(), {}, clock);
    bench.Erase();
    EXPECT_TRUE(bench.Program(0x0000, 0x2804));
    EXPECT_TRUE(bench.Program(0x0003, 0x0000));
    EXPECT_TRUE(bench.ProgramConfiguration(Config));
    EXPECT_EQ(bench.Chip->ProgramWord(0x0000), 0x2804);
    EXPECT_EQ(bench.Chip->ProgramWord(0x0003), 0x0000);
    EXPECT_EQ(bench.Chip->ConfigurationWord(), Config);
    EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
}

INSTANTIATE_TEST_SUITE_P(Variants, HostAgainstChip,
                         testing::Values(&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")),
                         [](const auto& info) { return std::string(info.param->Name); });

// The 877A configuration word as the unmended sequence sends it: Load
// Configuration puts the value in the latch of 0x2000, so Begin
// Erase/Programming at 0x2007 writes that address's own latch, 0x3FFF.
TEST(HostAgainstChipConfiguration, Pic877AWithoutLoadDataAt2007KeepsTheErasedWord) {
    TVirtualClock clock;
    THostBench bench(&PartNamed("PIC16F877A"), {}, clock);
    bench.Erase();
    TIcsp& icsp = *bench.Icsp;
    icsp.IcspSend(IcspCommand::LoadConfiguration, Config, 1);
    clock.WaitMicroseconds(10000);
    for (int i = 0; i < 7; ++i)
        icsp.IcspSend(IcspCommand::IncrementAddress, 0, 2);
    icsp.IcspSend(IcspCommand::BeginEraseProgramming, 0, 2);
    clock.WaitMicroseconds(10000);
    EXPECT_FALSE(icsp.VerifyWord(Config >> 8, Config & 0xFF));
    EXPECT_TRUE(icsp.VerifyWord(0x3F, 0xFF));
    EXPECT_EQ(bench.Chip->ConfigurationWord(), 0x3FFF);
    EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
}

// Each fault makes VerifyWord fail where it should and nowhere else.
struct TFaultCase {
    const char* name;
    const TPart* variant;
    std::vector<const char*> faults;
    std::function<bool(std::uint16_t address, std::uint16_t value)> passes;
    bool violations; // the fault makes our own sequences break the chip's timing
};

void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.name;
}

const TFaultCase FaultCases[] = {
    {"Absent1",
     &PartNamed("PIC16F877"),
     {"absent1"},
     [](std::uint16_t, std::uint16_t v) { return v == 0x3FFF; },
     false},
    {"Absent0",
     &PartNamed("PIC16F877A"),
     {"absent0"},
     [](std::uint16_t, std::uint16_t v) { return v == 0x0000; },
     false},
    {"StuckBit877",
     &PartNamed("PIC16F877"),
     {"stuck:0x0009:0x0004"},
     [](std::uint16_t a, std::uint16_t v) { return a != 0x0009 || (v & 0x0004) == 0; },
     false},
    {"StuckConfigBit877A",
     &PartNamed("PIC16F877A"),
     {"stuck:0x2007:0x0002"},
     [](std::uint16_t a, std::uint16_t) { return a != ConfigAddress; },
     false},
    // 4 ms x 1.2 still fits the host's 5 ms; x 1.5 does not.
    {"SlowWithinMargin877",
     &PartNamed("PIC16F877"),
     {"slow:1.2"},
     [](std::uint16_t, std::uint16_t) { return true; },
     false},
    {"Slow877",
     &PartNamed("PIC16F877"),
     {"slow:1.5"},
     [](std::uint16_t a, std::uint16_t v) { return a == ConfigAddress || v == 0x3FFF; },
     true},
    {"Slow877Mixed",
     &PartNamed("PIC16F877"),
     {"slow:1.5", "mix"},
     [](std::uint16_t a, std::uint16_t v) { return a == ConfigAddress || v == 0x3FFF; },
     true},
    {"Slow877A",
     &PartNamed("PIC16F877A"),
     {"slow:3"},
     [](std::uint16_t, std::uint16_t v) { return v == 0x3FFF; },
     true},
    {"Protected877",
     &PartNamed("PIC16F877"),
     {"protected"},
     [](std::uint16_t, std::uint16_t) { return true; },
     false},
    {"Protected877A",
     &PartNamed("PIC16F877A"),
     {"protected"},
     [](std::uint16_t, std::uint16_t) { return true; },
     false},
};

class FaultTest : public testing::TestWithParam<TFaultCase> {};

TEST_P(FaultTest, VerifyFailsExactlyWhereTheFaultBites) {
    const auto& c = GetParam();
    TSimSettings settings;
    std::string error;
    for (const char* fault : c.faults)
        ASSERT_TRUE(ApplySimFault(fault, settings, &error)) << error;
    TVirtualClock clock;
    THostBench bench(c.variant, settings, clock);
    bench.Erase();
    for (const TWord& w : Words)
        EXPECT_EQ(bench.Program(w.Address, w.Value), c.passes(w.Address, w.Value))
            << std::hex << w.Address << " " << w.Value;
    EXPECT_EQ(bench.ProgramConfiguration(Config), c.passes(ConfigAddress, Config));
    EXPECT_EQ(bench.Chip->Violations().empty(), !c.violations) << bench.AllViolations();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FaultEffects, ProtectedChipReadsZeroUntilErased) {
    for (const TPart* variant : {&PartNamed("PIC16F877"), &PartNamed("PIC16F877A")}) {
        TSimSettings settings;
        settings.CodeProtected = true;
        TVirtualClock clock;
        THostBench bench(variant, settings, clock);
        bench.Chip->SetProgramWord(0, 0x2804);
        TIcsp& icsp = *bench.Icsp;
        icsp.EnterProgramMode();
        EXPECT_FALSE(icsp.VerifyWord(0x28, 0x04));
        EXPECT_TRUE(icsp.VerifyWord(0x00, 0x00));
        // The configuration word itself stays readable.
        const std::uint16_t config = bench.Chip->ConfigurationWord();
        icsp.IcspSend(IcspCommand::LoadConfiguration, 0x3FFF, 1);
        for (int i = 0; i < 7; ++i)
            icsp.IcspSend(IcspCommand::IncrementAddress, 0, 2);
        EXPECT_TRUE(icsp.VerifyWord(config >> 8, config & 0xFF));
        // The erase clears protection, and the word can be written again.
        bench.Erase();
        EXPECT_TRUE(bench.Program(0, 0x2804));
        EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
    }
}

TEST(FaultEffects, PreloadedChipVerifiesItsContentWithoutWriting) {
    const std::string path = testing::TempDir() + "tolvik_host_preload.hex";
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(":020000040000FA\n:0400000004280000D0\n:00000001FF\n", f);
    std::fclose(f);
    TSimSettings settings;
    settings.PreloadHexFile = path;
    TVirtualClock clock;
    THostBench bench(&PartNamed("PIC16F877"), settings, clock);
    std::remove(path.c_str());
    ASSERT_EQ(bench.Chip->PreloadError(), "");
    TIcsp& icsp = *bench.Icsp;
    icsp.EnterProgramMode();
    EXPECT_TRUE(icsp.VerifyWord(0x28, 0x04));
    icsp.IcspSend(IcspCommand::IncrementAddress, 0, 2);
    EXPECT_TRUE(icsp.VerifyWord(0x00, 0x00));
    icsp.IcspSend(IcspCommand::IncrementAddress, 0, 2);
    EXPECT_TRUE(icsp.VerifyWord(0x3F, 0xFF));
    EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
}

TEST(FaultEffects, NoiseSpoilsReadsButNotWrites) {
    const auto run = [](std::uint64_t seed) {
        TSimSettings settings;
        settings.NoiseProbability = 0.02;
        settings.Seed = seed;
        TVirtualClock clock;
        THostBench bench(&PartNamed("PIC16F877A"), settings, clock);
        bench.Erase();
        std::vector<bool> verified;
        for (std::uint16_t a = 0; a < 64; ++a) {
            EXPECT_TRUE(bench.Icsp->AdvanceAddress(a));
            bench.Icsp->WriteWord(0x15, static_cast<std::uint8_t>(a), false);
            verified.push_back(bench.Icsp->VerifyWord(0x15, static_cast<std::uint8_t>(a)));
        }
        for (std::uint16_t a = 0; a < 64; ++a)
            EXPECT_EQ(bench.Chip->ProgramWord(a), 0x1500 | a);
        EXPECT_TRUE(bench.Chip->Violations().empty()) << bench.AllViolations();
        return verified;
    };
    const std::vector<bool> first = run(3);
    EXPECT_EQ(first, run(3));
    const auto failures = std::count(first.begin(), first.end(), false);
    EXPECT_GT(failures, 2); // about a quarter of 64 reads of 14 bits at p = 0.02
    EXPECT_LT(failures, 40);
}

} // namespace
} // namespace tolvik::test
