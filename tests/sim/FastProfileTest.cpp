// The fast profile and the program-memory writer against the simulated
// chip in virtual time: a full image lands exactly and cleanly, partial
// blocks leave their other cells alone, a chip slower than its documents
// fails verify, and each wait one step under the limit it rests on is caught.
#include "HostBench.h"
#include "icsp/ProgramMemoryWriter.h"

#include <gtest/gtest.h>

#include <functional>

namespace tolvik::test {
namespace {

const TPart* const Pic877 = &PartNamed("PIC16F877");
const TPart* const Pic877A = &PartNamed("PIC16F877A");
constexpr std::uint16_t ProgramWords = 0x2000; // both chips

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & WordMask);
}

TWordImage FullImage() {
    TWordImage image;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        image[a] = ValueAt(a);
    return image;
}

class TFastRig {
public:
    explicit TFastRig(const TPart* variant, TSimSettings settings = {},
                      const TTimingProfile& timing = FastTimingProfile())
        : Variant(variant), Bench(variant, settings, Clock, timing) {}

    TProgramMemoryResult EraseAndWrite(const TWordImage& image, bool erase = true) {
        if (erase)
            Bench.Erase();
        else
            Bench.Icsp->EnterProgramMode();
        TProgramMemoryWriter writer(*Bench.Icsp, *Variant);
        TProgramMemoryResult result = writer.Write(image);
        Bench.Icsp->ResetTarget();
        return result;
    }

    TVirtualClock Clock;
    const TPart* Variant;
    THostBench Bench;
};

class FastFullImage : public ::testing::TestWithParam<const TPart*> {};

TEST_P(FastFullImage, LandsExactlyWithoutViolations) {
    TFastRig rig(GetParam());
    const TProgramMemoryResult result = rig.EraseAndWrite(FullImage());
    EXPECT_TRUE(result.Passed());
    EXPECT_EQ(result.WordsWritten, ProgramWords);
    EXPECT_EQ(result.WordsVerified, ProgramWords);
    EXPECT_EQ(rig.Bench.AllViolations(), "");
    int wrong = 0;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        wrong += rig.Bench.Chip->ProgramWord(a) != ValueAt(a) ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    // The configuration word after the fast program pass, at the fast profile too.
    rig.Bench.Icsp->EnterProgramMode();
    EXPECT_TRUE(rig.Bench.ProgramConfiguration(0x3F32));
    EXPECT_EQ(rig.Bench.AllViolations(), "");
}

INSTANTIATE_TEST_SUITE_P(Variants, FastFullImage, ::testing::Values(Pic877, Pic877A));

// An image of erased words (a bootloader's padding) costs no programming
// cycle after the erase, only the read-back; over a chip the erase did not
// clear, the read-back still finds the first word that is not erased.
TEST_P(FastFullImage, ErasedWordsAreOnlyReadBack) {
    TWordImage image;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        image[a] = BlankWord;
    image[0x0100] = ValueAt(0x0100);

    // Virtual time of erase, write and read-back of an image.
    const auto elapsedUs = [](const TWordImage& words, TProgramMemoryResult& result) {
        TFastRig rig(GetParam());
        const std::int64_t start = rig.Clock.NowNanoseconds();
        result = rig.EraseAndWrite(words);
        EXPECT_EQ(rig.Bench.AllViolations(), "");
        return (rig.Clock.NowNanoseconds() - start) / 1000;
    };
    TProgramMemoryResult full;
    TProgramMemoryResult erased;
    const std::int64_t fullUs = elapsedUs(FullImage(), full);
    const std::int64_t erasedUs = elapsedUs(image, erased);
    EXPECT_TRUE(full.Passed());
    EXPECT_TRUE(erased.Passed());
    EXPECT_EQ(erased.WordsVerified, ProgramWords);
    // Every programming cycle but the one of word 0x0100's block is saved.
    const TTimingProfile fast = FastTimingProfile();
    const std::int64_t cycleUs = GetParam()->Family->Waits(fast.Cycles).ProgramWord;
    const std::int64_t blocks = ProgramWords / GetParam()->WriteLatchWords;
    EXPECT_GE(fullUs - erasedUs, (blocks - 1) * cycleUs);

    TFastRig dirty(GetParam());
    dirty.EraseAndWrite(FullImage());
    const TProgramMemoryResult notErased = dirty.EraseAndWrite(image, false);
    ASSERT_TRUE(notErased.Mismatch.has_value());
    EXPECT_EQ(notErased.Mismatch->Address, 0);
    EXPECT_EQ(notErased.Mismatch->Read, ValueAt(0));
}

