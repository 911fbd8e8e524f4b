#include "sim/ChipMemory.h"

#include <algorithm>
#include <array>

namespace tolvik {

namespace {
// Device IDs with revision 0. The 87X keep their revision in bits 4:0 and
// lack configuration bit 10; the 87XA keep it in bits 3:0 and lack bits 12,
// 5 and 4.
constexpr std::uint16_t Rev87X = 0x001F;
constexpr std::uint16_t Rev87XA = 0x000F;
constexpr std::uint16_t Unimpl87X = 0x0400;
constexpr std::uint16_t Unimpl87XA = 0x1030;
constexpr std::array<TSimChipFacts, 11> SimChips{{
    {TSimChip::PIC16F870, "PIC16F870", false, 0x0800, 64, 0x0D00, Rev87X, Unimpl87X},
    {TSimChip::PIC16F871, "PIC16F871", false, 0x0800, 64, 0x0D20, Rev87X, Unimpl87X},
    {TSimChip::PIC16F872, "PIC16F872", false, 0x0800, 64, 0x08E0, Rev87X, Unimpl87X},
    {TSimChip::PIC16F873, "PIC16F873", false, 0x1000, 128, 0x0960, Rev87X, Unimpl87X},
    {TSimChip::PIC16F874, "PIC16F874", false, 0x1000, 128, 0x0920, Rev87X, Unimpl87X},
    {TSimChip::PIC16F876, "PIC16F876", false, 0x2000, 256, 0x09E0, Rev87X, Unimpl87X},
    {TSimChip::PIC16F877, "PIC16F877", false, 0x2000, 256, 0x09A0, Rev87X, Unimpl87X},
    {TSimChip::PIC16F873A, "PIC16F873A", true, 0x1000, 128, 0x0E40, Rev87XA, Unimpl87XA},
    {TSimChip::PIC16F874A, "PIC16F874A", true, 0x1000, 128, 0x0E60, Rev87XA, Unimpl87XA},
    {TSimChip::PIC16F876A, "PIC16F876A", true, 0x2000, 256, 0x0E00, Rev87XA, Unimpl87XA},
    {TSimChip::PIC16F877A, "PIC16F877A", true, 0x2000, 256, 0x0E20, Rev87XA, Unimpl87XA},
}};
constexpr std::uint16_t CpdBit = 0x0100;    // 0 protects data EEPROM, every chip
constexpr std::uint16_t Cp877Bits = 0x3030; // 87X: CP1:CP0 at 13:12 and again at 5:4
constexpr std::uint16_t Cp877ABit = 0x2000; // 87XA: CP, 0 protects all program memory
} // namespace

const TSimChipFacts& SimChipFacts(TSimChip chip) {
    for (const TSimChipFacts& facts : SimChips)
        if (facts.Chip == chip)
            return facts;
    return SimChips.front();
}

std::optional<TSimChip> SimChipNamed(std::string_view name) {
    for (const TSimChipFacts& facts : SimChips)
        if (name == facts.Name)
            return facts.Chip;
    return std::nullopt;
}

TChipMemory::TChipMemory(TSimChip chip, std::uint8_t revision, bool aliasAboveMemory)
    : Facts(SimChipFacts(chip)), Alias(aliasAboveMemory),
      DevId(static_cast<std::uint16_t>(Facts.DeviceIdBase | (revision & Facts.RevisionMask))),
      Program(Facts.ProgramWords), Eeprom(static_cast<std::size_t>(Facts.EepromBytes)),
      Stuck(ChipMap::ConfigBase + ChipMap::ConfigSpaceWords, 0) {
    Blank();
}

std::uint16_t TChipMemory::Word(std::uint16_t address) const {
    std::uint16_t value = ChipMap::Blank;
    if (Unimplemented(address)) {
        return ChipMap::Blank;
    } else if (address < ChipMap::ConfigBase) {
        value = Program[ProgramCell(address)];
    } else if (address == ChipMap::DeviceIdAddress) {
        return DevId;
    } else if (address == ChipMap::ConfigWordAddress) {
        value = Config[address - ChipMap::ConfigBase] | Facts.Unimplemented;
    } else if (Writable(address)) {
        value = Config[address - ChipMap::ConfigBase];
    } else {
        return ChipMap::Blank;
    }
    return value & static_cast<std::uint16_t>(~Stuck[StuckIndex(address)]) & ChipMap::WordMask;
}

bool TChipMemory::Writable(std::uint16_t address) const {
    if (Unimplemented(address))
        return false;
    return address < ChipMap::ConfigBase ||
           (address >= ChipMap::ConfigBase && address < ChipMap::ConfigBase + ChipMap::IdWords) ||
           address == ChipMap::ConfigWordAddress;
}

void TChipMemory::Store(std::uint16_t address, std::uint16_t value) {
    value &= ChipMap::WordMask;
    if (Unimplemented(address))
        return;
    if (address < ChipMap::ConfigBase)
        Program[ProgramCell(address)] = value;
    else if (Writable(address))
        Config[address - ChipMap::ConfigBase] = value;
}

bool TChipMemory::ProgramProtected(std::uint16_t address) const {
    if (address >= ChipMap::ConfigBase)
        return false; // IDs and the configuration word stay readable
    const std::uint16_t config = ConfigurationWord();
    if (Facts.Enhanced)
        return (config & Cp877ABit) == 0;
    // Both CP pairs should agree; where they do not, the wider protection
    // wins. 01 protects the upper half, 10 the last 256 words (a 2K part
    // knows only all or nothing). An alias above a smaller memory is
    // protected as the cell it reaches.
    const std::size_t cell = ProgramCell(address);
    const std::size_t words = Facts.ProgramWords;
    const int level = std::min((config >> 12) & 3, (config >> 4) & 3);
    switch (level) {
    case 0:
        return true;
    case 1:
        return words <= 0x800 || cell >= words / 2;
    case 2:
        return words <= 0x800 || cell >= words - 0x100;
    default:
        return false;
    }
}

bool TChipMemory::DataProtected() const {
    return (ConfigurationWord() & CpdBit) == 0;
}

std::uint16_t TChipMemory::ProtectedConfiguration(std::uint16_t config) const {
    const std::uint16_t cp = Facts.Enhanced ? Cp877ABit : Cp877Bits;
    return config & static_cast<std::uint16_t>(~(cp | CpdBit)) & ChipMap::WordMask;
}

void TChipMemory::SetStuck(std::uint16_t address, std::uint16_t mask) {
    if (address < Stuck.size())
        Stuck[StuckIndex(address)] |= mask & ChipMap::WordMask;
}

void TChipMemory::EraseProgram() {
    std::fill(Program.begin(), Program.end(), ChipMap::Blank);
}
void TChipMemory::EraseEeprom() {
    std::fill(Eeprom.begin(), Eeprom.end(), std::uint8_t{0xFF});
}
void TChipMemory::EraseConfigurationWord() {
    Config[ChipMap::ConfigWordAddress - ChipMap::ConfigBase] = ChipMap::Blank;
}
void TChipMemory::EraseIds() {
    std::fill_n(Config.begin(), ChipMap::IdWords, ChipMap::Blank);
}

void TChipMemory::Blank() {
    EraseProgram();
    EraseEeprom();
    Config.fill(ChipMap::Blank);
}

} // namespace tolvik
