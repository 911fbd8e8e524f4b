#pragma once

#include "hex/ChipImage.h"

#include <string>

namespace tolvik {

enum class THexReadError { None, FileError, NotIntelHex, ChecksumError };

struct THexReadResult {
    THexReadError Error = THexReadError::None;
    std::string Detail; // the system's text for a file error, the line number otherwise
    bool EndRecord = false;
    TChipImage Image;
};

// Reads an Intel HEX file into a chip image: data records (type 00) with
// extended linear and segment addresses (04, 02) applied, stopping at the
// end record. Each record's checksum is tested. A word with only one of its
// bytes in the file takes 0xFF for the missing one, as an erased cell reads.
// Cells are taken as far as any part reaches; "-" reads standard input.
THexReadResult ReadHexFile(const std::string& path);

} // namespace tolvik
