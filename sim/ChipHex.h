#pragma once

#include "sim/ChipMemory.h"

#include <string>

namespace tolvik {

// The chip's content as Intel HEX in the layout gpasm writes for these parts
// (an extended-address record first, records of up to 16 bytes that never
// cross a 16-byte line, the end record last): program memory at byte address
// 2 * word, IDs at 0x4000, the configuration word at 0x400E (a second one
// at 0x4010, a calibration word at 0x4012), data EEPROM at 0x4200 with one
// byte per word. Blank words are left out.
std::string DumpChipHex(const TChipMemory& memory);

// Reads such text. On success the chip holds exactly the text's content
// (what it leaves out is blank); on malformed text it is left as it was and
// the error names the line.
bool LoadChipHex(TChipMemory& memory, const std::string& text, std::string* error);

} // namespace tolvik
