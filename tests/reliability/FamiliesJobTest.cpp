// Every part of every family through the whole-chip job on its simulated
// chip: a full image programmed, verified and read back under both timings
// with no violation of the chip's rules, the checks before the erase, the
// 88x calibration word kept, the Vpp-first entry, and the host's results
// under each reading of the points the documents leave open.
#include "host/Boards.h"
#include "icsp/ChipReader.h"
#include "job/ChipJob.h"
#include "job/DeviceText.h"
#include "job/ResultText.h"
#include "job/WholeChipJob.h"
#include "tests/reliability/RunRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvik::reliability {
namespace {

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & WordMask);
}

// A configuration word that protects nothing, runs no internal oscillator
// and leaves MCLR as reset on every family: HS or RC oscillator, CP and CPD
// off; a second word with one bit of its own cleared.
constexpr std::uint16_t Config1 = 0x3FF2;
std::uint16_t Config2Of(const TPart& part) {
    return static_cast<std::uint16_t>(WordMask & ~(part.Config2Implemented & -part.Config2Implemented));
}

// Every cell the part has, or (small) the first and last words of program
// memory, the IDs, a few EEPROM bytes and the configuration words.
TChipImage ImageFor(const TPart& part, bool small) {
    TChipImage image;
    for (std::uint16_t a = 0; a < part.ProgramWords; ++a)
        if (!small || a < 10 || a + 10 >= part.ProgramWords)
            image.Words[a] = ValueAt(a);
    for (std::uint16_t id = 0; id < IdWords; ++id)
        image.Words[static_cast<std::uint16_t>(ConfigSpaceStart + id)] =
            static_cast<std::uint16_t>(0x0A0 + id);
    for (int e = 0; e < part.EepromBytes; ++e)
        if (!small || e < 3 || e + 3 >= part.EepromBytes)
            image.Eeprom[e] = static_cast<std::uint8_t>(e * 7 + 1);
    image.Words[ConfigWordAddress] = Config1;
    if (part.ConfigWords() == 2)
        image.Words[Config2Address] = Config2Of(part);
    return image;
}

// What the chip holds where the image has a cell.
void ExpectChipHolds(const TSimulatedTarget& chip, const TPart& part, const TChipImage& image) {
    for (const auto& [address, value] : image.Words) {
        if (address < ConfigSpaceStart) {
            ASSERT_EQ(chip.ProgramWord(address), value) << std::hex << address;
        } else {
            const std::uint16_t bits = part.ConfigBits(address);
            const bool config = part.IsConfigWord(address);
            ASSERT_EQ(chip.ConfigSpaceWord(address) & (config ? bits : WordMask),
                      value & (config ? bits : WordMask))
                << std::hex << address;
        }
    }
    for (const auto& [address, value] : image.Eeprom)
        ASSERT_EQ(chip.EepromByte(static_cast<std::uint8_t>(address)), value) << address;
}

std::string Violations(const TSimulatedTarget& chip) {
    std::string all;
    for (const TSimViolation& v : chip.Violations())
        all += v.Reason + "\n";
    return all;
}

std::vector<const TPart*> AllParts() {
    std::vector<const TPart*> parts;
    for (const TPart& part : Parts())
        parts.push_back(&part);
    return parts;
}

class EveryPartJob : public testing::TestWithParam<const TPart*> {};

// The part found by its device ID, the image in and read back, whatever the
// timing; the calibration word the same after as before.
TEST_P(EveryPartJob, ProgramsVerifiesAndReadsBackWithoutViolations) {
    const TPart& part = *GetParam();
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "window");
        TSimSettings sim;
        sim.Revision = 3;
        TRunRig rig(TRigOptions{&part, sim, fast ? FastTimingProfile() : SpecTimingProfile});
        const std::uint16_t calibration = rig.Chip->ConfigSpaceWord(0x2009);
        const TChipImage image = ImageFor(part, !fast);
        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(image, {});
        ASSERT_EQ(result.Outcome, TJobOutcome::Completed) << Violations(*rig.Chip);
        EXPECT_EQ(result.Part, &part);
        EXPECT_EQ(result.Device.Identity->Revision, 3);
        EXPECT_EQ(Violations(*rig.Chip), "");
        ExpectChipHolds(*rig.Chip, part, image);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2009), calibration);

        // Read over the lines, as read and verify do.
        TChipReader reader(*rig.Icsp, {});
        const TWordImage read = reader.Read(TReadPlan::Everything(part));
        for (const auto& [address, value] : image.Words)
            if (part.IsConfigWord(address))
                EXPECT_EQ(read.at(address) & part.ConfigBits(address),
                          value & part.ConfigBits(address));
            else
                EXPECT_EQ(read.at(address), value) << std::hex << address;
        EXPECT_EQ(Violations(*rig.Chip), "");
    }
}

