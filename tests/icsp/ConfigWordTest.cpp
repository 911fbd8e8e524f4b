#include "icsp/ConfigWord.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tolvik {
namespace {

std::string MeaningOf(const char* part, std::uint16_t word, const std::string& name,
                      std::size_t nth = 0) {
    for (const TConfigFieldValue& field : DecodeConfigWord(PartNamed(part), word))
        if (field.Name == name && nth-- == 0)
            return field.Value + " " + field.Meaning;
    return "(no field " + name + ")";
}

struct TFieldCase {
    const char* Part;
    std::uint16_t Word;
    const char* Field;
    std::size_t Nth; // the 87X's second CP1:CP0 pair is the 1st
    const char* Expected;
};

TEST(ConfigWord, FieldsReadTheirBitsWithThePartsRanges) {
    const TFieldCase cases[] = {
        {"PIC16F877", 0x3FFF, "FOSC1:FOSC0", 0, "11 RC oscillator"},
        {"PIC16F877", 0x3FFA, "FOSC1:FOSC0", 0, "10 HS oscillator"},
        {"PIC16F877", 0x3FFB, "WDTE", 0, "0 watchdog off"},
        {"PIC16F877", 0x3FF7, "PWRTE", 0, "0 power-up timer on"},
        {"PIC16F877", 0x3F7F, "LVP", 0, "0 low-voltage programming off"},
        {"PIC16F877", 0x3EFF, "CPD", 0, "0 data EEPROM protected"},
        {"PIC16F877", 0x37FF, "DEBUG", 0, "0 in-circuit debugger on"},
        {"PIC16F877", 0x3FFF, "CP1:CP0", 0, "11 code protection off"},
        {"PIC16F877", 0x2FEF, "CP1:CP0", 0, "10 0x1F00-0x1FFF protected"},
        {"PIC16F877", 0x2FEF, "CP1:CP0", 1, "10 0x1F00-0x1FFF protected"},
        {"PIC16F877", 0x1FDF, "CP1:CP0", 0, "01 0x1000-0x1FFF protected"},
        // A 4K part's ranges are its own, not an 8K part's.
        {"PIC16F873", 0x1FDF, "CP1:CP0", 0, "01 0x0800-0x0FFF protected"},
        {"PIC16F873", 0x2FEF, "CP1:CP0", 0, "10 0x0F00-0x0FFF protected"},
        // A 2K part protects all for every setting but off.
        {"PIC16F870", 0x2FEF, "CP1:CP0", 0, "10 all program memory protected"},
        {"PIC16F877", 0x0FCF, "CP1:CP0", 0, "00 all program memory protected"},
        {"PIC16F877A", 0x1FFF, "CP", 0, "0 all program memory protected"},
        {"PIC16F877A", 0x3FFF, "CP", 0, "1 code protection off"},
        {"PIC16F877A", 0x3FFF, "WRT1:WRT0", 0, "11 write protection off"},
        {"PIC16F877A", 0x3DFF, "WRT1:WRT0", 0, "10 0x0000-0x00FF write-protected"},
        {"PIC16F877A", 0x3BFF, "WRT1:WRT0", 0, "01 0x0000-0x07FF write-protected"},
        {"PIC16F877A", 0x39FF, "WRT1:WRT0", 0, "00 0x0000-0x0FFF write-protected"},
        {"PIC16F873A", 0x39FF, "WRT1:WRT0", 0, "00 0x0000-0x07FF write-protected"},
        {"PIC16F873A", 0x3BFF, "WRT1:WRT0", 0, "01 0x0000-0x03FF write-protected"},
        {"PIC16F877A", 0x3FBF, "BOREN", 0, "0 brown-out reset off"},
        {"PIC16F877A", 0x3FFB, "WDTEN", 0, "0 watchdog off"},
        // FOSC2 at bit 4 over FOSC1:FOSC0.
        {"PIC16F88", 0x3FFC, "FOSC2:FOSC0", 0, "100 INTRC: internal oscillator, RA6 as I/O"},
        {"PIC16F628A", 0x3FFF, "FOSC2:FOSC0", 0, "111 ER: external resistor, CLKOUT on RA6"},
        {"PIC16F887", 0x3FFC, "FOSC2:FOSC0", 0,
         "100 INTOSCIO: internal oscillator, RA6 and RA7 as I/O"},
        {"PIC16F887", 0x3FBF, "CP", 0, "0 all program memory protected"},
        {"PIC16F84A", 0x000F, "CP", 0, "0000000000 all program memory protected"},
        {"PIC16F84A", 0x3FFF, "CP", 0, "1111111111 code protection off"},
    };
    for (const TFieldCase& c : cases)
        EXPECT_EQ(MeaningOf(c.Part, c.Word, c.Field, c.Nth), c.Expected)
            << c.Part << " 0x" << std::hex << c.Word << " " << c.Field;
}

TEST(ConfigWord, FieldsCoverExactlyTheImplementedBits) {
    for (const TPart& part : Parts()) {
        unsigned covered = 0;
        for (const TConfigField& field : part.Family->ConfigFields) {
            unsigned mask = ((1U << (field.High - field.Low + 1)) - 1) << field.Low;
            if (field.ApartBit >= 0)
                mask |= 1U << field.ApartBit;
            EXPECT_EQ(covered & mask, 0U) << part.Name << " " << field.Name << " overlaps";
            covered |= mask;
        }
        EXPECT_EQ(covered, part.ConfigImplemented) << part.Name;
    }
}

TEST(ConfigWord, TextListsEveryFieldAligned) {
    const std::string text = ConfigWordText(PartNamed("PIC16F877A"), 0x3F72);
    EXPECT_NE(text.find("  FOSC1:FOSC0 (1:0) = 10  HS oscillator\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  CP (13)           = 1   code protection off\n"), std::string::npos)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 9);
    // A value of three bits keeps all three, and the column moves for it.
    const std::string wide = ConfigWordText(PartNamed("PIC16F887"), 0x3FFC);
    EXPECT_NE(wide.find("  FOSC2:FOSC0 (2:0)   = 100  INTOSCIO"), std::string::npos) << wide;
    EXPECT_NE(wide.find("  CP (6)              = 1    code protection off"), std::string::npos)
        << wide;
}

} // namespace
} // namespace tolvik
