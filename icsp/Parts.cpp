#include "icsp/Parts.h"

#include "icsp/DeviceFacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace tolvik {

namespace {

// The data sheets' fields. The 87X repeats its code protection in bits 5:4.
constexpr std::array<TConfigField, 10> Fields87X{{
    {"CP1:CP0", 13, 12, TConfigMeaning::CodeProtection, {}},
    {"DEBUG",
     11,
     11,
     TConfigMeaning::Listed,
     {"in-circuit debugger on", "in-circuit debugger off"}},
    {"WRT",
     9,
     9,
     TConfigMeaning::Listed,
     {"program memory not writable by EECON", "program memory writable by EECON"}},
    {"CPD", 8, 8, TConfigMeaning::Listed, {"data EEPROM protected", "data EEPROM protection off"}},
    {"LVP",
     7,
     7,
     TConfigMeaning::Listed,
     {"low-voltage programming off", "low-voltage programming on"}},
    {"BODEN", 6, 6, TConfigMeaning::Listed, {"brown-out reset off", "brown-out reset on"}},
    {"CP1:CP0", 5, 4, TConfigMeaning::CodeProtection, {}},
    {"PWRTE", 3, 3, TConfigMeaning::Listed, {"power-up timer on", "power-up timer off"}},
    {"WDTE", 2, 2, TConfigMeaning::Listed, {"watchdog off", "watchdog on"}},
    {"FOSC1:FOSC0",
     1,
     0,
     TConfigMeaning::Listed,
     {"LP oscillator", "XT oscillator", "HS oscillator", "RC oscillator"}},
}};

constexpr std::array<TConfigField, 9> Fields87XA{{
    {"CP", 13, 13, TConfigMeaning::CodeProtection, {}},
    {"DEBUG",
     11,
     11,
     TConfigMeaning::Listed,
     {"in-circuit debugger on", "in-circuit debugger off"}},
    {"WRT1:WRT0", 10, 9, TConfigMeaning::WriteProtection, {}},
    {"CPD", 8, 8, TConfigMeaning::Listed, {"data EEPROM protected", "data EEPROM protection off"}},
    {"LVP",
     7,
     7,
     TConfigMeaning::Listed,
     {"low-voltage programming off", "low-voltage programming on"}},
    {"BOREN", 6, 6, TConfigMeaning::Listed, {"brown-out reset off", "brown-out reset on"}},
    {"PWRTEN", 3, 3, TConfigMeaning::Listed, {"power-up timer on", "power-up timer off"}},
    {"WDTEN", 2, 2, TConfigMeaning::Listed, {"watchdog off", "watchdog on"}},
    {"FOSC1:FOSC0",
     1,
     0,
     TConfigMeaning::Listed,
     {"LP oscillator", "XT oscillator", "HS oscillator", "RC oscillator"}},
}};

constexpr TPartFamily Family87X{
    "PIC16F87X",
    TEraseAlgorithm::BulkEraseSequence,
    TProgramCycleKind::InternallyTimed,
    false,
    &TTimingProfile::ProgramCycle877Us,
    nullptr,
    &TTimingProfile::ConfigCycle877Us,
    Fields87X,
};

constexpr TPartFamily Family87XA{
    "PIC16F87XA",
    TEraseAlgorithm::ChipErase,
    TProgramCycleKind::EndedByEndProgramming,
    true,
    &TTimingProfile::ProgramCycle877AUs,
    &TTimingProfile::ConfigLoad877AUs,
    &TTimingProfile::ConfigCycle877AUs,
    Fields87XA,
};

// 87X parts: CP1:CP0 at bits 13:12 and again at 5:4; 00 protects all, 01
// the upper half, 10 the last 256 words. A 2K part knows only all or off:
// its other settings take the widest.
constexpr std::array<TCodeProtectLevel, 1> Protect87X2K{{{0x0000, 0x0000}}};
constexpr std::array<TCodeProtectLevel, 3> Protect87X4K{{
    {0x0000, 0x0000},
    {0x1010, 0x0800},
    {0x2020, 0x0F00},
}};
constexpr std::array<TCodeProtectLevel, 3> Protect87X8K{{
    {0x0000, 0x0000},
    {0x1010, 0x1000},
    {0x2020, 0x1F00},
}};

// 87XA parts: CP at bit 13, 0 protects all.
constexpr std::array<TCodeProtectLevel, 1> Protect87XA{{{0x0000, 0x0000}}};

constexpr std::uint16_t CpdBit = 0x0100;
constexpr std::uint16_t Config87X = 0x3BFF;  // bit 10 unimplemented
constexpr std::uint16_t Config87XA = 0x2FCF; // bits 12, 5 and 4 unimplemented
constexpr std::uint16_t Cp87X = 0x3030;
constexpr std::uint16_t Cp87XA = 0x2000;
constexpr std::uint16_t Revision87X = 0x001F;
constexpr std::uint16_t Revision87XA = 0x000F;

// The order users see: the 87X by size, then the 87XA by size.
constexpr std::array<TPart, 11> PartTable{{
    {"PIC16F870", &Family87X, 0x0D00, Revision87X, 0x0800, 64, Config87X, Cp87X, Protect87X2K,
     CpdBit, 1},
    {"PIC16F871", &Family87X, 0x0D20, Revision87X, 0x0800, 64, Config87X, Cp87X, Protect87X2K,
     CpdBit, 1},
    {"PIC16F872", &Family87X, 0x08E0, Revision87X, 0x0800, 64, Config87X, Cp87X, Protect87X2K,
     CpdBit, 1},
    {"PIC16F873", &Family87X, 0x0960, Revision87X, 0x1000, 128, Config87X, Cp87X, Protect87X4K,
     CpdBit, 1},
    {"PIC16F874", &Family87X, 0x0920, Revision87X, 0x1000, 128, Config87X, Cp87X, Protect87X4K,
     CpdBit, 1},
    {"PIC16F876", &Family87X, 0x09E0, Revision87X, 0x2000, 256, Config87X, Cp87X, Protect87X8K,
     CpdBit, 1},
    {"PIC16F877", &Family87X, 0x09A0, Revision87X, 0x2000, 256, Config87X, Cp87X, Protect87X8K,
     CpdBit, 1},
    {"PIC16F873A", &Family87XA, 0x0E40, Revision87XA, 0x1000, 128, Config87XA, Cp87XA, Protect87XA,
     CpdBit, 8},
    {"PIC16F874A", &Family87XA, 0x0E60, Revision87XA, 0x1000, 128, Config87XA, Cp87XA, Protect87XA,
     CpdBit, 8},
    {"PIC16F876A", &Family87XA, 0x0E00, Revision87XA, 0x2000, 256, Config87XA, Cp87XA, Protect87XA,
     CpdBit, 8},
    {"PIC16F877A", &Family87XA, 0x0E20, Revision87XA, 0x2000, 256, Config87XA, Cp87XA, Protect87XA,
     CpdBit, 8},
}};

} // namespace

