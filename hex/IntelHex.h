#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// Intel HEX as a file format, for the tools around the programmer (the
// simulated chip's load and dump, the command line's read and verify). The
// programming run reads its text with its own record reader instead, by the
// rules of the record programmer.

// The bytes of a file by absolute byte address, extended linear (04) and
// segment (02) addresses applied.
using THexBytes = std::map<std::uint32_t, std::uint8_t>;

enum class TIntelHexError { None, NotIntelHex, ChecksumError };

// A byte of a file and the line of the record that gave it.
struct THexPlace {
    int Line;
    std::uint32_t Address;
};

// Where a data record's bytes went: Count bytes from Upper + Offset, the
// offset wrapping within 64 KiB, given on Line.
struct THexRecordPlace {
    std::uint32_t Upper;
    std::uint32_t Offset;
    std::uint32_t Count;
    int Line;
};

struct TIntelHexText {
    TIntelHexError Error = TIntelHexError::None;
    std::string Detail;     // for an error: "line N: what is wrong"
    THexBytes Bytes;        // empty after an error
    bool EndRecord = false; // the text ended with an end-of-file record
    // The data records in file order, to name the line of a byte.
    std::vector<THexRecordPlace> Records;
    // The first byte a later record gave another value (the later one is kept).
    std::optional<THexPlace> Conflict;
};

// The line of the last record that gave a byte; 0 when none did.
int LineOfByte(const TIntelHexText& file, std::uint32_t address);

// Reads records up to the end record, or to a character 26, which ends a
// text file. Lines end with LF, CR LF or CR alone. Blank lines and trailing
// blanks pass; a malformed record, an unknown record type or a wrong checksum
// is an error that names its line (a checksum error gives the checksum in
// the file and the one its bytes call for).
TIntelHexText ParseIntelHex(std::string_view text);

// 16-bit words by word address (byte address / 2, low byte first). A word
// with only one byte in the file takes the other from fill.
std::map<std::uint32_t, std::uint16_t> HexWords(const THexBytes& bytes, std::uint16_t fill);

// Data records of up to 16 bytes that never cross a 16-byte line, an
// extended linear address record wherever the upper 16 bits change (and
// before the first record when extendedAddressFirst), the end record last.
std::string FormatIntelHex(const THexBytes& bytes, bool extendedAddressFirst);

} // namespace tolvik
