// The window's commands on a small file, traced line by line and held to
// the checked-in golden traces: Open, Erase + Program + Verify, Erase, Reset.
#include "tests/support/GoldenTrace.h"
#include "HexHarness.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

// Suffix picks the golden files, while Variant tells the programmer which part to drive and Chip
// what the simulator imitates; the last two must name the same device.
struct TGoldenVariant {
    const char* Suffix;
    const TPart* Variant;
    TSimChip Chip;
};

TEST(GoldenTraceTest, WindowCommandsKeepTheirLines) {
    for (const TGoldenVariant& v :
         {TGoldenVariant{"877", &PartNamed("PIC16F877"), TSimChip::PIC16F877},
          TGoldenVariant{"877a", &PartNamed("PIC16F877A"), TSimChip::PIC16F877A}}) {
        SCOPED_TRACE(v.Suffix);
        TBenchOptions options;
        options.Variant = v.Variant;
        options.Sim.Chip = v.Chip;
        THexBench bench(options);
        bench.FrontEnd.NextFile = GoldenPath("golden.hex");
        ASSERT_TRUE(bench.Programmer->LoadHexFile());
        EXPECT_EQ(bench.Programmer->RunProgramming(), TRunOutcome::Completed);
        // TakeTrace empties the trace as it reads it, so the run, erase and reset files hold only
        // their own command's lines. A comparison left out would push its lines into the next
        // file.
        EXPECT_TRUE(
            MatchesGolden(std::string("window-run-") + v.Suffix + ".trace", bench.TakeTrace()));
        EXPECT_EQ(bench.FrontEnd.Messages.size(), 1U);

        bench.Icsp->EraseDevice();
        bench.Icsp->ReleaseDataLine();
        EXPECT_TRUE(
            MatchesGolden(std::string("window-erase-") + v.Suffix + ".trace", bench.TakeTrace()));
        bench.Icsp->ResetTarget();
        EXPECT_TRUE(
            MatchesGolden(std::string("window-reset-") + v.Suffix + ".trace", bench.TakeTrace()));
        // Checked last because the same chip serves the run, the erase and the reset, so a timing
        // or protocol complaint from an earlier command still shows here.
        EXPECT_TRUE(bench.Chip->Violations().empty());
    }
}

} // namespace
} // namespace tolvik::test
