#include "sim/ChipHex.h"

#include "hex/ChipImage.h"

#include <cstdio>

namespace tolvik {

std::string DumpChipHex(const TChipMemory& memory) {
    TChipImage image;
    for (std::uint16_t a = 0; a < memory.ProgramWords(); ++a)
        if (const std::uint16_t w = memory.Word(a); w != ChipMap::Blank)
            image.Words[a] = w;
    for (std::uint16_t i = 0; i < ChipMap::IdWords; ++i) {
        const auto a = static_cast<std::uint16_t>(ChipMap::ConfigBase + i);
        if (const std::uint16_t w = memory.Word(a); w != ChipMap::Blank)
            image.Words[a] = w;
    }
    // The configuration words and a calibration word, where the chip has them.
    for (std::uint16_t a = ChipMap::ConfigWordAddress; a < memory.MapEnd(); ++a)
        if (const std::uint16_t w = memory.Word(a); w != ChipMap::Blank)
            image.Words[a] = w;
    for (int i = 0; i < memory.EepromBytes(); ++i)
        if (const std::uint8_t b = memory.EepromByte(i); b != 0xFF)
            image.Eeprom[i] = b;
    return FormatChipImage(image, true);
}

bool LoadChipHex(TChipMemory& memory, const std::string& text, std::string* error) {
    const auto fail = [&](const std::string& message) {
        if (error != nullptr)
            *error = message;
        return false;
    };
    // A byte left out of a word keeps its blank value.
    const TChipImageText file =
        ParseChipImage(text, ChipMap::Blank, {memory.ProgramWords(), memory.EepromBytes()});
    if (file.Error != TIntelHexError::None)
        return fail(file.Detail);
    if (!file.EndRecord)
        return fail("no end-of-file record");
    if (file.Image.FirstOutside) {
        char where[64];
        std::snprintf(where, sizeof where, "byte address 0x%X is outside the chip",
                      static_cast<unsigned>(*file.Image.FirstOutside));
        return fail(where);
    }
    memory.Blank();
    for (const auto& [word, value] : file.Image.Words)
        memory.Store(word, value); // the device ID and reserved words take no writes
    for (const auto& [address, value] : file.Image.Eeprom)
        memory.StoreEeprom(address, value);
    return true;
}

} // namespace tolvik
