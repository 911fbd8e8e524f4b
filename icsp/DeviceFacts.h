#pragma once

#include <cstdint>
#include <optional>

namespace tolvik {

enum class TDeviceVariant { PIC16F877, PIC16F877A };

// The memory map, by word address as the chip's counter counts and as HEX
// files place words (a word at word address A occupies bytes 2A and 2A+1).
constexpr std::uint16_t ProgramWords = 0x2000; // 0x0000..0x1FFF
constexpr std::uint16_t ConfigSpaceStart = 0x2000;
constexpr std::uint16_t ConfigSpaceWords = 16; // 0x2000..0x200F exist in the chip
constexpr std::uint16_t IdWords = 4;           // 0x2000..0x2003
constexpr std::uint16_t DeviceIdAddress = 0x2006;
constexpr std::uint16_t ConfigWordAddress = 0x2007;
// Load Configuration puts the counter at 0x2000; seven increments reach the
// configuration word.
constexpr int StepsToConfigWord = ConfigWordAddress - ConfigSpaceStart;
constexpr std::uint16_t BlankWord = 0x3FFF; // an erased cell
constexpr std::uint16_t WordMask = 0x3FFF;  // 14-bit cells
constexpr int EepromBytes = 256;            // data EEPROM, both variants
constexpr std::uint8_t BlankEepromByte = 0xFF;

// Where gpasm-style HEX files put what is not program memory: IDs and the
// configuration word at their word addresses (bytes 0x4000-0x401F), data
// EEPROM one byte per word from word 0x2100 (byte 0x4200).
constexpr std::uint16_t EepromWordBase = 0x2100;

struct TDeviceFacts {
    TDeviceVariant Variant;
    const char* Name;
    std::uint16_t DeviceIdBase;      // device ID with revision 0
    std::uint16_t RevisionMask;      // device ID bits that hold the revision
    std::uint16_t ConfigImplemented; // configuration bits the chip has; the others read 1
    std::uint16_t CodeProtectBits;   // CP bits: all of them set means unprotected
    std::uint16_t DataProtectBit;    // CPD: 0 protects data EEPROM
    int WriteLatchWords;             // program words one programming cycle writes
};

// PIC16F877: device ID 0x09A0 + revision (bits 4:0); bit 10 of the
// configuration word unimplemented; CP1:CP0 twice, at bits 13:12 and 5:4,
// 11 for off; one data latch.
// PIC16F877A: device ID 0x0E20 + revision (bits 3:0); bits 12, 5 and 4
// unimplemented; CP at bit 13; eight write latches.
constexpr TDeviceFacts Pic16F877Facts{
    TDeviceVariant::PIC16F877, "PIC16F877", 0x09A0, 0x001F, 0x3BFF, 0x3030, 0x0100, 1};
constexpr TDeviceFacts Pic16F877AFacts{
    TDeviceVariant::PIC16F877A, "PIC16F877A", 0x0E20, 0x000F, 0x2FCF, 0x2000, 0x0100, 8};

constexpr const TDeviceFacts& FactsOf(TDeviceVariant variant) {
    return variant == TDeviceVariant::PIC16F877A ? Pic16F877AFacts : Pic16F877Facts;
}

inline const char* DeviceName(TDeviceVariant variant) {
    return FactsOf(variant).Name;
}

// The configuration-word bits the variant implements; the others read 1
// whatever was written.
inline std::uint16_t ConfigImplementedMask(TDeviceVariant variant) {
    return FactsOf(variant).ConfigImplemented;
}

// Whether a configuration word turns code protection of program memory on.
inline bool ConfigProtectsCode(TDeviceVariant variant, std::uint16_t word) {
    const std::uint16_t bits = FactsOf(variant).CodeProtectBits;
    return (word & bits) != bits;
}

// Whether a configuration word turns code protection of data EEPROM on.
inline bool ConfigProtectsData(TDeviceVariant variant, std::uint16_t word) {
    return (word & FactsOf(variant).DataProtectBit) == 0;
}

struct TDeviceIdentity {
    TDeviceVariant Variant;
    int Revision;
};

// The variant and revision a device ID names, if it names one of ours.
inline std::optional<TDeviceIdentity> IdentifyDevice(std::uint16_t deviceId) {
    for (const TDeviceFacts* facts : {&Pic16F877Facts, &Pic16F877AFacts}) {
        if ((deviceId & ~facts->RevisionMask & WordMask) == facts->DeviceIdBase)
            return TDeviceIdentity{facts->Variant, deviceId & facts->RevisionMask};
    }
    return std::nullopt;
}

} // namespace tolvik
