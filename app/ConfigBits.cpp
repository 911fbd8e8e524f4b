/*
 * Splits a configuration word into named fields with their meanings, driven by one table for each
 * family. DecodeConfigWord picks the table and Decode walks it from top to bottom, so the order of
 * the entries is the order of the lines shown. A field is changed or added in its table, without
 * touching the decoding.
 */
#include "app/ConfigBits.h"

#include <array>
#include <string_view>

namespace tolvik {
namespace {

// A field's meaning by its value (index = the field's bits).
struct TConfigField {
    // High and Low are both inclusive. Meanings has room for a field of two bits at most; one-bit
    // fields fill the first two entries and leave the others null.
    const char* Name;
    int High;
    int Low;
    std::array<const char*, 4> Meanings;
};

// Indexed by the two oscillator bits and shared by both tables.
constexpr const char* Fosc[4] = {"LP oscillator", "XT oscillator", "HS oscillator",
                                 "RC oscillator"};

// The data sheets' fields. The 87X repeats its code protection in bits 5:4.
constexpr std::array Family87XFields{
    TConfigField{"CP1:CP0",
                 13,
                 12,
                 {"all program memory protected", "0x1000-0x1FFF protected",
                  "0x1F00-0x1FFF protected", "code protection off"}},
    TConfigField{"DEBUG", 11, 11, {"in-circuit debugger on", "in-circuit debugger off"}},
    TConfigField{
        "WRT", 9, 9, {"program memory not writable by EECON", "program memory writable by EECON"}},
    TConfigField{"CPD", 8, 8, {"data EEPROM protected", "data EEPROM protection off"}},
    TConfigField{"LVP", 7, 7, {"low-voltage programming off", "low-voltage programming on"}},
    TConfigField{"BODEN", 6, 6, {"brown-out reset off", "brown-out reset on"}},
    TConfigField{"CP1:CP0",
                 5,
                 4,
                 {"all program memory protected", "0x1000-0x1FFF protected",
                  "0x1F00-0x1FFF protected", "code protection off"}},
    TConfigField{"PWRTE", 3, 3, {"power-up timer on", "power-up timer off"}},
    TConfigField{"WDTE", 2, 2, {"watchdog off", "watchdog on"}},
    TConfigField{"FOSC1:FOSC0", 1, 0, {Fosc[0], Fosc[1], Fosc[2], Fosc[3]}},
};

// Here code protection is one bit and write protection two, so the same word can decode
// differently than with the table above.
constexpr std::array Family87XAFields{
    TConfigField{"CP", 13, 13, {"all program memory protected", "code protection off"}},
    TConfigField{"DEBUG", 11, 11, {"in-circuit debugger on", "in-circuit debugger off"}},
    TConfigField{"WRT1:WRT0",
                 10,
                 9,
                 {"0x0000-0x0FFF write-protected", "0x0000-0x07FF write-protected",
                  "0x0000-0x00FF write-protected", "write protection off"}},
    TConfigField{"CPD", 8, 8, {"data EEPROM protected", "data EEPROM protection off"}},
    TConfigField{"LVP", 7, 7, {"low-voltage programming off", "low-voltage programming on"}},
    TConfigField{"BOREN", 6, 6, {"brown-out reset off", "brown-out reset on"}},
    TConfigField{"PWRTEN", 3, 3, {"power-up timer on", "power-up timer off"}},
    TConfigField{"WDTEN", 2, 2, {"watchdog off", "watchdog on"}},
    TConfigField{"FOSC1:FOSC0", 1, 0, {Fosc[0], Fosc[1], Fosc[2], Fosc[3]}},
};

// A template because the tables differ in length, ten entries against nine.
template <std::size_t N>
std::vector<TConfigFieldValue> Decode(const std::array<TConfigField, N>& fields,
                                      std::uint16_t word) {
    std::vector<TConfigFieldValue> decoded;
    for (const TConfigField& field : fields) {
        const int width = field.High - field.Low + 1;
        // For 0x3F72, field 1:0 gives 0x3F72 & 3 = 2, the HS oscillator, and field 13:12 gives
        // (0x3F72 >> 12) & 3 = 3, code protection off.
        const unsigned value = (word >> field.Low) & ((1U << width) - 1);
        std::string bits = std::to_string(field.High);
        if (width > 1)
            bits += ":" + std::to_string(field.Low);
        std::string binary;
        // Runs from the high bit down and keeps leading zeros, so 1 in a two-bit field reads "01".
        for (int b = width - 1; b >= 0; --b)
            binary += ((value >> b) & 1U) != 0 ? '1' : '0';
        // The mask keeps value below 2 for one bit and below 4 for two, so at() neither throws nor
        // reaches a null entry.
        decoded.push_back({field.Name, bits, binary, field.Meanings.at(value)});
    }
    return decoded;
}

} // namespace

// Comparing through string_view compares the characters, not the pointers. Every family name other
// than this exact one gets the 87X table.
std::vector<TConfigFieldValue> DecodeConfigWord(const TPart& part, std::uint16_t word) {
    // The layout is the family's: the data sheets give one per family.
    return std::string_view(part.Family->Name) == "PIC16F87XA" ? Decode(Family87XAFields, word)
                                                               : Decode(Family87XFields, word);
}

} // namespace tolvik
