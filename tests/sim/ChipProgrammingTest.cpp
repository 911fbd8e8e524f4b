// The chip driven line by line as the programming specifications show it.
#include "LineDriver.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

// Load Configuration also moves the address counter to 0x2000, so seven increments after it reach
// the configuration word at 0x2007. The three load commands are each followed by a data word.
constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t ReadDataData = 0x05;
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t BulkEraseProgram = 0x09;
constexpr std::uint8_t BulkEraseData = 0x0B;
constexpr std::uint8_t EndProgramming = 0x17;
// Unlike 0x08, this cycle does not erase first, so it can only turn ones into zeros. On the 877
// waiting is enough to finish it; on the 877A the tests close it with End Programming.
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F;

TEST(ChipProgramming, Pic877WordWriteAndReadBack) {
    TLineDriver chip;
    chip.Enter();
    ASSERT_TRUE(chip.Target().InProgrammingMode());
    // The cells start blank at 0x3FFF, so each value can be written without an erase. Reading does
    // not move the counter, which is why an explicit Increment follows.
    for (std::uint16_t value : {0x1234, 0x2ABC, 0x0000}) {
        chip.CommandWithData(LoadDataProgram, value);
        chip.Command(BeginProgrammingOnly);
        chip.Ms(4);
        EXPECT_EQ(chip.Read(), value);
        chip.Increment();
    }
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x1234);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x2ABC);
    EXPECT_EQ(chip.Target().ProgramWord(2), 0x0000);
    // The loop leaves the counter on word 3 without loading it, so the cell must still be blank.
    EXPECT_EQ(chip.Target().ProgramWord(3), 0x3FFF);
    EXPECT_EQ(chip.Target().AddressCounter(), 3);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, Pic877AOneWordWithEndProgramming) {
    TLineDriver chip(Settings877A());
    chip.Enter();
    for (std::uint16_t value : {0x0155, 0x3AAA}) {
        chip.CommandWithData(LoadDataProgram, value);
        chip.Command(BeginProgrammingOnly);
        chip.Ms(1);
        // The second argument is the wait after the command in nanoseconds: 100'000 is the same
        // 100 microseconds that other tests write as Us(100).
        chip.CommandThen(EndProgramming, 100'000);
        EXPECT_EQ(chip.Read(), value);
        chip.Increment();
    }
    // End Programming left the other latches at 0x3FFF, so the second write
    // into the same 8-word block kept the first word.
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x0155);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x3AAA);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, ProgrammingWithoutEraseOnlyClearsBits) {
    for (TSimChip kind : {TSimChip::PIC16F877, TSimChip::PIC16F877A}) {
        TSimSettings s;
        s.Chip = kind;
        TLineDriver chip(s);
        chip.Target().SetProgramWord(0, 0x0F0F);
        chip.Enter();
        chip.CommandWithData(LoadDataProgram, 0x00FF);
        chip.Command(BeginProgrammingOnly);
        chip.Ms(4);
        // Only the 877A gets End Programming; the 877's cycle is already over after the 4 ms wait.
        if (kind == TSimChip::PIC16F877A)
            chip.CommandThen(EndProgramming, 100'000);
        // Old and new value are ANDed: 0x0F0F & 0x00FF = 0x000F. An erase would have given 0x00FF
        // instead.
        EXPECT_EQ(chip.Read(), 0x000F);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

TEST(ChipProgramming, Pic877ABlockEraseProgramWritesAllEightLatches) {
    TLineDriver chip(Settings877A());
    // Filled with 0x0001 so that a cell the cycle missed would show its old value, not the blank
    // 0x3FFF expected of words 9 and 15.
    for (std::uint16_t a = 8; a < 16; ++a)
        chip.Target().SetProgramWord(a, 0x0001);
    chip.Enter();
    chip.Increment(8);
    chip.CommandWithData(LoadDataProgram, 0x1111);
    chip.Increment(2);
    chip.CommandWithData(LoadDataProgram, 0x2222);
    // The counter stands at 10 here, yet the cycle covers the whole block from 8 to 15: the upper
    // address bits choose the block and the low three bits choose the latch.
    chip.Command(BeginEraseProgramming);
    chip.Ms(8);
    EXPECT_EQ(chip.Target().ProgramWord(8), 0x1111);
    EXPECT_EQ(chip.Target().ProgramWord(10), 0x2222);
    // Unloaded latches hold 0x3FFF: erase-and-program leaves those cells blank.
    EXPECT_EQ(chip.Target().ProgramWord(9), 0x3FFF);
    EXPECT_EQ(chip.Target().ProgramWord(15), 0x3FFF);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

// The documented block write: eight loads walked with Increment Address, one
// programming-only cycle from the block's last word, End Programming.
TEST(ChipProgramming, Pic877ABlockOfEightInOneProgrammingOnlyCycle) {
    TLineDriver chip(Settings877A());
    // Words 7 and 16 are the neighbours on either side of the block 8 to 15; they must come
    // through unchanged.
    chip.Target().SetProgramWord(7, 0x0777);
    chip.Target().SetProgramWord(16, 0x1616);
    chip.Enter();
    chip.Increment(8);
    for (std::uint16_t i = 0; i < 8; ++i) {
        // Stepping before each load but the first leaves the counter on 15, the block's last word.
        // Stepping after each load would end on 16, and the cycle would then go to the next block.
        if (i > 0)
            chip.Increment();
        chip.CommandWithData(LoadDataProgram, static_cast<std::uint16_t>(0x1000 + i * 0x111));
    }
    ASSERT_EQ(chip.Target().AddressCounter(), 15);
    chip.CommandThen(BeginProgrammingOnly, 1'000'000);
    chip.CommandThen(EndProgramming, 100'000);
    for (std::uint16_t i = 0; i < 8; ++i)
        EXPECT_EQ(chip.Target().ProgramWord(8 + i), 0x1000 + i * 0x111) << i;
    EXPECT_EQ(chip.Target().ProgramWord(7), 0x0777);
    EXPECT_EQ(chip.Target().ProgramWord(16), 0x1616);

    // A block partly loaded: the latches End Programming reset hold 0x3FFF
    // and leave their cells as they are.
    chip.Target().SetProgramWord(17, 0x1717);
    // Moves from 15 to 16, the first word of the next block. The loads that follow fill only the
    // latches for 16 and 18.
    chip.Increment();
    chip.CommandWithData(LoadDataProgram, 0x0016);
    chip.Increment(2);
    chip.CommandWithData(LoadDataProgram, 0x0018);
    chip.CommandThen(BeginProgrammingOnly, 1'000'000);
    chip.CommandThen(EndProgramming, 100'000);
    // Word 16 held 0x1616 and is not erased, so the result is the AND, 0x0016. Word 18 was blank
    // and takes 0x0018 in full.
    EXPECT_EQ(chip.Target().ProgramWord(16), 0x1616 & 0x0016);
    EXPECT_EQ(chip.Target().ProgramWord(17), 0x1717);
    EXPECT_EQ(chip.Target().ProgramWord(18), 0x0018);
    EXPECT_EQ(chip.Target().ProgramWord(19), 0x3FFF);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

// Only an erase-and-program cycle shows what the latches hold: after End
// Programming every one of them writes 0x3FFF, not what was loaded before.
TEST(ChipProgramming, Pic877AEndProgrammingResetsEveryLatch) {
    TLineDriver chip(Settings877A());
    chip.Enter();
    chip.CommandWithData(LoadDataProgram, 0x0000);
    chip.CommandThen(BeginProgrammingOnly, 1'000'000);
    chip.CommandThen(EndProgramming, 100'000);
    // Confirms that latch 0 really held 0x0000 during the first cycle; without that, the reset
    // checked below would prove nothing.
    ASSERT_EQ(chip.Target().ProgramWord(0), 0x0000);
    chip.Increment();
    chip.CommandWithData(LoadDataProgram, 0x1555);
    chip.CommandThen(BeginEraseProgramming, 8'000'000);
    // Had latch 0 kept its 0x0000, the second cycle would have erased word 0 and written 0x0000
    // back. Reading 0x3FFF shows the latch was reset in between.
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x3FFF);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x1555);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, Pic877AConfigurationWordComesFromTheLatchOf0x2007) {
    struct Case {
        bool loadAt2007;
        std::uint16_t expected;
    };
    for (const Case c : {Case{false, 0x3FFF}, Case{true, 0x3F72}}) {
        TLineDriver chip(Settings877A());
        chip.Enter();
        // The word sent with Load Configuration lands in the latch for 0x2000. Seven increments
        // later the counter points at another latch, which still holds 0x3FFF unless the test
        // loads it again there; that is the difference between the two cases.
        chip.CommandWithData(LoadConfiguration, 0x3F72);
        chip.Increment(7);
        if (c.loadAt2007)
            chip.CommandWithData(LoadDataProgram, 0x3F72);
        chip.Command(BeginEraseProgramming);
        chip.Ms(8);
        EXPECT_EQ(chip.Read(), c.expected);
        EXPECT_EQ(chip.Target().ConfigurationWord(), c.expected);
        // Only 0x2007 is written, not the ID at 0x2000 whose latch also held the value.
        EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2000), 0x3FFF);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

TEST(ChipProgramming, Pic877ConfigurationWordThroughTheSingleLatch) {
    TLineDriver chip;
    chip.Enter();
    // The 877 has one latch for all addresses, so the word loaded at 0x2000 is still the one
    // written after the counter has moved on to 0x2007. The 877A test above needs a second load
    // for the same result.
    chip.CommandWithData(LoadConfiguration, 0x3F32);
    chip.Increment(7);
    chip.Command(BeginProgrammingOnly);
    chip.Ms(4);
    // Bit 10 is unimplemented and reads 1.
    EXPECT_EQ(chip.Read(), 0x3F32 | 0x0400);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

struct TChipEraseCase {
    const char* name;
    int incrementsAfterLoadConfiguration; // -1: PC stays in program memory
    bool idsErased;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const TChipEraseCase& c, std::ostream* os) {
    *os << c.name;
}

class ChipEraseTest : public testing::TestWithParam<TChipEraseCase> {};

TEST_P(ChipEraseTest, ErasesEverythingAndTheIdsOnlyFromConfigurationSpace) {
    const auto& c = GetParam();
    TLineDriver chip(Settings877A());
    // HEX addresses count bytes and words are stored low byte first: 0x4000 is word 0x2000, and
    // the bytes 0x56, 0x34 make 0x3456. Byte address 0x4200 is word 0x2100, where the data EEPROM
    // starts, so byte 0 becomes 0xAA.
    ASSERT_TRUE(chip.Target().LoadHex(HexLine(0x0000, 0, {0x12, 0x34, 0x00, 0x00}) +
                                      HexLine(0x4000, 0, {0x56, 0x34}) +
                                      HexLine(0x4200, 0, {0xAA, 0x00}) + HexEnd));
    // Set after the HEX data is in place, so the erase has to work on a chip whose program and
    // data memory are both protected.
    chip.Target().SetConfigurationWord(0x0000); // CP and CPD on
    chip.Enter();
    // With -1 the counter stays at 0 in program memory and the IDs must survive. Starting from
    // 0x2000 or 0x2007 makes no difference: both lie in configuration space, and both take the IDs
    // along.
    if (c.incrementsAfterLoadConfiguration >= 0) {
        chip.CommandWithData(LoadConfiguration, 0x3FFF);
        chip.Increment(c.incrementsAfterLoadConfiguration);
    }
    chip.Command(ChipErase);
    chip.Ms(8);
    chip.Command(EndProgramming);
    // The cells are inspected directly in the simulated chip, not read over the lines, so
    // protection cannot mask the result.
    EXPECT_EQ(chip.Target().ProgramWord(0), 0x3FFF);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x3FFF);
    EXPECT_EQ(chip.Target().ConfigurationWord(), 0x3FFF);
    EXPECT_EQ(chip.Target().EepromByte(0), 0xFF);
    EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2000), c.idsErased ? 0x3FFF : 0x3456);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

// The case name becomes part of the test name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ChipEraseTest,
                         testing::Values(TChipEraseCase{"ProgramMemory", -1, false},
                                         TChipEraseCase{"At2000", 0, true},
                                         TChipEraseCase{"At2007", 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ChipProgramming, Pic877BulkEraseSequenceClearsProtection) {
    for (bool protectedChip : {false, true}) {
        for (bool eraseEeprom : {false, true}) {
            TSimSettings s; // by default an unprotected chip keeps its EEPROM
            if (eraseEeprom)
                s.EraseEepromOnUnprotectedBulkErase = true;
            s.CodeProtected = protectedChip;
            TLineDriver chip(s);
            // Halving the byte addresses gives the cells checked below: 0x0200 is program word
            // 0x100, 0x4000 is the ID at 0x2000, and 0x4206 is three words past 0x4200, which is
            // EEPROM byte 3.
            ASSERT_TRUE(chip.Target().LoadHex(HexLine(0x0200, 0, {0x23, 0x01}) +
                                              HexLine(0x4000, 0, {0x56, 0x34}) +
                                              HexLine(0x4206, 0, {0xAA, 0x00}) + HexEnd));
            if (protectedChip)
                chip.Target().SetConfigurationWord(0x0000);
            chip.Enter();
            chip.CommandWithData(LoadConfiguration, 0x3FFF);
            chip.Increment(7);
            // The pair 0x01, 0x07 is sent before the erase cycle and again after its 8 ms. The
            // order matters: the first pair turns the following 0x08 from a one-word write into an
            // erase of the whole chip.
            chip.Command(0x01);
            chip.Command(0x07);
            chip.Command(BeginEraseProgramming);
            chip.Ms(8);
            chip.Command(0x01);
            chip.Command(0x07);
            EXPECT_EQ(chip.Target().ProgramWord(0x100), 0x3FFF);
            EXPECT_EQ(chip.Target().ConfigurationWord(), 0x3FFF);
            EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2000), 0x3FFF);
            // Of the four combinations only the unprotected chip with the setting off keeps 0xAA.
            // Removing code protection takes the EEPROM with it whatever the setting says.
            EXPECT_EQ(chip.Target().EepromByte(3), protectedChip || eraseEeprom ? 0xFF : 0xAA);
            EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
        }
    }
}

// Data memory shares the address counter with program memory and takes the
// cell from its low eight bits; 0x08 erases the byte first, 0x18 only clears bits.
TEST(ChipProgramming, DataEepromWriteAndRead) {
    struct Case {
        TSimChip kind;
        int increments;
        bool programmingOnly;
        std::uint8_t before;
        std::uint8_t after;
    };
    // Starting from 0x00, the value 0x5A can appear only if the byte is erased first. Without an
    // erase, 0x0F & 0x5A leaves 0x0A. In the last case the counter is 0x105, whose low eight bits
    // are 5, so the same byte 5 is written.
    for (const Case c : {Case{TSimChip::PIC16F877, 5, false, 0x00, 0x5A},
                         Case{TSimChip::PIC16F877A, 5, false, 0x00, 0x5A},
                         Case{TSimChip::PIC16F877A, 5, true, 0xFF, 0x5A},
                         Case{TSimChip::PIC16F877A, 5, true, 0x0F, 0x0A},
                         Case{TSimChip::PIC16F877, 0x105, false, 0x00, 0x5A}}) {
        TSimSettings s;
        s.Chip = c.kind;
        TLineDriver chip(s);
        chip.Target().SetEepromByte(5, c.before);
        // Gives the program word at the same counter value a known content, to show that a data
        // write does not spill into program memory.
        chip.Target().SetProgramWord(static_cast<std::uint16_t>(c.increments), 0x1234);
        chip.Enter();
        chip.Increment(c.increments);
        // Only the low byte, 0x5A, is stored; the 0x3F above it must not show in the value read
        // back.
        chip.CommandWithData(LoadDataData, 0x3F5A);
        // The cases that take this branch are all 877A, so ending the cycle with End Programming
        // fits each of them.
        if (c.programmingOnly) {
            chip.Command(BeginProgrammingOnly);
            chip.Ms(1);
            chip.Command(EndProgramming);
            chip.Us(100);
        } else {
            chip.Command(BeginEraseProgramming);
            chip.Ms(8);
        }
        EXPECT_EQ(chip.Read(ReadDataData), c.after);
        EXPECT_EQ(chip.Read(ReadDataProgram), 0x1234);
        EXPECT_EQ(chip.Target().EepromByte(5), c.after);
        EXPECT_EQ(chip.Target().ProgramWord(static_cast<std::uint16_t>(c.increments)), 0x1234);
        EXPECT_EQ(chip.Target().AddressCounter(), c.increments);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

// CPD alone: data memory reads 0 and takes no writes; program memory is open.
TEST(ChipProgramming, DataProtectionReadsZeroAndRefusesWrites) {
    for (TSimChip kind : {TSimChip::PIC16F877, TSimChip::PIC16F877A}) {
        TSimSettings s;
        s.Chip = kind;
        TLineDriver chip(s);
        // 0x3EFF is 0x3FFF with only bit 8, CPD, cleared; the code protection bits stay at 1.
        chip.Target().SetConfigurationWord(0x3EFF);
        chip.Target().SetEepromByte(2, 0x42);
        chip.Target().SetProgramWord(2, 0x1234);
        chip.Enter();
        chip.Increment(2);
        EXPECT_EQ(chip.Read(ReadDataData), 0x0000);
        EXPECT_EQ(chip.Read(ReadDataProgram), 0x1234);
        // Were the write accepted, the erase-and-program cycle would leave 0x55 in byte 2. The
        // chip ignores it, and the attempt is not counted as a violation.
        chip.CommandWithData(LoadDataData, 0x0055);
        chip.Command(BeginEraseProgramming);
        chip.Ms(8);
        EXPECT_EQ(chip.Target().EepromByte(2), 0x42);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

// The 87X data-memory bulk erase: Load Data for Data Memory, 0x01, 0x07,
// 0x08, 8 ms, 0x01, 0x07. It leaves program memory and the configuration
// word alone and, like the 87XA's, does not reach data under CPD.
TEST(ChipProgramming, Pic877DataMemoryBulkErase) {
    for (bool cpd : {false, true}) {
        TLineDriver chip;
        chip.Target().SetConfigurationWord(cpd ? 0x3EFF : 0x3FFF);
        chip.Target().SetEepromByte(3, 0xAA);
        chip.Target().SetProgramWord(0x100, 0x0123);
        chip.Enter();
        // The load command picks the memory: the commands after it are the same as in the
        // whole-chip sequence, which starts with Load Configuration and goes to 0x2007 instead.
        chip.CommandWithData(LoadDataData, 0x3FFF);
        chip.Command(0x01);
        chip.Command(0x07);
        chip.Command(BeginEraseProgramming);
        chip.Ms(8);
        chip.Command(0x01);
        chip.Command(0x07);
        EXPECT_EQ(chip.Target().EepromByte(3), cpd ? 0xAA : 0xFF) << cpd;
        EXPECT_EQ(chip.Target().ProgramWord(0x100), 0x0123);
        EXPECT_EQ(chip.Target().ConfigurationWord(), cpd ? 0x3EFF : 0x3FFF);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

// 87XA Bulk Erase Program (0x09) and Data (0x0B) erase only with the Begin
// Erase/Programming after them, and not while CP or CPD protects the memory.
TEST(ChipProgramming, Pic877ABulkErasesNeedBeginAndNoProtection) {
    struct Case {
        const char* name;
        std::uint8_t command;
        bool begin;
        std::uint16_t config;
        bool programErased;
        bool eepromErased;
    };
    // Of the configuration values, 0x3FFF is unprotected, 0x3EFF clears CPD (bit 8) and 0x1FFF
    // clears CP (bit 13). Each erase is tried under the protection of its own memory.
    for (const Case c : {Case{"data", BulkEraseData, true, 0x3FFF, false, true},
                         Case{"data under CPD", BulkEraseData, true, 0x3EFF, false, false},
                         Case{"data without Begin", BulkEraseData, false, 0x3FFF, false, false},
                         Case{"program", BulkEraseProgram, true, 0x3FFF, true, false},
                         Case{"program under CP", BulkEraseProgram, true, 0x1FFF, false, false}}) {
        TLineDriver chip(Settings877A());
        chip.Target().SetConfigurationWord(c.config);
        chip.Target().SetProgramWord(0, 0x0123);
        chip.Target().SetEepromByte(0, 0xAA);
        chip.Enter();
        chip.Command(c.command);
        if (c.begin)
            chip.Command(BeginEraseProgramming);
        // The wait is made even without a Begin, to show that the bulk erase command and time
        // alone erase nothing.
        chip.Ms(8);
        EXPECT_EQ(chip.Target().ProgramWord(0), c.programErased ? 0x3FFF : 0x0123) << c.name;
        EXPECT_EQ(chip.Target().EepromByte(0), c.eepromErased ? 0xFF : 0xAA) << c.name;
        // The mask leaves bits 12, 5 and 4 out of the comparison. CP and CPD stay in it, so a bulk
        // erase that dropped the protection would fail here.
        EXPECT_EQ(chip.Target().ConfigurationWord() & 0x2FCF, c.config & 0x2FCF) << c.name;
        EXPECT_EQ(chip.ViolationCount(), 0U) << c.name << chip.AllViolations();
    }
}

// The IDs as the documents write them, one location per programming-only
// cycle (on the 87XA ended by End Programming), with or without code
// protection. Programming without erase clears bits only: 0x000C & 0x0003 = 0.
TEST(ChipProgramming, IdLocationsTakeProgrammingOnlyCycles) {
    for (TSimChip kind : {TSimChip::PIC16F877, TSimChip::PIC16F877A}) {
        for (bool protectedChip : {false, true}) {
            TSimSettings s;
            s.Chip = kind;
            s.CodeProtected = protectedChip;
            TLineDriver chip(s);
            // Byte address 0x4004 is word 0x2002, the third ID, which therefore starts at 0x000C
            // instead of blank. It is the one the loop reaches with the value 0x0003.
            ASSERT_TRUE(chip.Target().LoadHex(HexLine(0x0000, 0, {0x23, 0x01}) +
                                              HexLine(0x4004, 0, {0x0C, 0x00}) + HexEnd));
            if (protectedChip)
                chip.Target().SetConfigurationWord(0x0000);
            // Noted before any command is sent, because the protected and unprotected runs start
            // from different words and each must end with its own.
            const std::uint16_t config = chip.Target().ConfigurationWord();
            chip.Enter();
            chip.CommandWithData(LoadConfiguration, 0x3FFF);
            for (std::uint16_t value : {0x0001, 0x0002, 0x0003, 0x0004}) {
                chip.CommandWithData(LoadDataProgram, value);
                chip.Command(BeginProgrammingOnly);
                if (kind == TSimChip::PIC16F877A) {
                    chip.Ms(1);
                    chip.Command(EndProgramming);
                    chip.Us(100);
                } else {
                    chip.Ms(4);
                }
                // IDs read back over the lines even when the chip is protected; a protected
                // program word would read 0 here.
                EXPECT_EQ(chip.Read(), value == 0x0003 ? 0x0000 : value);
                chip.Increment();
            }
            EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2000), 0x0001);
            EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2001), 0x0002);
            EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2002), 0x0000);
            EXPECT_EQ(chip.Target().ConfigSpaceWord(0x2003), 0x0004);
            // The first ID and program word 0 differ only in the upper part of the address, so
            // this catches an ID write that went to program memory.
            EXPECT_EQ(chip.Target().ProgramWord(0), 0x0123);
            EXPECT_EQ(chip.Target().ConfigurationWord(), config);
            EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
        }
    }
}

TEST(ChipProgramming, DeviceIdAndReservedWords) {
    struct Case {
        TSimChip kind;
        std::uint8_t revision;
        std::uint16_t id;
    };
    // The revision sits in the low bits of the ID: 0x09A0 with revision 7 gives 0x09A7, and 0x0E20
    // with revision 3 gives 0x0E23.
    for (const Case c :
         {Case{TSimChip::PIC16F877, 0x07, 0x09A7}, Case{TSimChip::PIC16F877A, 0x03, 0x0E23}}) {
        TSimSettings s;
        s.Chip = c.kind;
        s.Revision = c.revision;
        TLineDriver chip(s);
        chip.Enter();
        chip.CommandWithData(LoadConfiguration, 0x3FFF);
        // Load Configuration set the counter to 0x2000, so four steps reach 0x2004 and two more
        // reach the device ID at 0x2006.
        chip.Increment(4);
        EXPECT_EQ(chip.Read(), 0x3FFF); // reserved 0x2004
        chip.Increment(2);
        EXPECT_EQ(chip.Read(), c.id);
        // The device ID takes no writes.
        chip.CommandWithData(LoadDataProgram, 0x0000);
        // Uses the erasing cycle with a zero loaded, so any write that got through would change
        // the ID.
        chip.Command(BeginEraseProgramming);
        chip.Ms(8);
        EXPECT_EQ(chip.Read(), c.id);
        EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
    }
}

TEST(ChipProgramming, AddressCounterWrapsAndReentryResetsIt) {
    TLineDriver chip;
    chip.Enter();
    // Program memory ends at 0x1FFF, so 0x2000 steps go round once and come back to 0.
    chip.Increment(0x2000);
    EXPECT_EQ(chip.Target().AddressCounter(), 0x0000);
    chip.CommandWithData(LoadConfiguration, 0x3FFF);
    chip.Increment(0x1FFF);
    EXPECT_EQ(chip.Target().AddressCounter(), 0x3FFF);
    // In configuration space the counter wraps from 0x3FFF to 0x2000, not to 0: incrementing never
    // crosses between the two halves. Leaving and entering programming mode brings it back to
    // program memory.
    chip.Increment();
    EXPECT_EQ(chip.Target().AddressCounter(), 0x2000);
    chip.Leave();
    chip.Enter();
    EXPECT_EQ(chip.Target().AddressCounter(), 0x0000);
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, ReadFrameDrivesStatusBit6OnlyFromClock2To16) {
    TLineDriver chip;
    // An all-zero word makes the chip pull the line low in each of its data slots, so a low level
    // shows that the chip is driving and a high one that it is not.
    chip.Target().SetProgramWord(0, 0x0000);
    chip.Enter();
    chip.Command(0x04);
    // The host lets go of the line, which then reads 1 wherever the chip does not pull it down.
    chip.DataLine(1);
    // Start slot: not driven, the line shows the host's released level.
    chip.Data(TLineDriver::Power | TLineDriver::Vpp | TLineDriver::Clock);
    EXPECT_TRUE(chip.Status6());
    chip.Ns(100);
    chip.Data(TLineDriver::Power | TLineDriver::Vpp);
    chip.Ns(100);
    // Clock 1 was the start slot. Clocks 2 to 15 carry the 14 data bits, all zero here, and at
    // clock 16, the stop slot, the chip has released the line and it reads 1 again.
    for (int clock = 2; clock <= 16; ++clock) {
        chip.Data(TLineDriver::Power | TLineDriver::Vpp | TLineDriver::Clock);
        chip.Ns(80); // the chip's output is valid 80 ns after the rising edge
        EXPECT_EQ(chip.Status6(), clock == 16) << "clock " << clock;
        chip.Ns(20);
        chip.Data(TLineDriver::Power | TLineDriver::Vpp);
        chip.Ns(100);
    }
    EXPECT_TRUE(chip.Status6());
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, OtherStatusBitsVaryAndOtherPortsFloat) {
    TLineDriver chip;
    std::uint8_t orAll = 0;
    std::uint8_t andAll = 0xFF;
    for (int i = 0; i < 64; ++i) {
        const std::uint8_t s = chip.Target().In(TLineDriver::Base + 1);
        orAll |= s;
        andAll &= s;
    }
    // The OR has a bit set if it was 1 in at least one read, the AND has it clear if it was 0 in
    // at least one. Together they show that the seven bits other than bit 6 took both values
    // within the 64 reads, so code that forgets to mask them would be caught.
    EXPECT_EQ(orAll & 0xBF, 0xBF);
    EXPECT_EQ(andAll & 0xBF, 0x00);
    EXPECT_EQ(andAll & 0x40, 0x40); // released line at 1
    EXPECT_EQ(chip.Target().In(0x279), 0xFF);
    // A write to another port does not reach the chip.
    chip.DataLine(0);
    // Power first and then Vpp is the sequence that would enter programming mode on the chip's own
    // port.
    chip.Target().Out(0x278, TLineDriver::Power);
    chip.Target().Out(0x278, TLineDriver::Power | TLineDriver::Vpp);
    EXPECT_FALSE(chip.Target().InProgrammingMode());
}

TEST(ChipProgramming, ShortFrameSwallowsTheNextCommandsFirstBit) {
    for (int clocks : {16, 15}) {
        TLineDriver chip;
        chip.Enter();
        chip.Command(LoadDataProgram);
        // The command and its data word are sent separately here so that the number of clocks can
        // be chosen: 16 is a whole frame of start, 14 data bits and stop, and 15 lacks the stop.
        chip.DataWord(0x1234, clocks);
        chip.Increment();
        // A full frame lets the Increment through; a short one takes its first
        // clock as the stop slot, and the rest of it is still being counted.
        EXPECT_EQ(chip.Target().AddressCounter(), clocks == 16 ? 1 : 0) << clocks;
    }
}

TEST(ChipProgramming, ProtectedLocationsReadZeroAndDoNotProgram) {
    TSimSettings s;
    s.CodeProtected = true;
    TLineDriver chip(s);
    chip.Target().SetProgramWord(0, 0x1234);
    // Left blank so that a write that got through would show as 0x0055.
    chip.Target().SetProgramWord(1, 0x3FFF);
    chip.Target().SetEepromByte(0, 0x42);
    chip.Enter();
    EXPECT_EQ(chip.Read(), 0x0000);
    EXPECT_EQ(chip.Read(ReadDataData), 0x0000);
    chip.Increment();
    chip.CommandWithData(LoadDataProgram, 0x0055);
    chip.Command(BeginProgrammingOnly);
    chip.Ms(4);
    EXPECT_EQ(chip.Target().ProgramWord(1), 0x3FFF);
    // IDs and the configuration word still read.
    chip.CommandWithData(LoadConfiguration, 0x0AAA);
    // Still on 0x2000, the first ID location, which takes the word just sent with Load
    // Configuration although the chip is protected.
    chip.Command(BeginProgrammingOnly);
    chip.Ms(4);
    EXPECT_EQ(chip.Read(), 0x0AAA);
    chip.Increment(7);
    EXPECT_EQ(chip.Read(), chip.Target().ConfigurationWord());
    EXPECT_EQ(chip.ViolationCount(), 0U) << chip.AllViolations();
}

TEST(ChipProgramming, Pic877ProtectionRanges) {
    // Worked from the bits: 0x2FEF has 10 in both pairs, so 0x1EFF is the last open word. 0x1F5F
    // has 01 in both, which opens up to 0x0FFF. 0x2F7F has 10 above and 11 below; 11 protects
    // nothing, so the 10 decides.
    struct Case {
        std::uint16_t config;
        std::uint16_t lastOpen; // highest readable address
    };
    // CP1:CP0 in bits 13:12 and 5:4: 10 protects 0x1F00 up, 01 0x1000 up, 00 all.
    // Where the two pairs disagree, the wider protection holds.
    for (const Case c : {Case{0x2FEF, 0x1EFF}, Case{0x1F5F, 0x0FFF}, Case{0x2F7F, 0x1EFF}}) {
        TLineDriver chip;
        // Every word gets the same nonzero value, so a 0 read later can come only from protection.
        for (std::uint16_t a = 0; a < 0x2000; ++a)
            chip.Target().SetProgramWord(a, 0x0777);
        chip.Target().SetConfigurationWord(c.config);
        chip.Enter();
        // Reads the last open word, then steps once to the first protected one, so a limit off by
        // one in either direction fails.
        chip.Increment(c.lastOpen);
        EXPECT_EQ(chip.Read(), 0x0777);
        chip.Increment();
        EXPECT_EQ(chip.Read(), 0x0000);
    }
}

} // namespace
} // namespace tolvik::test

namespace tolvik::test {
namespace {

// Where the documents are unsure, the reading is a setting: latches that
// came up at 0 would clear the rest of the block on the first write.
TEST(ChipSettings, Pic877ALatchesAtEntry) {
    for (std::uint16_t latches : {0x3FFF, 0x0000}) {
        TSimSettings s = Settings877A();
        // Sets what all eight latches hold on entering programming mode, before anything is
        // loaded.
        s.LatchesAtEntry = latches;
        TLineDriver chip(s);
        chip.Enter();
        chip.CommandWithData(0x02, 0x1234);
        chip.Command(0x18);
        chip.Ms(1);
        chip.Command(0x17);
        EXPECT_EQ(chip.Target().ProgramWord(0), 0x1234);
        // Word 7 was never loaded, but it shares the block with word 0. The cycle clears bits
        // only, so the blank cell ends as 0x3FFF & latches: unchanged in the first case, 0x0000 in
        // the second.
        EXPECT_EQ(chip.Target().ProgramWord(7), latches);
    }
}

} // namespace
} // namespace tolvik::test