// Refused before the erase: a cell beyond the part, and another part named.
TEST_P(EveryPartJob, RefusesWhatIsNotThePartsBeforeTheErase) {
    const TPart& part = *GetParam();
    TChipImage beyond;
    if (part.ProgramWords < 0x2000)
        beyond.Words[part.ProgramWords] = 0x0123;
    else if (part.EepromBytes < 256)
        beyond.Eeprom[part.EepromBytes] = 0x12;
    else
        beyond.Words[part.ConfigWords() == 2 ? 0x200A : Config2Address] = 0x0123;
    const TPart& other = &part == &Parts().front() ? Parts().back() : Parts().front();
    struct TCase {
        const char* Name;
        TChipImage Image;
        TDeviceRequest Device;
        TJobOutcome Outcome;
    };
    for (const TCase& c :
         {TCase{"beyond", beyond, {TDevicePolicy::Named, &part}, TJobOutcome::CellOutsideChip},
          TCase{"beyond, auto", beyond, {}, TJobOutcome::CellOutsideChip},
          TCase{"other part named", ImageFor(part, true), {TDevicePolicy::Named, &other},
                TJobOutcome::DeviceRefused}}) {
        SCOPED_TRACE(c.Name);
        TRunRig rig(TRigOptions{&part, {}, FastTimingProfile()});
        rig.Chip->SetProgramWord(0, 0x1234);
        TJobRequest request;
        request.Device = c.Device;
        EXPECT_EQ(TWholeChipJob(*rig.Icsp).Program(c.Image, request).Outcome, c.Outcome);
        EXPECT_EQ(rig.Chip->ProgramWord(0), 0x1234); // not erased
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, EveryPartJob, testing::ValuesIn(AllParts()),
                         [](const auto& info) { return std::string(info.param->Name); });

// Verify compares both configuration words, each under its own implemented
// bits, and names the second when it differs.
TEST(TwoConfigurationWords, VerifyComparesEachUnderItsOwnBits) {
    for (const char* name : {"PIC16F887", "PIC16F88"}) {
        SCOPED_TRACE(name);
        const TPart& part = PartNamed(name);
        TRunRig rig(TRigOptions{&part, {}, FastTimingProfile()});
        TChipImage image = ImageFor(part, true);
        ASSERT_EQ(TWholeChipJob(*rig.Icsp).Program(image, {}).Outcome, TJobOutcome::Completed);
        TChipJob job(*rig.Icsp);
        // Bits the second word lacks do not count.
        image.Words[Config2Address] &= static_cast<std::uint16_t>(part.Config2Implemented);
        EXPECT_EQ(job.Verify(image, true, {}).Outcome, TCommandOutcome::Done);
        image.Words[Config2Address] ^= static_cast<std::uint16_t>(part.Config2Implemented);
        const TVerifyResult differs = job.Verify(image, true, {});
        ASSERT_EQ(differs.Outcome, TCommandOutcome::Disagrees);
        ASSERT_EQ(differs.Differing, std::vector<std::uint16_t>{Config2Address});
        EXPECT_TRUE(KeyMismatchText(Config2Address, differs.Chip.at(Config2Address),
                                    differs.Expected.at(Config2Address), part)
                        .starts_with("Configuration word 2 mismatch"));
    }
}

// The window's run, record by record, on every part: its erase, its word
// cycles and both configuration words (gpasm puts them in one record),
// under the window's timing and without a violation.
TEST_P(EveryPartJob, WindowsRunProgramsTheImage) {
    const TPart& part = *GetParam();
    TRunRig rig(TRigOptions{&part, {}, SpecTimingProfile});
    rig.FrontEnd.Variant = &part;
    TChipImage image = ImageFor(part, true);
    image.Eeprom.clear(); // the window's run writes program memory and configuration space
    for (std::uint16_t id = 0; id < IdWords; ++id)
        image.Words.erase(static_cast<std::uint16_t>(ConfigSpaceStart + id));
    ASSERT_TRUE(rig.Load(FormatChipImage(image, true)));
    EXPECT_EQ(rig.Run(), TRunOutcome::Completed) << Violations(*rig.Chip);
    EXPECT_EQ(Violations(*rig.Chip), "");
    ExpectChipHolds(*rig.Chip, part, image);
}

// Keeping data EEPROM: the bulk-erase families erase program memory alone
// and leave EEPROM as it was; the Chip Erase families and the 84A (whose
// erase of data EEPROM no document settles) refuse before the erase.
TEST(KeepEeprom, WhereTheFamilysEraseCanSpareIt) {
    struct TCase {
        const char* Part;
        TJobOutcome Outcome;
    };
    for (const TCase c : {TCase{"PIC16F887", TJobOutcome::Completed},
                          TCase{"PIC16F628A", TJobOutcome::Completed},
                          TCase{"PIC16F877", TJobOutcome::Completed},
                          TCase{"PIC16F88", TJobOutcome::KeepEepromRefused},
                          TCase{"PIC16F84A", TJobOutcome::KeepEepromRefused}}) {
        SCOPED_TRACE(c.Part);
        const TPart& part = PartNamed(c.Part);
        TRunRig rig(TRigOptions{&part, {}, FastTimingProfile()});
        rig.Chip->SetEepromByte(9, 0x42);
        TChipImage image = ImageFor(part, true);
        image.Eeprom.erase(9);
        TJobRequest request;
        request.KeepEeprom = true;
        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(image, request);
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(rig.Chip->EepromByte(9), 0x42);
        if (c.Outcome == TJobOutcome::Completed) {
            ExpectChipHolds(*rig.Chip, part, image);
        }
        EXPECT_EQ(Violations(*rig.Chip), "");
    }
}

const TPart& P882 = PartNamed("PIC16F882");

// The host under each reading of the points the documents leave open, where
// the reading could change the result: the full image in, under both
// timings, or a failure the job reports (never a success on a wrong chip).
TEST(OpenPoints, HostResultUnderEachReading) {
    struct TCase {
        const char* Name;
        const char* Part;
        std::function<void(TSimSettings&)> Set;
        bool Protected; // the chip starts code- and data-protected
        TJobOutcome Outcome;
    };
    const std::vector<TCase> cases{
        {"unimplemented bits read 0", "PIC16F887",
         [](TSimSettings& s) { s.UnimplementedConfigBitsReadOne = false; }, false,
         TJobOutcome::Completed},
        {"unimplemented bits read 0", "PIC16F628A",
         [](TSimSettings& s) { s.UnimplementedConfigBitsReadOne = false; }, false,
         TJobOutcome::Completed},
        {"62xA cycle 2.5 ms", "PIC16F628A", [](TSimSettings& s) { s.ProgramCycle62xAUs = 2500; },
         false, TJobOutcome::Completed},
        {"62xA cycle 4 ms", "PIC16F628A", [](TSimSettings& s) { s.ProgramCycle62xAUs = 4000; },
         false, TJobOutcome::Completed},
        // A block cycle that erases first: the job writes 88x blocks whole.
        {"88x cycle erases the block", "PIC16F883",
         [](TSimSettings& s) { s.ProgrammingClearsBitsOnly = false; }, false,
         TJobOutcome::Completed},
        {"protected erase clears", "PIC16F628A", [](TSimSettings&) {}, true,
         TJobOutcome::Completed},
        {"protected erase clears", "PIC16F84A", [](TSimSettings&) {}, true,
         TJobOutcome::Completed},
        // If the erase cannot clear protection the chip reads 0: the job
        // says the first word read back wrong.
        {"protected erase does not clear", "PIC16F628A",
         [](TSimSettings& s) { s.ProtectedEraseClears = false; }, true,
         TJobOutcome::VerifyError},
        // The 84A's open point is its data EEPROM only; the data-memory
        // erase the host sends after it clears the bytes either way.
        {"protected erase keeps EEPROM", "PIC16F84A",
         [](TSimSettings& s) { s.ProtectedEraseClears = false; }, true,
         TJobOutcome::Completed},
    };
    for (const TCase& c : cases) {
        for (const bool fast : {true, false}) {
            SCOPED_TRACE(std::string(c.Name) + " " + c.Part + (fast ? " fast" : " window"));
            const TPart& part = PartNamed(c.Part);
            TSimSettings sim;
            c.Set(sim);
            sim.CodeProtected = c.Protected;
            TRunRig rig(TRigOptions{&part, sim, fast ? FastTimingProfile() : SpecTimingProfile});
            rig.Chip->SetEepromByte(10, 0x42); // the file leaves it out: it must end erased
            const TChipImage image = ImageFor(part, true);
            const TJobResult result = TWholeChipJob(*rig.Icsp).Program(image, {});
            EXPECT_EQ(result.Outcome, c.Outcome);
            if (result.Outcome == TJobOutcome::Completed) {
                ExpectChipHolds(*rig.Chip, part, image);
            }
            EXPECT_EQ(Violations(*rig.Chip), "");
        }
    }
}
const TPart& P887 = PartNamed("PIC16F887");

// The calibration word is never written from a file and never erased: not
// by program, not by erase, not by the erase of a protected chip.
TEST(Calibration88x, SurvivesProgramEraseAndProtectedErase) {
    for (const bool fast : {true, false}) {
        SCOPED_TRACE(fast ? "fast" : "window");
        TSimSettings sim;
        sim.CalibrationWord = 0x2C3A;
        sim.CodeProtected = true;
        TRunRig rig(TRigOptions{&P887, sim, fast ? FastTimingProfile() : SpecTimingProfile});
        TWholeChipJob job(*rig.Icsp);
        job.Erase(P887, false);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2009), 0x2C3A);
        // A file read from another chip carries that chip's calibration word.
        TChipImage image = ImageFor(P887, true);
        image.Words[0x2009] = 0x0555;
        image.Words[ConfigWordAddress] = 0x3F32 & ~0x00C0; // CP and CPD on
        const TJobResult result = job.Program(image, {});
        EXPECT_EQ(result.Outcome, TJobOutcome::Completed);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2009), 0x2C3A);
        EXPECT_EQ(job.Erase(P887, false).Blank.NotErased, 0);
        EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2009), 0x2C3A);
        EXPECT_EQ(Violations(*rig.Chip), "");
    }
}

