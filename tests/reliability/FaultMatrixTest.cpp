#include "tests/reliability/FaultMatrix.h"
#include "tests/reliability/ExpectedRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvik::reliability {
namespace {

// Seeds 1..300, in blocks so that ctest can spread them over the cores.
constexpr std::uint64_t BlockSize = 25;

// A block of seeds for the window's run, or for the whole-chip job (IDs
// and data EEPROM in the images, checked in the chip as well) under the
// window's timing or the fast one (the 87XA's program memory in blocks).
struct TBlock {
    std::uint64_t First;
    bool WholeChip;
    bool Fast = false;
};

void PrintTo(const TBlock& b, std::ostream* os) {
    *os << (b.WholeChip ? "whole chip " : "") << (b.Fast ? "fast " : "") << "from " << b.First;
}

class FaultMatrixBlock : public ::testing::TestWithParam<TBlock> {};

TEST_P(FaultMatrixBlock, CompletionOnlyWhenTheChipHoldsTheFile) {
    std::vector<std::string> falseSuccesses, stale, unexplained, falseFailures;
    const auto [first, wholeChip, fast] = GetParam();
    for (std::uint64_t seed = first; seed < first + BlockSize; ++seed) {
        const TFaultCase fault = wholeChip ? MakeWholeChipCase(seed) : MakeFaultCase(seed);
        const TCaseVerdict verdict =
            RunFaultCase(fault, fast ? FastTimingProfile() : SpecTimingProfile);
        ASSERT_TRUE(verdict.Loaded) << Describe(fault, verdict);
        if (verdict.FalseSuccess)
            falseSuccesses.push_back(Describe(fault, verdict));
        if (verdict.StaleOutsideFile)
            stale.push_back(Describe(fault, verdict));
        if (verdict.Unexplained)
            unexplained.push_back(Describe(fault, verdict));
        if (verdict.FalseFailure)
            falseFailures.push_back(Describe(fault, verdict));
    }
    auto list = [](const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines)
            text += "\n  " + line;
        return text;
    };
    EXPECT_TRUE(falseSuccesses.empty())
        << "completion shown, chip differs:" << list(falseSuccesses);
    EXPECT_TRUE(stale.empty()) << "completion shown, old content left outside the file:"
                               << list(stale);
    EXPECT_TRUE(unexplained.empty()) << "stopped without saying why:" << list(unexplained);
    EXPECT_TRUE(falseFailures.empty()) << "a good chip failed:" << list(falseFailures);
}

std::vector<TBlock> Blocks() {
    std::vector<TBlock> blocks;
    for (const bool wholeChip : {false, true})
        for (std::uint64_t first = 1; first < 301; first += BlockSize)
            blocks.push_back({first, wholeChip});
    for (std::uint64_t first = 1; first < 301; first += BlockSize)
        blocks.push_back({first, true, true});
    return blocks;
}

INSTANTIATE_TEST_SUITE_P(Seeds, FaultMatrixBlock, ::testing::ValuesIn(Blocks()),
                         [](const auto& info) {
                             return std::string(info.param.WholeChip ? "whole_chip_" : "") +
                                    (info.param.Fast ? "fast_" : "") + "from" +
                                    std::to_string(info.param.First);
                         });

// The generator and the independent reader the fuzz target trusts must
// agree on what every generated file holds.
TEST(FaultMatrixTexts, IndependentReaderReadsTheImageBack) {
    for (std::uint64_t seed = 1; seed <= 300; ++seed) {
        const TFaultCase fault = MakeFaultCase(seed);
        const TExpectedRun run = ReadExpectedRun(fault.Text);
        ASSERT_EQ(run.End, TExpectedRun::TEnd::Completed) << "seed " << seed;
        ASSERT_EQ(run.Config, fault.Config) << "seed " << seed;
        int words = 0;
        for (std::uint16_t a = 0; a < 0x2000; ++a) {
            const auto it = fault.Program.find(a);
            const std::int32_t want = it == fault.Program.end() ? -1 : it->second;
            ASSERT_EQ(run.Program[a], want) << "seed " << seed << " word " << a;
            words += want >= 0 ? 1 : 0;
        }
        // An extended-address record at the start counts one word more.
        const int counted = words + (fault.Config ? 1 : 0);
        EXPECT_TRUE(run.WordTotal == counted || run.WordTotal == counted + 1)
            << "seed " << seed << ": " << run.WordTotal << " for " << counted;
    }
}

} // namespace
} // namespace tolvik::reliability
