#pragma once

#include <cstdint>

namespace tolvik {

// The memory map every part shares, by word address as the chip's counter
// counts and as HEX files place words (a word at word address A occupies
// bytes 2A and 2A+1). The sizes of program memory and data EEPROM are the
// part's (icsp/Parts.h).
constexpr std::uint16_t ConfigSpaceStart = 0x2000;
constexpr std::uint16_t ConfigSpaceWords = 16; // 0x2000..0x200F exist in the chip
constexpr std::uint16_t IdWords = 4;           // 0x2000..0x2003
constexpr std::uint16_t DeviceIdAddress = 0x2006;
constexpr std::uint16_t ConfigWordAddress = 0x2007;
constexpr std::uint16_t Config2Address = 0x2008; // the second configuration word, where a part has one
// Load Configuration puts the counter at 0x2000; seven increments reach the
// configuration word.
constexpr int StepsToConfigWord = ConfigWordAddress - ConfigSpaceStart;
constexpr std::uint16_t BlankWord = 0x3FFF; // an erased cell
constexpr std::uint16_t WordMask = 0x3FFF;  // 14-bit cells
constexpr std::uint8_t BlankEepromByte = 0xFF;

// Where gpasm-style HEX files put what is not program memory: IDs and the
// configuration word at their word addresses (bytes 0x4000-0x401F), data
// EEPROM one byte per word from word 0x2100 (byte 0x4200).
constexpr std::uint16_t EepromWordBase = 0x2100;

} // namespace tolvik