// A chip whose erase from 0x2000 would take the calibration word (the
// setting's other reading): the host still never writes one from a file,
// so what it holds after the erase is the erased value, and the job says
// nothing was wrong with the file's cells. The test pins what changes.
TEST(Calibration88x, UnderTheOtherReadingTheEraseTakesIt) {
    TSimSettings sim;
    sim.BulkEraseKeepsCalibration = false;
    TRunRig rig(TRigOptions{&P882, sim, FastTimingProfile()});
    TWholeChipJob(*rig.Icsp).Erase(P882, false);
    EXPECT_EQ(rig.Chip->ConfigSpaceWord(0x2009), BlankWord);
}

// 882/883/884 latches: four or eight. Writing four-word groups is right
// under both as long as unloaded latches read blank after each cycle; where
// they keep the last block's words, the second pass catches the corruption
// on an eight-latch chip and the job says so.
TEST(Latches88x, FourWordGroupsUnderEitherLatchCount) {
    struct TCase {
        int Latches;
        bool BlankAfterWrite;
        TJobOutcome Outcome;
    };
    for (const TCase c : {TCase{4, true, TJobOutcome::Completed}, TCase{8, true, TJobOutcome::Completed},
                          TCase{4, false, TJobOutcome::Completed},
                          TCase{8, false, TJobOutcome::VerifyError}}) {
        SCOPED_TRACE(std::to_string(c.Latches) + (c.BlankAfterWrite ? " blank" : " kept"));
        TSimSettings sim;
        sim.WriteLatches = c.Latches;
        sim.LatchesBlankAfterWrite = c.BlankAfterWrite;
        TRunRig rig(TRigOptions{&P882, sim, FastTimingProfile()});
        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(ImageFor(P882, false), {});
        EXPECT_EQ(result.Outcome, c.Outcome);
        EXPECT_EQ(Violations(*rig.Chip), "");
    }
}

