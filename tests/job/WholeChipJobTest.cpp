#include "job/WholeChipJob.h"
#include "job/DeviceText.h"
#include "tests/job/JobRig.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

const TPart& P877 = PartNamed("PIC16F877");
const TPart& P877A = PartNamed("PIC16F877A");

TEST(WholeChipJob, DevicePolicyDecidesThePart) {
    struct TCase {
        const char* Name;
        std::optional<bool> Absent;
        TDeviceRequest Request;
        TDeviceVerdict Verdict;
        const TPart* Part;
        bool Forced;
    };
    for (const TCase& c : {
             TCase{"auto",
                   std::nullopt,
                   {TDevicePolicy::Auto, nullptr},
                   TDeviceVerdict::Accepted,
                   &P877A,
                   false},
             TCase{"named, right",
                   std::nullopt,
                   {TDevicePolicy::Named, &P877A},
                   TDeviceVerdict::Accepted,
                   &P877A,
                   false},
             TCase{"named, other",
                   std::nullopt,
                   {TDevicePolicy::Named, &P877},
                   TDeviceVerdict::OtherPart,
                   nullptr,
                   false},
             TCase{"forced, other",
                   std::nullopt,
                   {TDevicePolicy::Force, &P877},
                   TDeviceVerdict::OtherPart,
                   &P877,
                   true},
             TCase{"absent",
                   true,
                   {TDevicePolicy::Auto, nullptr},
                   TDeviceVerdict::NoChip,
                   nullptr,
                   false},
             // Forcing goes past another part, never past a port where nothing answers.
             TCase{"forced, absent",
                   false,
                   {TDevicePolicy::Force, &P877},
                   TDeviceVerdict::NoChip,
                   nullptr,
                   false},
         }) {
        SCOPED_TRACE(c.Name);
        TSimSettings sim;
        sim.AbsentStuckAt = c.Absent;
        TJobRig rig(P877A, sim, SpecTimingProfile);
        const TDeviceCheck check = TWholeChipJob(rig.Icsp()).CheckDevice(c.Request);
        EXPECT_EQ(check.Verdict, c.Verdict);
        EXPECT_EQ(check.Part, c.Part);
        EXPECT_EQ(check.Forced, c.Forced);
    }
}

TEST(WholeChipJob, RefusesBeforeTouchingTheChip) {
    TJobRig rig(P877, {}, SpecTimingProfile);
    TChipImage image;
    image.Words[0] = 0x2805;
    image.Eeprom[256] = 0x12; // past every part's data EEPROM
    const TJobResult result = TWholeChipJob(rig.Icsp()).Program(image, {});
    EXPECT_EQ(result.Outcome, TJobOutcome::CellOutsideChip);
    EXPECT_EQ(result.OutsideByte, 2U * (EepromWordBase + 256));
    EXPECT_FALSE(result.Device.Checked);
    EXPECT_EQ(rig.Port->Writes, 0);
}

TEST(WholeChipJob, KeepEepromOnlyWhereTheEraseCanSpareIt) {
    TChipImage image;
    image.Words[0] = 0x2805;
    {
        TJobRig rig(P877A, {}, SpecTimingProfile);
        rig.Chip->SetProgramWord(5, 0x1234);
        const TJobResult result =
            TWholeChipJob(rig.Icsp()).Program(image, {{TDevicePolicy::Auto, nullptr}, true, {}});
        EXPECT_EQ(result.Outcome, TJobOutcome::KeepEepromRefused);
        EXPECT_EQ(result.KeepEeprom.Verdict, TKeepEepromVerdict::EraseTakesEeprom);
        EXPECT_EQ(rig.Chip->ProgramWord(5), 0x1234); // nothing erased
    }
    TJobRig rig(P877, {}, SpecTimingProfile);
    rig.Chip->SetEepromByte(7, 0x5A);
    const TJobResult result =
        TWholeChipJob(rig.Icsp()).Program(image, {{TDevicePolicy::Auto, nullptr}, true, {}});
    EXPECT_EQ(result.Outcome, TJobOutcome::Completed);
    EXPECT_EQ(rig.Chip->EepromByte(7), 0x5A);
    EXPECT_EQ(rig.Chip->ProgramWord(0), 0x2805);
}

// Under the fast timing the 877A's program memory goes in blocks: the
// whole image is written before any word is read back.
TEST(WholeChipJob, FastTimingWritesBlocks) {
    TChipImage image;
    for (std::uint16_t a = 0; a < 16; ++a)
        image.Words[a] = static_cast<std::uint16_t>(0x100 + a);
    TSimSettings sim;
    sim.StuckBits.emplace_back(3, 0x0100); // word 3 cannot hold 0x103
    TJobRig rig(P877A, sim, FastTimingProfile());
    const TJobResult result = TWholeChipJob(rig.Icsp()).Program(image, {});
    ASSERT_EQ(result.Outcome, TJobOutcome::VerifyError);
    EXPECT_EQ(result.Image.Mismatch->Address, 3);
    // Word by word would have stopped at word 3; blocks wrote all sixteen.
    EXPECT_EQ(rig.Chip->ProgramWord(15), 0x10F);
    EXPECT_TRUE(rig.Chip->Violations().empty());
}

