// A stop asked while the counter moves thousands of increments to a file's
// word at 0x1FFF: the move ends at its next report point and the command
// ends as one stopped between words ends, on every path that moves far.
#include "job/ChipJob.h"
#include "job/ResultText.h"
#include "tests/job/JobRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace tolvik::test {
namespace {

const TPart& P877 = PartNamed("PIC16F877");
const TPart& P877A = PartNamed("PIC16F877A");

// Four words at the start and one at the end of program memory: the move
// between them passes 0x0800 and nothing else does.
TChipImage FarImage() {
    TChipImage image;
    for (std::uint16_t a = 0; a < 4; ++a)
        image.Words[a] = static_cast<std::uint16_t>(0x3000 + a);
    image.Words[0x1FFF] = 0x2800;
    return image;
}

// A stop asked by the chip's side the moment its counter reaches At (as a
// user pressing Stop at any increment), and the highest counter the chip
// reaches after it, in programming mode.
struct TStopAtCounter {
    TStopAtCounter(TJobRig& rig, std::uint16_t at) : At(at) {
        rig.Port->AfterWrite = [this, &rig] {
            if (!rig.Chip->InProgrammingMode())
                return;
            const std::uint16_t counter = rig.Chip->AddressCounter();
            Asked = Asked || counter == At;
            if (Asked)
                Highest = std::max(Highest, counter);
        };
    }
    int IncrementsAfter() const { return Highest - At; }
    std::uint16_t At;
    bool Asked = false;
    std::uint16_t Highest = 0;
};

struct TMoveStopCase {
    const char* Name;
    const TPart* Part;
    bool Fast;   // the fast timing: 87XA blocks, then a read-back pass
    bool Loaded; // the chip holds the file before the command
    std::function<std::string(TChipJob&)> Command;
    std::string Text;
};

void PrintTo(const TMoveStopCase& c, std::ostream* os) {
    *os << c.Name;
}

struct TStopRun {
    std::string Text;
    TStopAtCounter Stop;
    std::uint16_t FarWord;
};

TStopRun RunStoppedAt(const TMoveStopCase& c, std::uint16_t at) {
    TJobRig rig(*c.Part, {}, c.Fast ? FastTimingProfile() : SpecTimingProfile);
    if (c.Loaded)
        for (const auto& [address, word] : FarImage().Words)
            rig.Chip->SetProgramWord(address, word);
    TStopAtCounter stop(rig, at);
    TChipJob job(rig.Icsp(), {}, [&stop] { return stop.Asked; });
    std::string text = c.Command(job);
    EXPECT_FALSE(rig.Chip->InProgrammingMode()); // reset, as after any stop
    EXPECT_TRUE(rig.Chip->Violations().empty());
    return {std::move(text), stop, rig.Chip->ProgramWord(0x1FFF)};
}

class MoveStop : public ::testing::TestWithParam<TMoveStopCase> {};

TEST_P(MoveStop, EndsWithinAReportAsAStopBetweenWords) {
    const TMoveStopCase& c = GetParam();
    const TStopRun inMove = RunStoppedAt(c, 0x0800);
    EXPECT_EQ(inMove.Text, c.Text);
    EXPECT_TRUE(inMove.Stop.Asked);
    EXPECT_LE(inMove.Stop.IncrementsAfter(), TIcsp::MoveReportEvery);
    EXPECT_EQ(inMove.FarWord, c.Loaded ? 0x2800 : 0x3FFF); // never written on the way
    if (!c.Loaded) {
        // Asked on the last word before the move, the stop is seen after it:
        // the same words written, the same text.
        EXPECT_EQ(RunStoppedAt(c, 3).Text, c.Text);
    }
}

std::string ProgramFar(TChipJob& job) {
    return ProgramText(job.Program(FarImage(), {}), FarImage(), "program");
}

INSTANTIATE_TEST_SUITE_P(
    Commands, MoveStop,
    ::testing::Values(
        TMoveStopCase{"program_word_by_word", &P877, false, false, ProgramFar,
                      "program stopped after the erase: the chip was erased and 4 of 5 cells "
                      "written and verified; the chip is partly programmed"},
        TMoveStopCase{"program_blocks", &P877A, true, false, ProgramFar,
                      "program stopped after the erase: the chip was erased and 4 of 5 cells "
                      "written, 0 of them verified; the chip is partly programmed"},
        TMoveStopCase{"verify", &P877, false, true,
                      [](TChipJob& job) {
                          return VerifyText(job.Verify(FarImage(), true, {}), "far.hex",
                                            "verify");
                      },
                      "verify stopped after 4 of 5 words read; nothing was compared"}),
    [](const auto& info) { return std::string(info.param.Name); });

} // namespace
} // namespace tolvik::test
