// The rules every front end meets through the chip commands, on the
// simulated chip in virtual time.
#include "job/ChipJob.h"
#include "job/ResultText.h"
#include "tests/job/JobRig.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

const TPart& P870 = PartNamed("PIC16F870");
const TPart& P873A = PartNamed("PIC16F873A");
const TPart& P877 = PartNamed("PIC16F877");
const TPart& P877A = PartNamed("PIC16F877A");

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TChipImage SmallImage(std::uint16_t config) {
    TChipImage image;
    image.Words[0] = 0x2805;
    image.Words[1] = 0x0000;
    image.Words[ConfigWordAddress] = config;
    return image;
}

// However a command is asked, a port where nothing answers ends it after
// the device ID: force goes past another part, never past no chip.
TEST(ChipJob, ForceNeverGoesPastAnAbsentChip) {
    const TDeviceRequest forced{TDevicePolicy::Force, &P877};
    for (const bool stuckAt : {true, false}) {
        SCOPED_TRACE(stuckAt ? "data line high" : "data line low");
        TSimSettings sim;
        sim.AbsentStuckAt = stuckAt;
        TJobRig rig(P877, sim);
        TChipJob job(rig.Icsp());
        const TJobResult program = job.Program(SmallImage(0x3FFF), {forced, false, {}});
        EXPECT_EQ(program.Outcome, TJobOutcome::DeviceRefused);
        EXPECT_FALSE(program.Image.Erased);
        EXPECT_EQ(job.Read(forced).Outcome, TCommandOutcome::DeviceRefused);
        EXPECT_EQ(job.Verify(SmallImage(0x3FFF), true, forced).Outcome,
                  TCommandOutcome::DeviceRefused);
        EXPECT_EQ(job.BlankCheck(forced).Outcome, TCommandOutcome::DeviceRefused);
        const TEraseCommandResult erase = job.Erase(forced, false);
        EXPECT_EQ(erase.Outcome, TCommandOutcome::DeviceRefused);
        EXPECT_FALSE(erase.Erased);
    }
}

// Forced onto a smaller chip, the file's cells are held to the chip that
// answered too: nothing is erased, and the text names that chip.
TEST(ChipJob, ForcedProgramRefusesCellsBeyondTheChipThatAnswered) {
    TJobRig rig(P870);
    rig.Chip->SetProgramWord(5, 0x1234);
    TChipImage image = SmallImage(0x3FFF);
    for (int address = 0; address < 256; ++address)
        image.Eeprom[address] = static_cast<std::uint8_t>(address);
    TChipJob job(rig.Icsp());
    const TJobResult result = job.Program(image, {{TDevicePolicy::Force, &P877}, false, {}});
    ASSERT_EQ(result.Outcome, TJobOutcome::CellOutsideChip);
    EXPECT_TRUE(result.Device.Forced);
    EXPECT_EQ(result.OutsideByte, 2U * (EepromWordBase + 64));
    EXPECT_EQ(rig.Chip->ProgramWord(5), 0x1234) << "nothing erased";
    EXPECT_TRUE(Has(ProgramText(result, image, "program"), "the PIC16F870 has 64"))
        << ProgramText(result, image, "program");
}

TEST(ChipJob, NothingToProgramIsRefusedBeforeTheChipIsTouched) {
    TChipImage onlyDeviceId;
    onlyDeviceId.Words[DeviceIdAddress] = 0x0E20;
    for (const TChipImage& image : {TChipImage{}, onlyDeviceId}) {
        TJobRig rig(P877A);
        const TJobResult result = TChipJob(rig.Icsp()).Program(image, {});
        EXPECT_EQ(result.Outcome, TJobOutcome::NothingToProgram);
        EXPECT_EQ(rig.Port->Writes, 0);
        EXPECT_TRUE(Has(ProgramText(result, image, "program"), "nothing was erased"));
    }
}

// mikroC writes 0 into configuration bits the 87XA lacks: 0x2F0A leaves
// an 873A unprotected, while on an 870 the same word protects all code.
TEST(ChipJob, ProtectionIsJudgedForThePartWritten) {
    struct TCase {
        const TPart* Chip;
        bool Protects;
    };
    for (const TCase& c : {TCase{&P873A, false}, TCase{&P870, true}}) {
        SCOPED_TRACE(c.Chip->Name);
        TJobRig rig(*c.Chip);
        const TJobResult result = TChipJob(rig.Icsp()).Program(SmallImage(0x2F0A), {});
        ASSERT_EQ(result.Outcome, TJobOutcome::Completed);
        EXPECT_EQ(result.Protection.Code, c.Protects);
        const std::string note = ProtectionNoteText(result);
        EXPECT_EQ(!note.empty(), c.Protects) << note;
        if (c.Protects) {
            EXPECT_TRUE(Has(note, c.Chip->Name)) << note;
        }
    }
}

