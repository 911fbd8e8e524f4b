#pragma once

#include "icsp/ChipReader.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace tolvik {

enum class THexReadError { None, FileError, NotIntelHex, ChecksumError };

struct THexReadResult {
    THexReadError Error = THexReadError::None;
    std::string Detail; // the system's text for a file error, the line number otherwise
    TWordImage Words;
};

// Reads an Intel HEX file into words: data records (type 00) with extended
// linear and segment addresses (04, 02) applied, stopping at the end record.
// Each record's checksum is tested. A word with only one of its bytes in the
// file takes 0xFF for the missing one, as an erased cell reads.
THexReadResult ReadHexWords(const std::string& path);
THexReadResult ParseHexWords(const std::string& text);

// Intel HEX text of the words (INHX8M as gpasm writes it: 16-byte records
// aligned on 16 bytes, no extended-address records, an end record).
std::string FormatHexWords(const TWordImage& words);

} // namespace tolvik
