// Arbitrary bytes as a file for the Intel HEX codec that the simulated
// chip's load and the command line's read and verify use. The bytes stay in
// libFuzzer's own buffer, so AddressSanitizer stops any read past them. An
// independent reading of the lines decides whether the text is refused, on
// which line and why (for a checksum, with both checksums); an accepted text
// must come back byte for byte through the writer.

#include "fuzz/FuzzCheck.h"
#include "hex/IntelHex.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using namespace tolvik;
using tolvik::fuzz::Require;

namespace {

// The lines up to the first character 26, each without its end and its
// trailing blanks. A CR LF pair ends one line; a CR or an LF alone ends one.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    std::size_t i = 0;
    const auto take = [&](std::size_t end) {
        std::string_view line = text.substr(start, end - start);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        lines.push_back(line);
    };
    for (; i < text.size() && text[i] != 26; ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        take(i);
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < i)
        take(i);
    return lines;
}

// The byte written as two hexadecimal digits at line[i], or -1.
int PairValue(std::string_view line, std::size_t i) {
    unsigned value = 0;
    const char* const first = line.data() + i;
    const auto [end, ec] = std::from_chars(first, first + 2, value, 16);
    return ec == std::errc() && end == first + 2 ? static_cast<int>(value) : -1;
}

std::string Hex2(unsigned value) {
    const char* const digits = "0123456789ABCDEF";
    return {'0', 'x', digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// What is wrong with one line read as a record, in the codec's words; empty
// for a good record or a blank line, whose bytes (count first, checksum
// last) are then in `raw`.
std::string Fault(std::string_view line, std::vector<unsigned>& raw) {
    raw.clear();
    if (line.empty())
        return {};
    if (line[0] != ':')
        return "a record must start with ':'";
    if (line.size() < 11 || line.size() % 2 == 0)
        return "the record has a bad length";
    for (std::size_t i = 1; i < line.size(); i += 2) {
        const int value = PairValue(line, i);
        if (value < 0)
            return "not a hexadecimal digit";
        raw.push_back(static_cast<unsigned>(value));
    }
    if (raw.size() != raw[0] + 5U)
        return "the byte count does not match the record";
    unsigned sum = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); ++i)
        sum += raw[i];
    const unsigned computed = (0x100 - (sum & 0xFF)) & 0xFF;
    if (raw.back() != computed)
        return "checksum mismatch: " + Hex2(raw.back()) + " in the file, " + Hex2(computed) +
               " computed";
    switch (raw[3]) {
    case 0:
    case 1:
    case 3:
    case 5:
        return {};
    case 2:
    case 4:
        return raw[0] == 2 ? std::string() : "an address record carries two bytes";
    default:
        return "unknown record type";
    }
}

// The codec stops at the first bad line or after the end record, whichever
// comes first. An error names that line with what is wrong with it; else the
// bytes are the data records' with the latest address record applied, each
// record's offsets wrapping within its 64 KiB.
void CheckLines(std::string_view text, const TIntelHexText& parsed) {
    const std::vector<std::string_view> lines = Lines(text);
    THexBytes bytes;
    std::uint32_t upper = 0;
    bool end = false;
    std::vector<unsigned> raw;
    for (std::size_t n = 0; n < lines.size() && !end; ++n) {
        const std::string fault = Fault(lines[n], raw);
        if (!fault.empty()) {
            const bool checksum = fault.starts_with("checksum");
            Require(parsed.Error ==
                        (checksum ? TIntelHexError::ChecksumError : TIntelHexError::NotIntelHex),
                    "the error has the kind of the first bad line");
            Require(parsed.Detail == "line " + std::to_string(n + 1) + ": " + fault,
                    "the error names the first bad line and what is wrong with it");
            Require(parsed.Bytes.empty(), "a refused text gives no bytes");
            return;
        }
        if (raw.empty())
            continue;
        const unsigned offset = raw[1] * 256 + raw[2];
        if (raw[3] == 0)
            for (unsigned i = 0; i < raw[0]; ++i)
                bytes[upper + ((offset + i) % 0x10000)] = static_cast<std::uint8_t>(raw[4 + i]);
        else if (raw[3] == 1)
            end = true;
        else if (raw[3] == 2)
            upper = (raw[4] * 256 + raw[5]) * 16;
        else if (raw[3] == 4)
            upper = (raw[4] * 256 + raw[5]) * 0x10000;
    }
    Require(parsed.Error == TIntelHexError::None, "a text of good records is accepted");
    Require(parsed.EndRecord == end, "the end record is seen where it is");
    Require(parsed.Bytes == bytes, "the bytes are the records' bytes at their addresses");
}

void CheckRoundTrip(const TIntelHexText& parsed) {
    for (const bool addressFirst : {false, true}) {
        const std::string written = FormatIntelHex(parsed.Bytes, addressFirst);
        const TIntelHexText again = ParseIntelHex(written);
        Require(again.Error == TIntelHexError::None, "what the writer writes reads back");
        Require(again.EndRecord, "the writer ends with an end record");
        Require(again.Bytes == parsed.Bytes, "the bytes come back as they were");
        Require(FormatIntelHex(again.Bytes, addressFirst) == written, "writing is repeatable");
    }
    const auto words = HexWords(parsed.Bytes, 0x3FFF);
    Require(words.size() <= parsed.Bytes.size(), "no word without a byte");
    for (const auto& [address, value] : parsed.Bytes) {
        const auto word = words.find(address / 2);
        Require(word != words.end(), "every byte has its word");
        const unsigned half = address % 2 == 0 ? word->second & 0xFF : word->second >> 8;
        Require(half == value, "a word holds its bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const TIntelHexText parsed = ParseIntelHex(text);
    CheckLines(text, parsed);
    if (parsed.Error == TIntelHexError::None)
        CheckRoundTrip(parsed);
    return 0;
}