TEST(ChipJob, ProtectedChipIsNamedByReadBlankCheckAndVerify) {
    TSimSettings sim;
    sim.CodeProtected = true;
    TJobRig rig(P877, sim);
    TChipJob job(rig.Icsp());
    const TDeviceRequest named{TDevicePolicy::Named, &P877};

    const TReadResult read = job.Read(named);
    EXPECT_EQ(read.Outcome, TCommandOutcome::Protected);
    EXPECT_TRUE(read.Protection.Protection.Code);
    EXPECT_TRUE(Has(ReadText(read, "prot.hex", "read"), "prot.hex is as it was"));

    const TBlankResult blank = job.BlankCheck(named);
    ASSERT_EQ(blank.Outcome, TCommandOutcome::Disagrees);
    EXPECT_TRUE(Has(BlankText(blank, "blank-check"), "the chip is protected"))
        << BlankText(blank, "blank-check");

    const TVerifyResult verify = job.Verify(SmallImage(0x3FFF), true, named);
    ASSERT_EQ(verify.Outcome, TCommandOutcome::Disagrees);
    EXPECT_TRUE(Has(VerifyText(verify, "f.hex", "verify"), "erase it to compare"));
}

TEST(ChipJob, VerifyComparesTheFilesCellsOnly) {
    TJobRig rig(P877A);
    TChipJob job(rig.Icsp());
    const TChipImage image = SmallImage(0x3F3A);
    ASSERT_EQ(job.Program(image, {}).Outcome, TJobOutcome::Completed);
    const TVerifyResult same = job.Verify(image, true, {});
    EXPECT_EQ(same.Outcome, TCommandOutcome::Done);
    EXPECT_EQ(VerifyText(same, "f.hex", "verify"),
              "Verify OK: 2 program words and the configuration word match f.hex");
    rig.Chip->SetProgramWord(1, 0x0001);
    const TVerifyResult changed = job.Verify(image, true, {});
    ASSERT_EQ(changed.Outcome, TCommandOutcome::Disagrees);
    EXPECT_EQ(changed.Differing, std::vector<std::uint16_t>{1});
    EXPECT_EQ(VerifyText(changed, "f.hex", "verify"),
              "Verify error ! at Address 0001H: chip 0x0001, file 0x0000");
}

// Read and Blank check count the same cells on the same chip, and as many
// as the file that programmed it holds: the device ID, which Read keeps in
// its file, is no cell of the user's and never erased.
TEST(ChipJob, ReadAndBlankCheckCountTheCellsTheFileHolds) {
    TChipImage image;
    for (std::uint16_t word = 0; word < 33; ++word)
        image.Words[word] = static_cast<std::uint16_t>(0x2800 + word);
    image.Words[0x1FFF] = 0x3456;
    for (std::uint16_t id = 0; id < IdWords; ++id)
        image.Words[ConfigSpaceStart + id] = static_cast<std::uint16_t>(id + 1);
    for (int byte = 0; byte < 15; ++byte)
        image.Eeprom[byte] = static_cast<std::uint8_t>(byte + 1);
    image.Words[ConfigWordAddress] = 0x3F72;
    const long fileCells = static_cast<long>(TChipJob::FileCells(image).size());
    ASSERT_EQ(fileCells, 54);

    TJobRig rig(P877);
    TChipJob job(rig.Icsp());
    ASSERT_EQ(job.Program(image, {}).Outcome, TJobOutcome::Completed);
    const TDeviceRequest named{TDevicePolicy::Named, &P877};
    const TReadResult read = job.Read(named);
    ASSERT_EQ(read.Outcome, TCommandOutcome::Done);
    const TBlankResult blank = job.BlankCheck(named);
    ASSERT_EQ(blank.Outcome, TCommandOutcome::Disagrees);

    EXPECT_EQ(read.NotErased, fileCells);
    EXPECT_EQ(blank.Blank.NotErased, fileCells);
    EXPECT_TRUE(Has(ReadText(read, "out.hex", "read"), "(54 not erased)"))
        << ReadText(read, "out.hex", "read");
    EXPECT_TRUE(Has(BlankText(blank, "blank-check"), "Not blank: 54 of "))
        << BlankText(blank, "blank-check");
}

// A stop names the command and what became of the chip.
TEST(ChipJob, StopsSayWhatHappenedToTheChip) {
    {
        // Stopped in the erase's read-back: the erase itself had finished.
        TJobRig rig(P877A, {}, FastTimingProfile());
        rig.Chip->SetProgramWord(5, 0x1234);
        TJobStage now = TJobStage::Program;
        long checks = 0;
        TChipJob job(
            rig.Icsp(), {}, [&] { return now == TJobStage::BlankCheck && ++checks > 100; },
            [&](TJobStage stage) { now = stage; });
        const TEraseCommandResult erase = job.Erase({}, false);
        ASSERT_EQ(erase.Outcome, TCommandOutcome::Interrupted);
        EXPECT_EQ(rig.Chip->ProgramWord(5), 0x3FFF);
        const std::string text = EraseText(erase, "erase");
        EXPECT_TRUE(text.starts_with("erase stopped during the read-back")) << text;
        EXPECT_TRUE(Has(text, "the chip is erased")) << text;
    }
    {
        // Stopped at the first cell after the erase.
        TJobRig rig(P877);
        long checks = 0;
        TChipJob job(rig.Icsp(), {}, [&] { return ++checks > 1; });
        const TChipImage image = SmallImage(0x3FFF);
        const TJobResult result = job.Program(image, {});
        ASSERT_EQ(result.Outcome, TJobOutcome::Interrupted);
        EXPECT_EQ(ProgramText(result, image, "program"),
                  "program stopped after the erase: the chip was erased and 0 of 3 cells "
                  "written and verified; the chip is partly programmed");
    }
}

} // namespace
} // namespace tolvik::test