// Vpp first: the 88x and 62xA enter that way, so a program that runs the
// internal oscillator with MCLR as a pin cannot take the lines first. A
// board that powers the target throughout cannot enter Vpp first, and the
// job says so before anything is written; the Vdd-first parts still work
// there.
TEST(VppFirstEntry, BoardWithoutVddSwitchRefusesThoseParts) {
    const TBoard& an589 = *FindBoardPreset("an589");
    struct TCase {
        const char* Part;
        bool Refused;
    };
    for (const TCase c : {TCase{"PIC16F887", true}, TCase{"PIC16F628A", true},
                          TCase{"PIC16F88", false}, TCase{"PIC16F84A", false},
                          TCase{"PIC16F877A", false}}) {
        SCOPED_TRACE(c.Part);
        const TPart& part = PartNamed(c.Part);
        TSimSettings sim;
        sim.Wiring = an589.Wiring;
        TRunRig rig(TRigOptions{&part, sim, FastTimingProfile(), an589.Wiring});
        rig.Chip->SetProgramWord(0, 0x1234);
        TJobRequest request;
        request.Device = {TDevicePolicy::Named, &part};
        const TJobResult result = TWholeChipJob(*rig.Icsp).Program(ImageFor(part, true), request);
        if (c.Refused) {
            EXPECT_EQ(result.Outcome, TJobOutcome::DeviceRefused);
            EXPECT_EQ(result.Device.Verdict, TDeviceVerdict::CannotEnter);
            EXPECT_EQ(DeviceProblemText(result.Device, part, "LPT 1"),
                      std::string("the ") + c.Part +
                          " enters programming mode with Vpp before Vdd, and this board does "
                          "not switch the target's power");
            EXPECT_EQ(rig.Chip->ProgramWord(0), 0x1234);
        } else {
            EXPECT_EQ(result.Outcome, TJobOutcome::Completed) << Violations(*rig.Chip);
        }
    }
}

