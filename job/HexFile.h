#pragma once

#include "hex/ChipImage.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik {

enum class THexReadError { None, FileError, TooLarge, NotIntelHex, ChecksumError, Doubtful };

struct THexReadResult {
    THexReadError Error = THexReadError::None;
    std::string Detail; // the system's text for a file error, "line N: ..." otherwise
    bool EndRecord = false;
    TChipImage Image;
    std::vector<std::string> Warnings; // "line N: ...": taken, but perhaps not as meant
};

// No chip's HEX file comes near this: the largest part's cells, one byte a
// record, are a few hundred KiB. A larger input is refused before it is read
// whole, so that a device or a wrong file costs neither time nor memory.
constexpr std::size_t MaxHexFileBytes = std::size_t{4} << 20;

// Reads an Intel HEX file into a chip image: data records (type 00) with
// extended linear and segment addresses (04, 02) applied, stopping at the
// end record. Each record's checksum is tested. A file that gives a byte
// two values, or starts or ends a record in the middle of a word it does
// not complete, is refused with the line; a word above 14 bits and a data
// EEPROM word with a high byte are warned of. Cells are taken as far as any part reaches; "-" reads
// standard input.
THexReadResult ReadHexFile(const std::string& path);
// The same doubts for a text already in memory (the window's loaded file).
THexReadResult ReadHexText(const std::string& text);

// Why a file the loader refused cannot be used, and that nothing was done
// ("line 3: the record starts at odd byte address 0x0011, ...; nothing was
// written"); verify compares instead of writing. Empty for a file it took.
std::string HexRefusalText(const THexReadResult& file, bool verify);

} // namespace tolvik
