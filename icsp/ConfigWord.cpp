#include "icsp/ConfigWord.h"

#include <algorithm>
#include <cstdio>

namespace tolvik {
namespace {

std::string WordRange(unsigned first, unsigned last) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X-0x%04X", first, last);
    return text;
}

// The field's bits but the one apart.
unsigned FieldMask(const TConfigField& field) {
    const int width = field.High - field.Low + 1;
    return ((1U << width) - 1) << field.Low;
}

// The range a code-protection field's value covers on this part. The field
// is read as if every other CP bit agreed with it, as the 87X's two pairs
// must.
std::string CodeProtectionMeaning(const TPart& part, const TConfigField& field, unsigned value) {
    const unsigned mask = FieldMask(field);
    if (value << field.Low == mask)
        return "code protection off";
    std::uint16_t first = part.CodeProtectLevels.front().FirstProtected;
    for (const TCodeProtectLevel& level : part.CodeProtectLevels)
        if ((level.Bits & mask) == value << field.Low)
            first = level.FirstProtected;
    if (first == 0)
        return "all program memory protected";
    return WordRange(first, part.ProgramWords - 1U) + " protected";
}

// WRT1:WRT0 of the 87XA, in the data sheet's terms of the part's memory.
std::string WriteProtectionMeaning(const TPart& part, unsigned value) {
    constexpr unsigned BootWords = 0x100;
    const unsigned words[4] = {part.ProgramWords / 2U, part.ProgramWords / 4U, BootWords, 0};
    if (words[value] == 0)
        return "write protection off";
    return WordRange(0, words[value] - 1) + " write-protected";
}

} // namespace

std::vector<TConfigFieldValue> DecodeConfigWord(const TPart& part, std::uint16_t word,
                                                std::uint16_t address) {
    std::vector<TConfigFieldValue> decoded;
    const std::span<const TConfigField> fields =
        address == Config2Address ? part.Family->Config2Fields : part.Family->ConfigFields;
    for (const TConfigField& field : fields) {
        int width = field.High - field.Low + 1;
        unsigned value = (word & FieldMask(field)) >> field.Low;
        std::string bits = std::to_string(field.High);
        if (width > 1)
            bits += ":" + std::to_string(field.Low);
        if (field.ApartBit >= 0) {
            value |= ((word >> field.ApartBit) & 1U) << width;
            ++width;
            bits = std::to_string(field.ApartBit) + "," + bits;
        }
        std::string binary;
        for (int b = width - 1; b >= 0; --b)
            binary += ((value >> b) & 1U) != 0 ? '1' : '0';
        std::string meaning;
        switch (field.Meaning) {
        case TConfigMeaning::Listed:
            meaning = field.Meanings[value];
            break;
        case TConfigMeaning::CodeProtection:
            meaning = CodeProtectionMeaning(part, field, value);
            break;
        case TConfigMeaning::WriteProtection:
            meaning = WriteProtectionMeaning(part, value);
            break;
        }
        decoded.push_back({field.Name, bits, binary, meaning});
    }
    return decoded;
}

std::string ConfigWordText(const TPart& part, std::uint16_t word, std::uint16_t address) {
    const std::vector<TConfigFieldValue> fields = DecodeConfigWord(part, word, address);
    std::size_t nameWidth = 0;
    std::size_t valueWidth = 2;
    for (const TConfigFieldValue& field : fields) {
        nameWidth = std::max(nameWidth, field.Name.size() + field.Bits.size() + 3);
        valueWidth = std::max(valueWidth, field.Value.size());
    }
    std::string text;
    for (const TConfigFieldValue& field : fields) {
        std::string name = field.Name + " (" + field.Bits + ")";
        name.resize(nameWidth, ' ');
        std::string value = field.Value;
        value.resize(valueWidth, ' ');
        text += "  " + name + " = " + value + "  " + field.Meaning + "\n";
    }
    return text;
}

} // namespace tolvik
