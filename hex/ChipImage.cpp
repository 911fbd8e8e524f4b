#include "hex/ChipImage.h"

namespace tolvik {

namespace {
constexpr std::uint32_t ConfigSpaceEnd = ConfigSpaceStart + ConfigSpaceWords;
} // namespace

TChipImageText ParseChipImage(const std::string& text, std::uint16_t halfWordFill,
                              TMemoryReach reach) {
    const std::uint32_t eepromWordEnd =
        EepromWordBase + static_cast<std::uint32_t>(reach.EepromBytes);
    TChipImageText result;
    TIntelHexText file = ParseIntelHex(text);
    result.Error = file.Error;
    result.Detail = std::move(file.Detail);
    result.EndRecord = file.EndRecord;
    if (result.Error != TIntelHexError::None)
        return result;
    TChipImage& image = result.Image;
    THexDoubts& doubts = result.Doubts;
    doubts.Conflict = file.Conflict;
    for (const THexRecordPlace& record : file.Records) {
        const std::uint32_t start = record.Upper + record.Offset;
        if (start % 2 == 1 && !file.Bytes.contains(start - 1) &&
            (!doubts.SplitWord || start < doubts.SplitWord->Address))
            doubts.SplitWord = THexPlace{record.Line, start};
        const std::uint32_t end = start + record.Count; // one past the record's last byte
        if (record.Count > 0 && end % 2 == 1 && !file.Bytes.contains(end) &&
            (!doubts.SplitWordEnd || end - 1 < doubts.SplitWordEnd->Address))
            doubts.SplitWordEnd = THexPlace{record.Line, end - 1};
    }
    for (const auto& [word, value] : HexWords(file.Bytes, halfWordFill)) {
        const bool inWords =
            word < reach.ProgramWords || (word >= ConfigSpaceStart && word < ConfigSpaceEnd);
        if (inWords && value > WordMask && file.Bytes.contains(2 * word + 1) && !doubts.WideWord)
            doubts.WideWord = THexPlace{LineOfByte(file, 2 * word + 1), 2 * word};
        if (inWords)
            image.Words.emplace(static_cast<std::uint16_t>(word), value);
        else if (word >= EepromWordBase && word < eepromWordEnd) {
            if ((value >> 8) != 0 && file.Bytes.contains(2 * word + 1) && !doubts.WideEeprom)
                doubts.WideEeprom = THexPlace{LineOfByte(file, 2 * word + 1), 2 * word};
            image.Eeprom.emplace(static_cast<int>(word - EepromWordBase),
                                 static_cast<std::uint8_t>(value & 0xFF));
        } else if (!image.FirstOutside)
            image.FirstOutside = word * 2;
    }
    return result;
}

TChipImage ImageOfReadCells(const std::map<std::uint16_t, std::uint16_t>& cells) {
    TChipImage image;
    for (const auto& [address, word] : cells) {
        if (address >= EepromWordBase) {
            if (word != BlankEepromByte)
                image.Eeprom.emplace(address - EepromWordBase, static_cast<std::uint8_t>(word));
        } else if (word != BlankWord) {
            image.Words.emplace(address, word);
        }
    }
    return image;
}

std::string FormatChipImage(const TChipImage& image, bool extendedAddressFirst) {
    THexBytes bytes;
    const auto putWord = [&](std::uint32_t word, std::uint16_t value) {
        bytes[2 * word] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[2 * word + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    for (const auto& [word, value] : image.Words)
        putWord(word, value);
    for (const auto& [address, value] : image.Eeprom)
        putWord(EepromWordBase + static_cast<std::uint32_t>(address), value);
    return FormatIntelHex(bytes, extendedAddressFirst);
}

} // namespace tolvik
