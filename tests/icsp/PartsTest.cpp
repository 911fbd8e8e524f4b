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
          TCase{0x0E30, nullptr, 0}, TCase{0x3FFF, nullptr, 0}, TCase{0x0000, nullptr, 0}}) {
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
          TCase{&p877a, 0x3EFF, 0x2000, true}}) {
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
    EXPECT_FALSE(p877.WritesBlocks());
    EXPECT_TRUE(p877a.WritesBlocks());
    EXPECT_EQ(SpecTimingProfile.*p877.Family->ProgramCycleWait, 5000U);
    EXPECT_EQ(SpecTimingProfile.*p877a.Family->ProgramCycleWait, 2000U);
    EXPECT_EQ(FindPart("PIC16F878"), nullptr);
    EXPECT_EQ(WidestParts().ProgramWords, 0x2000);
    EXPECT_EQ(WidestParts().EepromBytes, 256);
}

} // namespace
} // namespace tolvik::test
