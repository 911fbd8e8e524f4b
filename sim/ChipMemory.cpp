#include "sim/ChipMemory.h"

#include <algorithm>
#include <array>

namespace tolvik {

namespace {
constexpr std::int64_t Ms = 1'000'000;
constexpr std::int64_t Us = 1'000;

// 87X (DS39025): one data latch, the bulk-erase set-up commands,
// internally timed cycles, two CP1:CP0 pairs (see ProgramProtected).
constexpr TSimFamily Sim87X{
    "PIC16F87X", true, false, false, false, 0, TSimBegin08::EraseProgram, true, false,
    4 * Ms, 8 * Ms, 8 * Ms, 8 * Ms, 0, 0x3030, 0x0100, false, false, 0, 0, 0, 0,
    false, false, true, false, true};
// 87XA (DS39589): eight latches, Chip Erase, programming-only cycles ended
// by End Programming (0x17) after at least 1 ms.
constexpr TSimFamily Sim87XA{
    "PIC16F87XA", false, true, false, true, 0x17, TSimBegin08::EraseProgram, true, true,
    1 * Ms, 8 * Ms, 8 * Ms, 8 * Ms, 8 * Ms, 0x2000, 0x0100, false, false, 0, 0, 0, 0,
    false, false, true, true, false};
// 88x (DS41287): Begin Programming 0x08 internally timed (3 ms; 6 ms on
// data EEPROM), 0x18 host-timed (at least 2.5 ms) and ended by 0x0A, bulk
// erases of 6 ms on their own. Vpp-first or Vdd-first entry; FOSC2:0 100/101
// run the internal oscillator, MCLRE is bit 5. CP bit 6, CPD bit 7.
constexpr TSimFamily Sim88x{
    "PIC16F88X", false, false, true, false, 0x0A, TSimBegin08::Program, true, true,
    2500 * Us, 3 * Ms, 6 * Ms, 6 * Ms, 0, 0x0040, 0x0080, true, true, 0x0007, 0x0004, 0x0005,
    0x0020};
// 87/88 (DS39607): 0x08 is Begin Erase and 0x18 Begin Programming Only,
// both host-timed and ended by 0x17 (at least 1 ms); Chip Erase 0x1F of
// 10 ms; 0x09/0x0B armed for a following 0x08 (10 ms). Vdd-first in the
// field, Vpp-first accepted.
constexpr TSimFamily Sim87_88{
    "PIC16F87/88", false, true, false, true, 0x17, TSimBegin08::EraseOnly, true, true,
    1 * Ms, 10 * Ms, 1 * Ms, 10 * Ms, 10 * Ms, 0x2000, 0x0100, true, false, 0, 0, 0, 0};
// 62xA (DS41196): one word per internally timed 0x08 (4 ms by default; see
// the setting), data EEPROM and bulk erases of 6 ms; no 0x18 and no End.
// FOSC2:0 is bits 4, 1, 0: 100/101 the internal oscillator; MCLRE bit 5.
constexpr TSimFamily Sim62xA{
    "PIC16F62XA", false, false, true, false, 0, TSimBegin08::Program, false, false,
    0, 4 * Ms, 6 * Ms, 6 * Ms, 0, 0x2000, 0x0100, true, true, 0x0013, 0x0010, 0x0011, 0x0020,
    true, true};
// 84A (DS30262): the 87X's commands; 0x08 erases and programs in up to
// 8 ms, 0x18 programs only in up to 8 ms, the erases take 10 ms. CP is bits
// 13:4 and there is no CPD. No internal oscillator.
constexpr TSimFamily Sim84A{
    "PIC16F84A", true, true, false, false, 0, TSimBegin08::EraseProgram, true, false,
    8 * Ms, 8 * Ms, 8 * Ms, 10 * Ms, 0, 0x3FF0, 0, true, false, 0, 0, 0, 0, true, false};

// Device IDs with revision 0. The 87X keep their revision in bits 4:0 and
// lack configuration bit 10; the 87XA keep it in bits 3:0 and lack bits 12,
// 5 and 4; the 62xA lack bits 12:9; the 88x and 87/88 have a second
// configuration word with bits 10:8 (88x) or 1:0 (87/88) and the 88x a
// calibration word.
constexpr std::uint16_t Rev5 = 0x001F;
constexpr std::uint16_t Rev4 = 0x000F;
constexpr std::uint16_t Unimpl87X = 0x0400;
constexpr std::uint16_t Unimpl87XA = 0x1030;
constexpr std::uint16_t Unimpl62xA = 0x1E00;
constexpr std::uint16_t Unimpl88xConfig2 = 0x38FF;
constexpr std::uint16_t Unimpl87_88Config2 = 0x3FFC;
constexpr std::array<TSimChipFacts, 22> SimChips{{
    {TSimChip::PIC16F870, "PIC16F870", &Sim87X, 0x0800, 64, 0x0D00, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F871, "PIC16F871", &Sim87X, 0x0800, 64, 0x0D20, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F872, "PIC16F872", &Sim87X, 0x0800, 64, 0x08E0, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F873, "PIC16F873", &Sim87X, 0x1000, 128, 0x0960, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F874, "PIC16F874", &Sim87X, 0x1000, 128, 0x0920, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F876, "PIC16F876", &Sim87X, 0x2000, 256, 0x09E0, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F877, "PIC16F877", &Sim87X, 0x2000, 256, 0x09A0, Rev5, Unimpl87X, 1, false, 0, false},
    {TSimChip::PIC16F873A, "PIC16F873A", &Sim87XA, 0x1000, 128, 0x0E40, Rev4, Unimpl87XA, 8, false, 0, false},
    {TSimChip::PIC16F874A, "PIC16F874A", &Sim87XA, 0x1000, 128, 0x0E60, Rev4, Unimpl87XA, 8, false, 0, false},
    {TSimChip::PIC16F876A, "PIC16F876A", &Sim87XA, 0x2000, 256, 0x0E00, Rev4, Unimpl87XA, 8, false, 0, false},
    {TSimChip::PIC16F877A, "PIC16F877A", &Sim87XA, 0x2000, 256, 0x0E20, Rev4, Unimpl87XA, 8, false, 0, false},
    {TSimChip::PIC16F882, "PIC16F882", &Sim88x, 0x0800, 128, 0x2000, Rev5, 0, 4, true, Unimpl88xConfig2, true},
    {TSimChip::PIC16F883, "PIC16F883", &Sim88x, 0x1000, 256, 0x2020, Rev5, 0, 4, true, Unimpl88xConfig2, true},
    {TSimChip::PIC16F884, "PIC16F884", &Sim88x, 0x1000, 256, 0x2040, Rev5, 0, 4, true, Unimpl88xConfig2, true},
    {TSimChip::PIC16F886, "PIC16F886", &Sim88x, 0x2000, 256, 0x2060, Rev5, 0, 8, true, Unimpl88xConfig2, true},
    {TSimChip::PIC16F887, "PIC16F887", &Sim88x, 0x2000, 256, 0x2080, Rev5, 0, 8, true, Unimpl88xConfig2, true},
    {TSimChip::PIC16F87, "PIC16F87", &Sim87_88, 0x1000, 256, 0x0720, Rev5, 0, 4, true, Unimpl87_88Config2, false},
    {TSimChip::PIC16F88, "PIC16F88", &Sim87_88, 0x1000, 256, 0x0760, Rev5, 0, 4, true, Unimpl87_88Config2, false},
    {TSimChip::PIC16F627A, "PIC16F627A", &Sim62xA, 0x0400, 128, 0x1040, Rev5, Unimpl62xA, 1, false, 0, false},
    {TSimChip::PIC16F628A, "PIC16F628A", &Sim62xA, 0x0800, 128, 0x1060, Rev5, Unimpl62xA, 1, false, 0, false},
    {TSimChip::PIC16F648A, "PIC16F648A", &Sim62xA, 0x1000, 256, 0x1100, Rev5, Unimpl62xA, 1, false, 0, false},
    {TSimChip::PIC16F84A, "PIC16F84A", &Sim84A, 0x0400, 64, 0x0560, Rev5, 0, 1, false, 0, false},
}};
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

TChipMemory::TChipMemory(TSimChip chip, std::uint8_t revision, bool aliasAboveMemory,
                         bool unimplementedReadOne, std::uint16_t calibration)
    : Facts(SimChipFacts(chip)), Alias(aliasAboveMemory), UnimplementedReadOne(unimplementedReadOne),
      DevId(static_cast<std::uint16_t>(Facts.DeviceIdBase | (revision & Facts.RevisionMask))),
      Program(Facts.ProgramWords), Eeprom(static_cast<std::size_t>(Facts.EepromBytes)),
      Stuck(ChipMap::ConfigBase + ChipMap::ConfigSpaceWords, 0) {
    Blank();
    if (Facts.Calibration)
        Config[ChipMap::CalibrationAddress - ChipMap::ConfigBase] = calibration & ChipMap::WordMask;
}

std::uint16_t TChipMemory::MissingBits(std::uint16_t address) const {
    const std::uint16_t missing =
        address == ChipMap::Config2Address ? Facts.Unimplemented2 : Facts.Unimplemented;
    return missing;
}

std::uint16_t TChipMemory::Word(std::uint16_t address) const {
    std::uint16_t value = ChipMap::Blank;
    if (Unimplemented(address)) {
        return ChipMap::Blank;
    } else if (address < ChipMap::ConfigBase) {
        value = Program[ProgramCell(address)];
    } else if (address == ChipMap::DeviceIdAddress) {
        return DevId;
    } else if (address == ChipMap::ConfigWordAddress ||
               (Facts.Config2 && address == ChipMap::Config2Address)) {
        // The 87X/87XA documents say missing bits read 1; for the later
        // families that is a setting.
        const std::uint16_t missing = MissingBits(address);
        const bool readOne =
            UnimplementedReadOne || Facts.Family->MissingConfigBitsReadOne;
        value = readOne ? (Config[address - ChipMap::ConfigBase] | missing)
                        : (Config[address - ChipMap::ConfigBase] & ~missing);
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
           address == ChipMap::ConfigWordAddress ||
           (Facts.Config2 && address == ChipMap::Config2Address) ||
           (Facts.Calibration && address == ChipMap::CalibrationAddress);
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
    const std::uint16_t cp = Facts.Family->CodeProtectBits;
    if (!Facts.Family->GradedCodeProtection)
        return (config & cp) != cp;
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
    const std::uint16_t cpd = Facts.Family->DataProtectBit;
    return cpd != 0 && (ConfigurationWord() & cpd) == 0;
}

bool TChipMemory::RunsOnPowerUp() const {
    const TSimFamily& family = *Facts.Family;
    if (!family.VddFirstRunaway)
        return false;
    const std::uint16_t config = ConfigurationWord();
    const std::uint16_t fosc = config & family.OscillatorBits;
    return (fosc == family.InternalOscillator || fosc == family.InternalOscillator2) &&
           (config & family.MclrEnableBit) == 0;
}

std::uint16_t TChipMemory::ProtectedConfiguration(std::uint16_t config) const {
    const std::uint16_t cp = Facts.Family->CodeProtectBits | Facts.Family->DataProtectBit;
    return config & static_cast<std::uint16_t>(~cp) & ChipMap::WordMask;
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
    if (Facts.Config2)
        Config[ChipMap::Config2Address - ChipMap::ConfigBase] = ChipMap::Blank;
}
void TChipMemory::EraseCalibration() {
    if (Facts.Calibration)
        Config[ChipMap::CalibrationAddress - ChipMap::ConfigBase] = ChipMap::Blank;
}
void TChipMemory::EraseIds() {
    std::fill_n(Config.begin(), ChipMap::IdWords, ChipMap::Blank);
}

void TChipMemory::Blank() {
    EraseProgram();
    EraseEeprom();
    const std::uint16_t calibration = Config[ChipMap::CalibrationAddress - ChipMap::ConfigBase];
    Config.fill(ChipMap::Blank);
    if (Facts.Calibration)
        Config[ChipMap::CalibrationAddress - ChipMap::ConfigBase] = calibration;
}

} // namespace tolvik
