#include "hex/IntelHex.h"

#include <algorithm>
#include <vector>

namespace tolvik {

namespace {

constexpr char EndOfTextMark = 26;
constexpr std::uint32_t RecordBytes = 16;
constexpr const char* Digits = "0123456789ABCDEF";

enum TRecordType : std::uint8_t {
    DataRecord = 0x00,
    EndOfFileRecord = 0x01,
    SegmentAddressRecord = 0x02,
    StartSegmentRecord = 0x03,
    LinearAddressRecord = 0x04,
    StartLinearRecord = 0x05,
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

void AppendRecord(std::string& out, std::uint16_t address, std::uint8_t type,
                  const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> record{static_cast<std::uint8_t>(data.size()),
                                     static_cast<std::uint8_t>(address >> 8),
                                     static_cast<std::uint8_t>(address & 0xFF), type};
    record.insert(record.end(), data.begin(), data.end());
    std::uint8_t sum = 0;
    for (const std::uint8_t b : record)
        sum = static_cast<std::uint8_t>(sum + b);
    record.push_back(static_cast<std::uint8_t>(0x100 - sum));
    out += ':';
    for (const std::uint8_t b : record) {
        out += Digits[b >> 4];
        out += Digits[b & 0xF];
    }
    out += '\n';
}

// The next line of body from pos, without its end: a line ends at LF, at
// CR LF or at a CR alone, so files from every system count lines alike.
std::string_view NextLine(std::string_view body, std::size_t& pos) {
    const std::size_t start = pos;
    const std::size_t eol = std::min(body.find_first_of("\r\n", start), body.size());
    pos = eol + 1;
    if (eol < body.size() && body[eol] == '\r' && pos < body.size() && body[pos] == '\n')
        ++pos;
    return body.substr(start, eol - start);
}

std::string HexByteText(std::uint8_t value) {
    return {'0', 'x', Digits[value >> 4], Digits[value & 0xF]};
}

} // namespace

TIntelHexText ParseIntelHex(std::string_view text) {
    TIntelHexText result;
    int lineNumber = 0;
    const auto fail = [&](TIntelHexError error, const std::string& what) {
        result.Error = error;
        result.Detail = "line " + std::to_string(lineNumber) + ": " + what;
        result.Bytes.clear();
        return result;
    };
    const std::string_view body = text.substr(0, text.find(EndOfTextMark));
    std::uint32_t upper = 0;
    std::size_t pos = 0;
    while (pos < body.size() && !result.EndRecord) {
        std::string_view line = NextLine(body, pos);
        ++lineNumber;
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        if (line[0] != ':')
            return fail(TIntelHexError::NotIntelHex, "a record must start with ':'");
        if (line.size() < 11 || line.size() % 2 == 0)
            return fail(TIntelHexError::NotIntelHex, "the record has a bad length");
        std::vector<std::uint8_t> raw;
        for (std::size_t i = 1; i < line.size(); i += 2) {
            const int high = HexDigit(line[i]);
            const int low = HexDigit(line[i + 1]);
            if (high < 0 || low < 0)
                return fail(TIntelHexError::NotIntelHex, "not a hexadecimal digit");
            raw.push_back(static_cast<std::uint8_t>(high * 16 + low));
        }
        const std::size_t count = raw[0];
        if (raw.size() != count + 5)
            return fail(TIntelHexError::NotIntelHex, "the byte count does not match the record");
        std::uint8_t sum = 0;
        for (const std::uint8_t b : raw)
            sum = static_cast<std::uint8_t>(sum + b);
        if (sum != 0) {
            const std::uint8_t inFile = raw.back();
            const auto computed = static_cast<std::uint8_t>(inFile - sum);
            return fail(TIntelHexError::ChecksumError, "checksum mismatch: " + HexByteText(inFile) +
                                                           " in the file, " +
                                                           HexByteText(computed) + " computed");
        }
        const std::uint32_t offset = (std::uint32_t{raw[1]} << 8) | raw[2];
        const std::uint8_t* data = raw.data() + 4;
        switch (raw[3]) {
        case DataRecord:
            // Addresses wrap within the 64 KiB segment, as the format says.
            for (std::size_t i = 0; i < count; ++i) {
                const std::uint32_t address = upper + ((offset + i) & 0xFFFF);
                const auto [it, added] = result.Bytes.try_emplace(address, data[i]);
                if (!added && it->second != data[i] && !result.Conflict)
                    result.Conflict = THexPlace{lineNumber, address};
                it->second = data[i];
            }
            if (count > 0)
                result.Records.push_back(
                    {upper, offset, static_cast<std::uint32_t>(count), lineNumber});
            break;
        case EndOfFileRecord:
            result.EndRecord = true;
            break;
        case SegmentAddressRecord:
        case LinearAddressRecord:
            if (count != 2)
                return fail(TIntelHexError::NotIntelHex, "an address record carries two bytes");
            upper = ((std::uint32_t{data[0]} << 8) | data[1])
                    << (raw[3] == LinearAddressRecord ? 16 : 4);
            break;
        case StartSegmentRecord:
        case StartLinearRecord:
            break; // start addresses mean nothing to these chips
        default:
            return fail(TIntelHexError::NotIntelHex, "unknown record type");
        }
    }
    return result;
}

int LineOfByte(const TIntelHexText& file, std::uint32_t address) {
    for (auto it = file.Records.rbegin(); it != file.Records.rend(); ++it) {
        if (address < it->Upper || address - it->Upper > 0xFFFFU)
            continue;
        if (((address - it->Upper - it->Offset) & 0xFFFFU) < it->Count)
            return it->Line;
    }
    return 0;
}

std::map<std::uint32_t, std::uint16_t> HexWords(const THexBytes& bytes, std::uint16_t fill) {
    std::map<std::uint32_t, std::uint16_t> words;
    for (const auto& [address, value] : bytes) {
        std::uint16_t& w = words.try_emplace(address / 2, fill).first->second;
        if (address % 2 == 0)
            w = static_cast<std::uint16_t>((w & 0xFF00) | value);
        else
            w = static_cast<std::uint16_t>((w & 0x00FF) | (value << 8));
    }
    return words;
}

std::string FormatIntelHex(const THexBytes& bytes, bool extendedAddressFirst) {
    std::string out;
    // Without an address record a file starts in the lowest 64 KiB.
    std::uint32_t upper = 0;
    if (extendedAddressFirst)
        AppendRecord(out, 0, LinearAddressRecord, {0x00, 0x00});
    std::vector<std::uint8_t> data;
    std::uint32_t start = 0;
    std::uint32_t next = 0;
    const auto flush = [&] {
        if (data.empty())
            return;
        const std::uint32_t high = start >> 16;
        if (upper != high) {
            upper = high;
            AppendRecord(out, 0, LinearAddressRecord,
                         {static_cast<std::uint8_t>(high >> 8), static_cast<std::uint8_t>(high)});
        }
        AppendRecord(out, static_cast<std::uint16_t>(start & 0xFFFF), DataRecord, data);
        data.clear();
    };
    for (const auto& [address, value] : bytes) {
        if (address != next || address % RecordBytes == 0)
            flush();
        if (data.empty())
            start = address;
        data.push_back(value);
        next = address + 1;
    }
    flush();
    AppendRecord(out, 0, EndOfFileRecord, {});
    return out;
}

} // namespace tolvik