// Words across block edges, a lone word in the middle of a block, given in
// whatever order the file had them: only they change, and the cells beside
// them keep what they held (a programming-only cycle only clears bits, and
// an unloaded latch is blank).
TEST(FastProfile, PartialBlocksTouchOnlyTheirWords) {
    for (const TPart* variant : {Pic877, Pic877A}) {
        SCOPED_TRACE(variant->Name);
        TFastRig rig(variant);
        for (std::uint16_t a = 0; a < 0x20; ++a)
            rig.Bench.Chip->SetProgramWord(a, 0x3FFF);
        rig.Bench.Chip->SetProgramWord(0x0003, 0x1234); // held before; no file word there
        rig.Bench.Chip->SetProgramWord(0x0014, 0x2BCD);
        TWordImage image;
        for (const std::uint16_t a : {0x0012, 0x0006, 0x0009, 0x0007, 0x0008, 0x0005})
            image[a] = ValueAt(a);
        const TProgramMemoryResult result = rig.EraseAndWrite(image, false);
        EXPECT_TRUE(result.Passed());
        EXPECT_EQ(rig.Bench.AllViolations(), "");
        for (std::uint16_t a = 0; a < 0x20; ++a) {
            std::uint16_t expected = image.contains(a) ? ValueAt(a) : 0x3FFF;
            if (a == 0x0003)
                expected = 0x1234;
            if (a == 0x0014)
                expected = 0x2BCD;
            EXPECT_EQ(rig.Bench.Chip->ProgramWord(a), expected) << "at " << a;
        }
    }
}

// A chip whose cycles run longer than documented: the fast waits cut them
// short, and the writer says so at the first word instead of passing.
TEST(FastProfile, SlowChipFailsVerifyAtTheFirstWord) {
    for (const TPart* variant : {Pic877, Pic877A}) {
        SCOPED_TRACE(variant->Name);
        TSimSettings slow;
        slow.SlowFactor = 1.2;
        TFastRig rig(variant, slow);
        TWordImage image;
        for (std::uint16_t a = 0x0040; a < 0x0060; ++a)
            image[a] = ValueAt(a);
        const TProgramMemoryResult result = rig.EraseAndWrite(image);
        ASSERT_TRUE(result.Mismatch.has_value());
        EXPECT_EQ(result.Mismatch->Address, 0x0040);
        EXPECT_EQ(result.Mismatch->Expected, ValueAt(0x0040));
        EXPECT_FALSE(result.Passed());
    }
}

// A word that cannot take its value (bits stuck at 0) inside the second
// block: the verify pass names that word, not its block.
TEST(FastProfile, MismatchInsideABlockNamesTheWord) {
    TSimSettings stuck;
    stuck.StuckBits = {{0x000B, 0x0001}};
    TFastRig rig(Pic877A, stuck);
    TWordImage image;
    for (std::uint16_t a = 0; a < 0x10; ++a)
        image[a] = 0x3FFF & static_cast<std::uint16_t>(0x2001 + a * 2); // bit 0 set
    const TProgramMemoryResult result = rig.EraseAndWrite(image);
    ASSERT_TRUE(result.Mismatch.has_value());
    EXPECT_EQ(result.Mismatch->Address, 0x000B);
    EXPECT_EQ(result.Mismatch->Read, image[0x000B] & ~0x0001);
}

TEST(FastProfile, StopEndsAtABlockBoundaryWithTheTargetReset) {
    TFastRig rig(Pic877A);
    rig.Bench.Erase();
    int checks = 0;
    TProgramMemoryWriter writer(*rig.Bench.Icsp, *Pic877A, {}, [&] { return ++checks > 3; });
    const TProgramMemoryResult result = writer.Write(FullImage());
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(result.WordsWritten, 3 * 8);
    EXPECT_FALSE(rig.Bench.Chip->InProgrammingMode());
    EXPECT_EQ(rig.Bench.AllViolations(), "");
}

// One row per limit the fast profile rests on: the profile with that wait
// one step under the limit (1 ns for the serial waits, which are timed in
// ns; 1 us for the others), the run that uses it, and a part of the
// violation the chip records.
struct TShortWait {
    const char* name;
    const TPart* variant;
    // The profile's waits, and the fast cycle waits of the part's family.
    std::function<void(TTimingProfile&, TCycleWaits&)> shorten;
    const char* reason;
};

void PrintTo(const TShortWait& c, std::ostream* os) {
    *os << c.name;
}

