#include "icsp/ConfigWord.h"
#include "icsp/Parts.h"

#include <gtest/gtest.h>

namespace tolvik::test {
namespace {

TEST(Parts, DeviceIdNamesPartAndRevision) {
    struct TCase {
        std::uint16_t DeviceId;
        const char* Part; // null: no part of ours
        int Revision;
    };
    for (const TCase c :
         {TCase{0x09A0, "PIC16F877", 0}, TCase{0x09B7, "PIC16F877", 0x17},
          TCase{0x0E20, "PIC16F877A", 0}, TCase{0x0E28, "PIC16F877A", 8},
          // 0x0E30 would be revision 0x10 of the 877A under a five-bit mask.
          TCase{0x0E30, nullptr, 0}, TCase{0x3FFF, nullptr, 0}, TCase{0x0000, nullptr, 0},
          TCase{0x2003, "PIC16F882", 3}, TCase{0x2025, "PIC16F883", 5},
          TCase{0x2041, "PIC16F884", 1}, TCase{0x2068, "PIC16F886", 8},
          TCase{0x209F, "PIC16F887", 0x1F}, TCase{0x0724, "PIC16F87", 4},
          TCase{0x0768, "PIC16F88", 8}, TCase{0x1046, "PIC16F627A", 6},
          TCase{0x1062, "PIC16F628A", 2}, TCase{0x1101, "PIC16F648A", 1},
          TCase{0x0563, "PIC16F84A", 3},
          // The 16F83 and 16F84 have no device ID; 0x10A0 is no part of ours.
          TCase{0x10A0, nullptr, 0}}) {
        SCOPED_TRACE(c.DeviceId);
        const auto identity = IdentifyDevice(c.DeviceId);
        ASSERT_EQ(identity.has_value(), c.Part != nullptr);
        if (identity) {
            EXPECT_STREQ(identity->Part->Name, c.Part);
            EXPECT_EQ(identity->Revision, c.Revision);
        }
    }
}

TEST(Parts, CodeProtectionCoversThePartsRanges) {
    const TPart& p877 = PartNamed("PIC16F877");
    const TPart& p877a = PartNamed("PIC16F877A");
    const TPart& p887 = PartNamed("PIC16F887");
    const TPart& p84a = PartNamed("PIC16F84A");
    const TPart& p628a = PartNamed("PIC16F628A");
    struct TCase {
        const TPart* Part;
        std::uint16_t Config;
        std::uint16_t FirstProtected;
        bool Data;
    };
    for (const TCase c :
         {TCase{&p877, 0x3FFF, 0x2000, false}, TCase{&p877, 0x2FEF, 0x1F00, false},
          TCase{&p877, 0x1FDF, 0x1000, false}, TCase{&p877, 0x0FCF, 0x0000, false},
          TCase{&p877, 0x3EFF, 0x2000, true}, TCase{&p877a, 0x3FFF, 0x2000, false},
          // Bits 12, 5 and 4 are no CP bits on the 877A.
          TCase{&p877a, 0x2FCF, 0x2000, false}, TCase{&p877a, 0x1FFF, 0x0000, false},
          TCase{&p877a, 0x3EFF, 0x2000, true},
          // 88x: CP bit 6, CPD bit 7.
          TCase{&p887, 0x3FBF, 0x0000, false}, TCase{&p887, 0x3F7F, 0x2000, true},
          TCase{&p887, 0x2FFF, 0x2000, false},
          // 84A: CP is bits 13:4, any of them at 0 protects; there is no CPD.
          TCase{&p84a, 0x000F, 0x0000, false}, TCase{&p84a, 0x3FEF, 0x0000, false},
          TCase{&p84a, 0x3FFF, 0x0400, false}, TCase{&p84a, 0x3EFF, 0x0000, false},
          TCase{&p628a, 0x1FFF, 0x0000, false}, TCase{&p628a, 0x3EFF, 0x0800, true}}) {
        SCOPED_TRACE(std::string(c.Part->Name) + " " + std::to_string(c.Config));
        EXPECT_EQ(c.Part->FirstProtectedWord(c.Config), c.FirstProtected);
        EXPECT_EQ(c.Part->ProtectsCode(c.Config), c.FirstProtected < c.Part->ProgramWords);
        EXPECT_EQ(c.Part->ProtectsData(c.Config), c.Data);
    }
}

TEST(Parts, FamiliesDifferInAlgorithmsAndWaits) {
    const TPart& p877 = PartNamed("PIC16F877");
    const TPart& p877a = PartNamed("PIC16F877A");
    EXPECT_TRUE(p877.CanKeepEeprom());
    EXPECT_FALSE(p877a.CanKeepEeprom());
    EXPECT_FALSE(PartNamed("PIC16F84A").CanKeepEeprom());
    EXPECT_FALSE(p877.WritesBlocks());
    EXPECT_TRUE(p877a.WritesBlocks());
    // The window's waits of the two first families are the ones it always had.
    EXPECT_EQ(p877.Family->Waits(SpecTimingProfile.Cycles).ProgramWord, 5000U);
    EXPECT_EQ(p877a.Family->Waits(SpecTimingProfile.Cycles).ProgramWord, 2000U);
    EXPECT_EQ(p877a.Family->Waits(FastTimingProfile().Cycles).ProgramWord, 1100U);
    EXPECT_EQ(FindPart("PIC16F878"), nullptr);
    EXPECT_EQ(Parts().size(), 22U);
    EXPECT_EQ(WidestParts().ProgramWords, 0x2000);
    EXPECT_EQ(WidestParts().EepromBytes, 256);
}

// Configuration space as each family has it: a second configuration word
// on the 88x and 87/88 only, the calibration word on the 88x only.
TEST(Parts, ConfigurationWordsAndCalibration) {
    struct TCase {
        const char* Part;
        int ConfigWords;
        std::uint16_t Config2Bits;
        bool Calibration;
        TEntryOrder Entry;
    };
    for (const TCase c : {TCase{"PIC16F877A", 1, 0, false, TEntryOrder::VddFirst},
                          TCase{"PIC16F882", 2, 0x0700, true, TEntryOrder::VppFirst},
                          TCase{"PIC16F88", 2, 0x0003, false, TEntryOrder::VddFirst},
                          TCase{"PIC16F648A", 1, 0, false, TEntryOrder::VppFirst},
                          TCase{"PIC16F84A", 1, 0, false, TEntryOrder::VddFirst}}) {
        SCOPED_TRACE(c.Part);
        const TPart& part = PartNamed(c.Part);
        EXPECT_EQ(part.ConfigWords(), c.ConfigWords);
        EXPECT_TRUE(part.IsConfigWord(0x2007));
        EXPECT_EQ(part.IsConfigWord(0x2008), c.ConfigWords == 2);
        EXPECT_FALSE(part.IsConfigWord(0x2009));
        if (c.ConfigWords == 2) {
            EXPECT_EQ(part.ConfigBits(0x2008), c.Config2Bits);
        }
        EXPECT_EQ(part.IsCalibrationWord(0x2009), c.Calibration);
        EXPECT_EQ(part.Family->Entry, c.Entry);
    }
    EXPECT_EQ(ParsePartName("88"), &PartNamed("PIC16F88"));
    EXPECT_EQ(ParsePartName("16f628a"), &PartNamed("PIC16F628A"));
}

// The second configuration word decodes by its own fields, the 88x's write
// protection in the part's own memory.
TEST(Parts, SecondConfigurationWordDecodes) {
    struct TCase {
        const char* Part;
        std::uint16_t Word;
        std::vector<std::string> Meanings;
    };
    for (const TCase& c :
         {TCase{"PIC16F887", 0x3BFF, {"0x0000-0x07FF write-protected", "brown-out reset at 4.0 V"}},
          TCase{"PIC16F882", 0x38FF, {"0x0000-0x03FF write-protected", "brown-out reset at 2.1 V"}},
          TCase{"PIC16F88", 0x3FFD,
                {"internal/external switchover off", "fail-safe clock monitor on"}}}) {
        SCOPED_TRACE(c.Part);
        std::vector<std::string> meanings;
        for (const TConfigFieldValue& field : DecodeConfigWord(PartNamed(c.Part), c.Word, 0x2008))
            meanings.push_back(field.Meaning);
        EXPECT_EQ(meanings, c.Meanings);
    }
    EXPECT_TRUE(DecodeConfigWord(PartNamed("PIC16F877A"), 0x3FFF, 0x2008).empty());
}

} // namespace
} // namespace tolvik::test