// The chip side of the entry order: Vdd first onto a configuration that
// runs the internal oscillator with MCLR as a pin is recorded (and, as the
// setting says, fails); Vpp first, the 88x's own order, is clean.
TEST(VppFirstEntry, VddFirstOntoARunningProgramIsCaught) {
    TPartFamily vddFirstFamily = *P887.Family;
    vddFirstFamily.Entry = TEntryOrder::VddFirst;
    TPart vddFirst = P887;
    vddFirst.Family = &vddFirstFamily;
    struct TCase {
        const TPart* Host;
        bool Fails;
        TDeviceVerdict Verdict;
        bool Violation;
    };
    for (const TCase c : {TCase{&P887, false, TDeviceVerdict::Accepted, false},
                          TCase{&P887, true, TDeviceVerdict::Accepted, false},
                          TCase{&vddFirst, false, TDeviceVerdict::Accepted, true},
                          TCase{&vddFirst, true, TDeviceVerdict::NoChip, true}}) {
        SCOPED_TRACE(std::string(c.Host->Family->Entry == TEntryOrder::VppFirst ? "Vpp" : "Vdd") +
                     (c.Fails ? " first, fails" : " first"));
        TSimSettings sim;
        sim.VddFirstRunawayFails = c.Fails;
        TRunRig rig(TRigOptions{c.Host, sim, FastTimingProfile()});
        rig.Chip->SetConfigurationWord(0x3FD4); // FOSC 100 (INTOSC, RA6/RA7 as I/O), MCLRE 0
        const TDeviceCheck check = TWholeChipJob(*rig.Icsp).CheckDevice({});
        EXPECT_EQ(check.Verdict, c.Verdict);
        EXPECT_EQ(Violations(*rig.Chip).find("the program ran before programming mode") !=
                      std::string::npos,
                  c.Violation)
            << Violations(*rig.Chip);
    }
}

} // namespace
} // namespace tolvik::reliability
