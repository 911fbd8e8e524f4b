#pragma once

#include "hex/IntelHex.h"
#include "icsp/DeviceFacts.h"
#include "icsp/Parts.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tolvik {

// A chip's cells by region, each present or absent: what a HEX file holds
// for the chip, or what was read from one. HEX files place them as gpasm
// does: program memory at byte 2 x word, configuration space (IDs, device
// ID, configuration word) at bytes 0x4000-0x401F, data EEPROM one byte per
// word from byte 0x4200.
struct TChipImage {
    // Program memory and configuration space by word address.
    std::map<std::uint16_t, std::uint16_t> Words;
    // Data EEPROM by byte address, from 0.
    std::map<int, std::uint8_t> Eeprom;
    // The byte address of the first word of a file that is no cell of the
    // chip; such words are in neither map.
    std::optional<std::uint32_t> FirstOutside;
};

// What a file gives that a chip image can take only by guessing.
struct THexDoubts {
    std::optional<THexPlace> Conflict;     // a byte given two values; the later one kept
    std::optional<THexPlace> SplitWord;    // a record from an odd address into a word the file
                                           // does not complete: its low byte is guessed
    std::optional<THexPlace> SplitWordEnd; // a record that ends on a word's low byte, its
                                           // high byte given nowhere: guessed too
    std::optional<THexPlace> WideWord;     // a program or configuration-space word above 14 bits
    std::optional<THexPlace> WideEeprom;   // a data EEPROM word whose high byte is not 0: the
                                           // chip keeps the low byte only
};

struct TChipImageText {
    TIntelHexError Error = TIntelHexError::None;
    std::string Detail;     // for an error: "line N: what is wrong"
    bool EndRecord = false; // the text ended with an end-of-file record
    TChipImage Image;       // empty after an error
    THexDoubts Doubts;      // the first of each, by byte address
};

// Reads Intel HEX text into an image through the shared codec, program
// memory and data EEPROM as far as reach goes (a word beyond it is
// FirstOutside). A word with only one of its bytes in the text takes
// halfWordFill's byte for the other.
TChipImageText ParseChipImage(const std::string& text, std::uint16_t halfWordFill,
                              TMemoryReach reach);

// Cells read from a chip, by word address with data EEPROM byte n at
// EepromWordBase + n, as an image of those that are not erased.
TChipImage ImageOfReadCells(const std::map<std::uint16_t, std::uint16_t>& cells);

// The image as Intel HEX (see FormatIntelHex for the layout). An EEPROM
// byte goes out as the low byte of its word, the high byte 0.
std::string FormatChipImage(const TChipImage& image, bool extendedAddressFirst);

} // namespace tolvik