// A word is erased only when all fourteen bits are set: words whose low
// byte alone is 0xFF are programmed in every region, under either timing,
// and land on the chip (read from the chip's memory, not from the job's
// own verify, which would share a wrong idea of erased). A kept EEPROM
// byte that the file sets to 0xFF is written too: that byte is not erased.
TEST(WholeChipJob, WordsWithOnlyTheLowByteErasedAreWritten) {
    TChipImage image;
    image.Words[0x0000] = 0x3EFF;
    image.Words[0x0001] = BlankWord; // an erased word of the file beside them
    image.Words[0x0002] = 0x22FF;
    image.Words[0x0003] = 0x00FF;
    image.Words[0x0021] = 0x1FFF; // alone in its block
    image.Words[0x2000] = 0x00FF;
    image.Words[0x2003] = 0x3EFF;
    image.Words[0x2007] = 0x3EFF; // data protection on, everything else as erased
    image.Eeprom[5] = 0xFF;
    struct TCase {
        const TPart* Part;
        TTimingProfile Timing;
        bool KeepEeprom;
    };
    for (const TCase& c :
         {TCase{&P877, FastTimingProfile(), true}, TCase{&P877A, FastTimingProfile(), false},
          TCase{&P877, SpecTimingProfile, true}, TCase{&P877A, SpecTimingProfile, false}}) {
        SCOPED_TRACE(std::string(c.Part->Name) +
                     (c.Timing == SpecTimingProfile ? ", window's timing" : ", fast timing"));
        TJobRig rig(*c.Part, {}, c.Timing);
        rig.Chip->SetEepromByte(5, 0x12);
        const TJobResult result =
            TWholeChipJob(rig.Icsp())
                .Program(image, {{TDevicePolicy::Auto, nullptr}, c.KeepEeprom, {}});
        EXPECT_EQ(result.Outcome, TJobOutcome::Completed);
        for (const std::uint16_t address : {0x0000, 0x0001, 0x0002, 0x0003, 0x0021})
            EXPECT_EQ(rig.Chip->ProgramWord(address), image.Words[address])
                << "program word 0x" << std::hex << address;
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2000), 0x00FF);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2003), 0x3EFF);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2007) & c.Part->ConfigImplemented,
                  0x3EFF & c.Part->ConfigImplemented);
        EXPECT_EQ(rig.Chip->EepromByte(5), 0xFF);
        EXPECT_TRUE(rig.Chip->Violations().empty()) << rig.Chip->Violations().front().Reason;
    }
}

// What both front ends say of a device ID that does not name the part asked
// for: the port hint is theirs, every part of the table is named when none
// matches, and an accepted chip gives no text.
TEST(WholeChipJob, DeviceProblemTextSaysWhyForEachVerdict) {
    struct TCase {
        std::uint16_t Id;
        std::string Text;
    };
    const std::vector<TCase> cases{
        {0x3FFF, "no chip answers: the device ID reads 0x3FFF (nothing drives the data line); "
                 "check the target's power, the cable and the port (LPT 2 in Options)"},
        {0x0000, "no chip answers: the device ID reads 0x0000 (the data line stays low); check "
                 "the target's power, the cable and the port (LPT 2 in Options)"},
        {0x01A0, "the device ID 0x01A0 is not a PIC16F870, PIC16F871, PIC16F872, PIC16F873, "
                 "PIC16F874, PIC16F876, PIC16F877, PIC16F873A, PIC16F874A, PIC16F876A, "
                 "PIC16F877A, PIC16F882, PIC16F883, PIC16F884, PIC16F886, PIC16F887, PIC16F87, "
                 "PIC16F88, PIC16F627A, PIC16F628A, PIC16F648A or PIC16F84A"},
        {0x0E20, "the chip is a PIC16F877A rev 0 (device ID 0x0E20), not the selected PIC16F877"},
        {0x09A3, ""},
    };
    for (const TCase& c : cases) {
        const TDeviceCheck check =
            TWholeChipJob::JudgeDeviceId(c.Id, {TDevicePolicy::Named, &P877});
        EXPECT_EQ(DeviceProblemText(check, P877, "the port (LPT 2 in Options)"), c.Text) << c.Id;
    }
    EXPECT_EQ(IdentityText(*TWholeChipJob::JudgeDeviceId(0x09A3, {}).Identity, 0x09A3),
              "PIC16F877 rev 3 (device ID 0x09A3)");
}

} // namespace
} // namespace tolvik::test