std::uint16_t TPart::FirstProtectedWord(std::uint16_t config) const {
    if (!ProtectsCode(config))
        return ProgramWords;
    const std::uint16_t bits = config & CodeProtectBits;
    for (const TCodeProtectLevel& level : CodeProtectLevels)
        if (level.Bits == bits)
            return level.FirstProtected;
    return CodeProtectLevels.front().FirstProtected;
}

std::span<const TPart> Parts() {
    return PartTable;
}

const TPart* FindPart(std::string_view name) {
    for (const TPart& part : PartTable)
        if (name == part.Name)
            return &part;
    return nullptr;
}

namespace {
constexpr std::string_view FamilyPrefix = "PIC16F";

bool SameLetters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}
} // namespace

std::string_view ShortPartName(const TPart& part) {
    return std::string_view(part.Name).substr(FamilyPrefix.size());
}

const TPart* ParsePartName(std::string_view text) {
    // "PIC16F876A", "16F876A" and "876A" all end in the short name, after
    // as much of the prefix as the user wrote.
    for (const TPart& part : PartTable) {
        const std::string_view name(part.Name);
        for (std::size_t skip : {std::size_t{0}, std::size_t{3}, FamilyPrefix.size()})
            if (SameLetters(text, name.substr(skip)))
                return &part;
    }
    return nullptr;
}

std::string PartNamesText(bool shortNames) {
    std::string text;
    for (std::size_t i = 0; i < PartTable.size(); ++i) {
        if (i > 0)
            text += i + 1 == PartTable.size() ? " or " : ", ";
        text += shortNames ? ShortPartName(PartTable[i]) : std::string_view(PartTable[i].Name);
    }
    return text;
}

const TPart& PartNamed(std::string_view name) {
    const TPart* part = FindPart(name);
    if (part == nullptr)
        std::abort(); // a name written in the code that the table lacks
    return *part;
}

TMemoryReach WidestParts() {
    TMemoryReach reach{0, 0};
    for (const TPart& part : PartTable) {
        reach.ProgramWords = std::max(reach.ProgramWords, part.ProgramWords);
        reach.EepromBytes = std::max(reach.EepromBytes, part.EepromBytes);
    }
    return reach;
}

std::optional<TDeviceIdentity> IdentifyDevice(std::uint16_t deviceId) {
    for (const TPart& part : PartTable)
        if ((deviceId & ~part.RevisionMask & WordMask) == part.DeviceIdBase)
            return TDeviceIdentity{&part, deviceId & part.RevisionMask};
    return std::nullopt;
}

} // namespace tolvik
