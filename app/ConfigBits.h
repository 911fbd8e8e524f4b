#pragma once

#include "icsp/Parts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik {

// One named field of a configuration word, as the chip view lists it.
struct TConfigFieldValue {
    std::string Name;    // "FOSC1:FOSC0"
    std::string Bits;    // "1:0"
    std::string Value;   // the field's bits, "10"
    std::string Meaning; // "HS oscillator"
};

// The configuration word split into the fields the part's family
// implements, from bit 13 down; unimplemented bits are left out.
std::vector<TConfigFieldValue> DecodeConfigWord(const TPart& part, std::uint16_t word);

} // namespace tolvik
