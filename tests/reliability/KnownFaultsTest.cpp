// Faults found by the fault matrix, the fuzz targets and the timer soak:
// runs that show the completion message while the chip does not hold what
// the file says, and a wait that does not end. Those still open are
// disabled until each is mended (run them with
// --gtest_also_run_disabled_tests); the mended ones stay as guards.

#include "tests/reliability/FaultMatrix.h"
#include "tests/reliability/RunRig.h"

#include "timing/HighResTimer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace tolvik::reliability {
namespace {

struct TRunResult {
    bool Completed = false;
    std::uint16_t Word0 = 0;
    std::uint16_t Word100 = 0;
};

TRunResult RunText(const TRigOptions& options, const std::string& text,
                   std::uint16_t preload100 = 0x3FFF) {
    TRunRig rig(options);
    rig.Chip->SetProgramWord(0x100, preload100);
    EXPECT_TRUE(rig.Load(text));
    rig.Run();
    const auto& messages = rig.FrontEnd.Messages;
    return {messages.size() == 1 && messages[0].first == TMessageKind::Completion,
            rig.Chip->ProgramWord(0), rig.Chip->ProgramWord(0x100)};
}

// A configuration word that turns code protection on, met before a program
// record: once in the chip, program memory takes no writes and reads 0, so
// a word 0x0000 would "verify" without being written.
TEST(KnownFaults, ProtectingConfigurationBeforeProgramWords) {
    const struct {
        const TPart* Variant;
        const char* ConfigRecord; // every CP bit at 0
    } cases[] = {
        {&PartNamed("PIC16F877"), ":02400E00CF0FD2"},
        {&PartNamed("PIC16F877A"), ":02400E00FF1F92"},
    };
    for (const auto& c : cases) {
        TRigOptions options;
        options.Variant = c.Variant;
        const TRunResult run = RunText(options, std::string(c.ConfigRecord) +
                                                    "\r\n:020000000000FE\r\n:00000001FF\r\n");
        EXPECT_FALSE(run.Completed && run.Word0 != 0x0000)
            << "completion shown, word 0 is 0x" << std::hex << run.Word0 << " instead of 0";
    }
}

// No chip on the lines, the status input stuck at 0: every read gives 0, so
// a file of zero words would "verify".
TEST(KnownFaults, AbsentChipReadingZeros) {
    TRigOptions options;
    options.Sim.AbsentStuckAt = false;
    const TRunResult run = RunText(options, ":020000000000FE\r\n:00000001FF\r\n");
    EXPECT_FALSE(run.Completed && run.Word0 != 0x0000)
        << "completion shown, word 0 is 0x" << std::hex << run.Word0 << " instead of 0";
}

// A configuration word that turns protection on is held back to the end of
// the run; a later configuration word in the file must replace it, or the
// 877A is left code-protected at 0x1FFF while the file ends on 0x3FFF and
// the completion is shown.
TEST(KnownFaults, TheFilesLastConfigurationWordStays) {
    TRigOptions options;
    options.Variant = &PartNamed("PIC16F877A");
    TRunRig rig(options);
    ASSERT_TRUE(
        rig.Load(":020000000100FD\r\n:02400E00FF1F92\r\n:02400E00FF3F72\r\n:00000001FF\r\n"));
    rig.Run();
    const auto& messages = rig.FrontEnd.Messages;
    const bool completed = messages.size() == 1 && messages[0].first == TMessageKind::Completion;
    EXPECT_FALSE(completed && (rig.Chip->ConfigurationWord() & 0x2FCF) != (0x3FFF & 0x2FCF))
        << "completion shown, configuration word 0x" << std::hex << rig.Chip->ConfigurationWord();
}

// A chip slower than the documented cycle times: the 877A chip erase is cut
// short by the next command; the run checks only that word 0 reads erased,
// so old content elsewhere survives a run that shows completion. (A blank
// check of the whole chip after the erase would catch it.) Fault matrix
// seeds 3237, 3644 and 4980 are such cases.
TEST(KnownFaults, DISABLED_SlowEraseLeavesOldContent) {
    TRigOptions options;
    options.Variant = &PartNamed("PIC16F877A");
    options.Sim.SlowFactor = 1.5;
    const TRunResult run = RunText(options, ":020000003412B8\r\n:00000001FF\r\n", 0x1234);
    EXPECT_FALSE(run.Completed && run.Word100 != 0x3FFF)
        << "completion shown, word 0x100 kept 0x" << std::hex << run.Word100;

    const TFaultCase fault = MakeFaultCase(3237);
    const TCaseVerdict verdict = RunFaultCase(fault);
    EXPECT_FALSE(verdict.StaleOutsideFile) << Describe(fault, verdict);
}

// A Resolution the periodic timer cannot arm: no tick ever comes, so a wait
// that blocked in WaitForTick would sit out its full time-out of
// 2 x Resolution ms: 33 minutes for a 2000 us wait at Resolution 1000001 ms.
TEST(KnownFaults, UnarmableResolutionBlocksAWait) {
    // Leaked on purpose when the wait hangs: the process ends around it.
    auto* timer = new THighResTimer();
    timer->SetResolution(MaxTimerPeriod + 1);
    timer->SetEnabled(true);
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> returned = done->get_future();
    std::thread([timer, done] {
        timer->WaitMicroseconds(2000);
        done->set_value();
    }).detach();
    const bool inTime = returned.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(inTime) << "a 2000 us wait has not returned after 5 s";
    if (inTime)
        delete timer;
}

} // namespace
} // namespace tolvik::reliability