// With the half bit of 500 ns: the setup is the clock's high time (the data
// goes out with the rising edge), a hold the half bit before a bit whose
// data changes, a frame gap AfterFrameNs + CommandToDataNs + HalfBitNs +
// DataSetupNs, the first clock after Vpp 2 x VppToClockUs + HalfBitNs, a
// cycle's end its wait + 1.5 us.
const TShortWait ShortWaits[] = {
    {"Setup", Pic877A, [](TTimingProfile& t, TCycleWaits&) { t.ClockHighNs = 99; }, "setup: at least 100 ns"},
    {"Hold", Pic877A, [](TTimingProfile& t, TCycleWaits&) { t.HalfBitNs = 99; }, "hold: at least 100 ns"},
    {"DataOutValid", Pic877A, [](TTimingProfile& t, TCycleWaits&) { t.ClockHighNs = 79; }, "(valid after 80 ns)"},
    {"FrameGap", Pic877A,
     [](TTimingProfile& t, TCycleWaits&) {
         t.AfterFrameNs = 499;
     },
     "between two frames (at least 1 us)"},
    {"VppToFirstClock", Pic877A, [](TTimingProfile& t, TCycleWaits&) { t.VppToClockUs = 2; },
     "after Vpp rose (at least 5 us)"},
    {"ProgrammingOnly877A", Pic877A, [](TTimingProfile&, TCycleWaits& w) { w.ProgramWord = 998; },
     "(at least 1.000 ms)"},
    {"Discharge877A", Pic877A, [](TTimingProfile& t, TCycleWaits&) { t.EndProgrammingRecoveryUs = 98; },
     "after End Programming (at least 100.000 us)"},
    {"ChipErase877A", Pic877A, [](TTimingProfile&, TCycleWaits& w) { w.EraseCycle = 7998; }, "Chip Erase"},
    {"ConfigWord877A", Pic877A, [](TTimingProfile&, TCycleWaits& w) { w.ConfigWord = 7998; },
     "Begin Erase/Programming"},
    {"ProgramWord877", Pic877, [](TTimingProfile&, TCycleWaits& w) { w.ProgramWord = 3998; },
     "Begin Programming Only"},
    {"BulkErase877", Pic877, [](TTimingProfile&, TCycleWaits& w) { w.EraseCycle = 7998; }, "bulk erase"},
    {"ConfigWord877", Pic877, [](TTimingProfile&, TCycleWaits& w) { w.ConfigWord = 3998; },
     "Begin Programming Only"},
    {"EepromByte877", Pic877, [](TTimingProfile&, TCycleWaits& w) { w.EepromByte = 7998; },
     "Begin Erase/Programming"},
    {"EepromByte877A", Pic877A, [](TTimingProfile&, TCycleWaits& w) { w.EepromByte = 7998; },
     "Begin Erase/Programming (8.000 ms)"},
    // After a read frame only AfterReadNs stands between it and the next
    // frame (the frames that send keep their AfterFrameNs).
    {"ReadFrameGap", Pic877A,
     [](TTimingProfile& t, TCycleWaits&) {
         t.AfterReadNs = 499;
     },
     "between two frames (at least 1 us)"},
    // The lines go low a power step before Vpp rises.
    {"LinesLowBeforeVpp", Pic877, [](TTimingProfile& t, TCycleWaits&) { t.PowerSettleUs = 0; },
     "before Vpp rose (at least 100 ns)"},
};
// The waits without a row have no limit of the chip beneath them: those
// the fast profile sets to zero, the clock's low time after a read sample
// (the chip changes its output only at the next rising edge), and
// DataLowBeforeEntryUs (the entry's own power step follows it).

// Program memory, a data EEPROM byte and the configuration word, erased
// first: every wait of the rows above is used. The chip's violations.
std::string ViolationsOfARun(const TPart* variant, const TTimingProfile& timing) {
    TFastRig rig(variant, {}, timing);
    TWordImage image;
    for (std::uint16_t a = 0; a < 0x10; ++a)
        image[a] = ValueAt(a);
    rig.Bench.Erase();
    EXPECT_TRUE(rig.Bench.Icsp->MoveCounterTo(0));
    TProgramMemoryWriter(*rig.Bench.Icsp, *variant).Write(image);
    EXPECT_TRUE(rig.Bench.Icsp->MoveCounterTo(0));
    rig.Bench.Icsp->WriteEepromByte(*variant, 0x5A);
    rig.Bench.ProgramConfiguration(0x3F32);
    rig.Bench.Icsp->ResetTarget();
    return rig.Bench.AllViolations();
}

class FastWaitOneStepShort : public ::testing::TestWithParam<TShortWait> {};

TEST_P(FastWaitOneStepShort, IsCaught) {
    const TShortWait& c = GetParam();
    TTimingProfile timing = FastTimingProfile();
    TPartFamily family = *c.variant->Family;
    c.shorten(timing, family.FastWaits);
    TPart part = *c.variant;
    part.Family = &family;
    const std::string violations = ViolationsOfARun(&part, timing);
    EXPECT_NE(violations.find(c.reason), std::string::npos) << violations;
}

// The same run at the fast profile itself breaks no rule: each row's
// violation is its shortened wait's.
TEST(FastWaitOneStepShort, NoneAtTheProfileItself) {
    for (const TPart* variant : {Pic877, Pic877A})
        EXPECT_EQ(ViolationsOfARun(variant, FastTimingProfile()), "") << variant->Name;
}

INSTANTIATE_TEST_SUITE_P(Limits, FastWaitOneStepShort, ::testing::ValuesIn(ShortWaits),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tolvik::test
