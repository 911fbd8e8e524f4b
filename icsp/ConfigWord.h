#pragma once

#include "icsp/DeviceFacts.h"
#include "icsp/Parts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik {

// One named field of a configuration word with its value.
struct TConfigFieldValue {
    std::string Name;    // "FOSC1:FOSC0"
    std::string Bits;    // "1:0"
    std::string Value;   // the field's bits, "10"
    std::string Meaning; // "HS oscillator"
};

// The configuration word split into the fields the part's family
// implements, from bit 13 down; unimplemented bits are left out. Protected
// ranges are the part's own (a 4K part's halves are not an 8K part's).
// address: 0x2007, or 0x2008 for the second word of a part that has one.
std::vector<TConfigFieldValue> DecodeConfigWord(const TPart& part, std::uint16_t word,
                                                std::uint16_t address = ConfigWordAddress);

// The decoded word as the command line prints it, one field a line:
// "  FOSC1:FOSC0 (1:0) = 10  HS oscillator".
std::string ConfigWordText(const TPart& part, std::uint16_t word,
                           std::uint16_t address = ConfigWordAddress);

} // namespace tolvik
