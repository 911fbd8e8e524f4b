#pragma once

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
std::vector<TConfigFieldValue> DecodeConfigWord(const TPart& part, std::uint16_t word);

// The decoded word as the command line prints it, one field a line:
// "  FOSC1:FOSC0 (1:0) = 10  HS oscillator".
std::string ConfigWordText(const TPart& part, std::uint16_t word);

} // namespace tolvik
