#include "icsp/Parts.h"

#include "icsp/DeviceFacts.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace tolvik {

namespace {

constexpr TPartFamily Family87X{
    "PIC16F87X",
    TEraseAlgorithm::BulkEraseSequence,
    TProgramCycleKind::InternallyTimed,
    false,
    &TTimingProfile::ProgramCycle877Us,
    nullptr,
    &TTimingProfile::ConfigCycle877Us,
};

constexpr TPartFamily Family87XA{
    "PIC16F87XA",
    TEraseAlgorithm::ChipErase,
    TProgramCycleKind::EndedByEndProgramming,
    true,
    &TTimingProfile::ProgramCycle877AUs,
    &TTimingProfile::ConfigLoad877AUs,
    &TTimingProfile::ConfigCycle877AUs,
};

// 8K 87X parts: CP1:CP0 at bits 13:12 and again at 5:4; 00 protects all,
// 01 the upper half, 10 the last 256 words.
constexpr std::array<TCodeProtectLevel, 3> Protect87X8K{{
    {0x0000, 0x0000},
    {0x1010, 0x1000},
    {0x2020, 0x1F00},
}};

// 87XA parts: CP at bit 13, 0 protects all.
constexpr std::array<TCodeProtectLevel, 1> Protect87XA{{{0x0000, 0x0000}}};

constexpr std::uint16_t CpdBit = 0x0100;

constexpr std::array<TPart, 2> PartTable{{
    {"PIC16F877", &Family87X, 0x09A0, 0x001F, 0x2000, 256, 0x3BFF, 0x3030, Protect87X8K, CpdBit, 1},
    {"PIC16F877A", &Family87XA, 0x0E20, 0x000F, 0x2000, 256, 0x2FCF, 0x2000, Protect87XA, CpdBit,
     8},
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
