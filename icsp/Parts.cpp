#include "icsp/Parts.h"

#include "icsp/DeviceFacts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace tolvik {

namespace {

namespace Cmd = IcspCommand;

using TMeaning = TConfigMeaning;

// The data sheets' fields of the configuration word at 0x2007 (CONFIG1
// where a part has two). The 87X repeats its code protection in bits 5:4.
constexpr TConfigField Debug{
    "DEBUG", 11, 11, TMeaning::Listed, {"in-circuit debugger on", "in-circuit debugger off"}};
constexpr TConfigField Cpd8{
    "CPD", 8, 8, TMeaning::Listed, {"data EEPROM protected", "data EEPROM protection off"}};
constexpr TConfigField Lvp7{
    "LVP", 7, 7, TMeaning::Listed, {"low-voltage programming off", "low-voltage programming on"}};
constexpr TConfigField Bor6{
    "BOREN", 6, 6, TMeaning::Listed, {"brown-out reset off", "brown-out reset on"}};
constexpr TConfigField Mclre5{
    "MCLRE", 5, 5, TMeaning::Listed, {"RA5/MCLR is a digital input", "RA5/MCLR is MCLR"}};
constexpr TConfigField Pwrte3{
    "PWRTE", 3, 3, TMeaning::Listed, {"power-up timer on", "power-up timer off"}};
constexpr TConfigField Wdte2{"WDTE", 2, 2, TMeaning::Listed, {"watchdog off", "watchdog on"}};
constexpr TConfigField Fosc2Bits{
    "FOSC1:FOSC0",
    1,
    0,
    TMeaning::Listed,
    {"LP oscillator", "XT oscillator", "HS oscillator", "RC oscillator"}};

constexpr std::array<TConfigField, 10> Fields87X{{
    {"CP1:CP0", 13, 12, TMeaning::CodeProtection},
    Debug,
    {"WRT",
     9,
     9,
     TMeaning::Listed,
     {"program memory not writable by EECON", "program memory writable by EECON"}},
    Cpd8,
    Lvp7,
    {"BODEN", 6, 6, TMeaning::Listed, {"brown-out reset off", "brown-out reset on"}},
    {"CP1:CP0", 5, 4, TMeaning::CodeProtection},
    Pwrte3,
    Wdte2,
    Fosc2Bits,
}};

constexpr std::array<TConfigField, 9> Fields87XA{{
    {"CP", 13, 13, TMeaning::CodeProtection},
    Debug,
    {"WRT1:WRT0", 10, 9, TMeaning::WriteProtection},
    Cpd8,
    Lvp7,
    Bor6,
    {"PWRTEN", 3, 3, TMeaning::Listed, {"power-up timer on", "power-up timer off"}},
    {"WDTEN", 2, 2, TMeaning::Listed, {"watchdog off", "watchdog on"}},
    Fosc2Bits,
}};

constexpr std::array<TConfigField, 11> Fields88x{{
    {"DEBUG", 13, 13, TMeaning::Listed, {"in-circuit debugger on", "in-circuit debugger off"}},
    {"LVP",
     12,
     12,
     TMeaning::Listed,
     {"low-voltage programming off", "low-voltage programming on"}},
    {"FCMEN",
     11,
     11,
     TMeaning::Listed,
     {"fail-safe clock monitor off", "fail-safe clock monitor on"}},
    {"IESO",
     10,
     10,
     TMeaning::Listed,
     {"internal/external switchover off", "internal/external switchover on"}},
    {"BOREN1:BOREN0",
     9,
     8,
     TMeaning::Listed,
     {"brown-out reset off", "brown-out reset under SBOREN", "brown-out reset on, off in sleep",
      "brown-out reset on"}},
    {"CPD", 7, 7, TMeaning::Listed, {"data EEPROM protected", "data EEPROM protection off"}},
    {"CP", 6, 6, TMeaning::CodeProtection},
    {"MCLRE", 5, 5, TMeaning::Listed, {"RE3/MCLR is a digital input", "RE3/MCLR is MCLR"}},
    {"PWRTE", 4, 4, TMeaning::Listed, {"power-up timer on", "power-up timer off"}},
    {"WDTE", 3, 3, TMeaning::Listed, {"watchdog off", "watchdog on"}},
    {"FOSC2:FOSC0",
     2,
     0,
     TMeaning::Listed,
     {"LP oscillator", "XT oscillator", "HS oscillator", "EC: external clock",
      "INTOSCIO: internal oscillator, RA6 and RA7 as I/O",
      "INTOSC: internal oscillator, CLKOUT on RA6", "EXTRCIO: external RC, RA6 as I/O",
      "EXTRC: external RC, CLKOUT on RA6"}},
}};

constexpr std::array<TConfigField, 11> Fields87_88{{
    {"CP", 13, 13, TMeaning::CodeProtection},
    {"CCPMX", 12, 12, TMeaning::Listed, {"CCP1 on RB3", "CCP1 on RB0"}},
    Debug,
    // The two 4K parts of the family: the ranges as their data sheet gives them.
    {"WRT1:WRT0",
     10,
     9,
     TMeaning::Listed,
     {"0x0000-0x0FFF write-protected", "0x0000-0x07FF write-protected",
      "0x0000-0x00FF write-protected", "write protection off"}},
    Cpd8,
    Lvp7,
    Bor6,
    Mclre5,
    {"PWRTEN", 3, 3, TMeaning::Listed, {"power-up timer on", "power-up timer off"}},
    {"WDTEN", 2, 2, TMeaning::Listed, {"watchdog off", "watchdog on"}},
    {"FOSC2:FOSC0",
     1,
     0,
     TMeaning::Listed,
     {"LP oscillator", "XT oscillator", "HS oscillator", "EXTCLK: external clock",
      "INTRC: internal oscillator, RA6 as I/O", "INTRC: internal oscillator, CLKOUT on RA6",
      "EXTRC: external RC, RA6 as I/O", "EXTRC: external RC, CLKOUT on RA6"},
     4},
}};

constexpr std::array<TConfigField, 8> Fields62xA{{
    {"CP", 13, 13, TMeaning::CodeProtection},
    Cpd8,
    Lvp7,
    Bor6,
    Mclre5,
    Pwrte3,
    Wdte2,
    {"FOSC2:FOSC0",
     1,
     0,
     TMeaning::Listed,
     {"LP oscillator", "XT oscillator", "HS oscillator", "EC: external clock",
      "INTOSC: internal oscillator, RA6 and RA7 as I/O",
      "INTOSC: internal oscillator, CLKOUT on RA6", "ER: external resistor, RA6 as I/O",
      "ER: external resistor, CLKOUT on RA6"},
     4},
}};

// The second configuration word (0x2008): write protection of program
// memory and the brown-out level on the 88x, clock switch-over on the 87/88.
constexpr std::array<TConfigField, 2> Fields88xConfig2{{
    {"WRT1:WRT0", 10, 9, TMeaning::WriteProtection},
    {"BOR4V", 8, 8, TMeaning::Listed, {"brown-out reset at 2.1 V", "brown-out reset at 4.0 V"}},
}};
constexpr std::array<TConfigField, 2> Fields87_88Config2{{
    {"IESO",
     1,
     1,
     TMeaning::Listed,
     {"internal/external switchover off", "internal/external switchover on"}},
    {"FCMEN",
     0,
     0,
     TMeaning::Listed,
     {"fail-safe clock monitor off", "fail-safe clock monitor on"}},
}};

constexpr std::array<TConfigField, 4> Fields84A{{
    {"CP", 13, 4, TMeaning::CodeProtection},
    Pwrte3,
    Wdte2,
    Fosc2Bits,
}};

// The window's waits of the 87X and 87XA are the ones the programming
// operations have always waited; the fast ones are each cycle's documented
// maximum + 10 % (internally timed) or minimum + 10 % (host-timed). The
// later families' window waits are the longest any of their sources waits,
// rounded up.
constexpr TPartFamily Family87X{
    .Name = "PIC16F87X",
    .Entry = TEntryOrder::VddFirst,
    .Erase = TEraseAlgorithm::BulkEraseSequence,
    .EraseCanKeepEeprom = true,
    .ProgramWrite = {Cmd::BeginProgrammingOnly, 0},
    .ConfigWrite = {Cmd::BeginProgrammingOnly, 0},
    .EepromWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWordFromOwnLatch = false,
    .WindowWaits = {.ProgramWord = 5000,
                    .ConfigLoad = 0,
                    .ConfigWord = 9000,
                    .EepromByte = 10000,
                    .EraseCycle = 10000},
    .FastWaits = {.ProgramWord = 4400,
                  .ConfigLoad = 0,
                  .ConfigWord = 4400,
                  .EepromByte = 8800,
                  .EraseCycle = 8800},
    .ConfigFields = Fields87X,
    // Begin Erase/Programming rewrites the word at the counter; Begin
    // Programming Only programs the one ID or configuration word.
    .WritesCellsAlone = true,
};

constexpr TPartFamily Family87XA{
    .Name = "PIC16F87XA",
    .Entry = TEntryOrder::VddFirst,
    .Erase = TEraseAlgorithm::ChipErase,
    .EraseCanKeepEeprom = false,
    .ProgramWrite = {Cmd::BeginProgrammingOnly, Cmd::EndProgramming},
    .ConfigWrite = {Cmd::BeginEraseProgramming, 0},
    .EepromWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWordFromOwnLatch = true,
    .WindowWaits = {.ProgramWord = 2000,
                    .ConfigLoad = 10000,
                    .ConfigWord = 10000,
                    .EepromByte = 10000,
                    .EraseCycle = 9000},
    .FastWaits = {.ProgramWord = 1100,
                  .ConfigLoad = 0,
                  .ConfigWord = 8800,
                  .EepromByte = 8800,
                  .EraseCycle = 8800},
    .ConfigFields = Fields87XA,
    // Begin Erase/Programming rewrites the block of eight from its latches;
    // the ID cycle ends with End Programming, which leaves the other latches
    // at 0x3FFF, and the configuration cycle writes 0x2007 alone.
    .WritesCellsAlone = true,
};

// 88x: internally timed Begin Programming (3 ms for program words and
// configuration words, 6 ms for an EEPROM byte), bulk erases of 6 ms.
constexpr TPartFamily Family88x{
    .Name = "PIC16F88X",
    .Entry = TEntryOrder::VppFirst,
    .Erase = TEraseAlgorithm::BulkEraseCommands,
    .EraseCanKeepEeprom = true,
    .ProgramWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWrite = {Cmd::BeginEraseProgramming, 0},
    .EepromWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWordFromOwnLatch = true,
    .WindowWaits = {.ProgramWord = 5000,
                    .ConfigLoad = 0,
                    .ConfigWord = 6000,
                    .EepromByte = 10000,
                    .EraseCycle = 11000},
    .FastWaits = {.ProgramWord = 3300,
                  .ConfigLoad = 0,
                  .ConfigWord = 3300,
                  .EepromByte = 6600,
                  .EraseCycle = 6600},
    .ConfigFields = Fields88x,
    .Config2Fields = Fields88xConfig2,
};

// 87/88: four latches written by Begin Programming Only and ended by End
// Programming (at least 1 ms); Chip Erase of 10 ms. After the erase an EEPROM
// byte is programmed the same way (the chip's Begin Erase is not needed).
constexpr TPartFamily Family87_88{
    .Name = "PIC16F87/88",
    .Entry = TEntryOrder::VddFirst,
    .Erase = TEraseAlgorithm::ChipErase,
    .EraseCanKeepEeprom = false,
    .ProgramWrite = {Cmd::BeginProgrammingOnly, Cmd::EndProgramming},
    .ConfigWrite = {Cmd::BeginProgrammingOnly, Cmd::EndProgramming},
    .EepromWrite = {Cmd::BeginProgrammingOnly, Cmd::EndProgramming},
    .ConfigWordFromOwnLatch = true,
    .WindowWaits = {.ProgramWord = 2000,
                    .ConfigLoad = 0,
                    .ConfigWord = 2000,
                    .EepromByte = 4000,
                    .EraseCycle = 11000},
    .FastWaits = {.ProgramWord = 1100,
                  .ConfigLoad = 0,
                  .ConfigWord = 1100,
                  .EepromByte = 2200,
                  .EraseCycle = 11000},
    .ConfigFields = Fields87_88,
    .Config2Fields = Fields87_88Config2,
};

// 62xA: one word per internally timed Begin Programming (4 ms, the later
// programming specification's figure), EEPROM bytes and bulk erases of 6 ms.
constexpr TPartFamily Family62xA{
    .Name = "PIC16F62XA",
    .Entry = TEntryOrder::VppFirst,
    .Erase = TEraseAlgorithm::BulkEraseCommands,
    .EraseCanKeepEeprom = true,
    .ProgramWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWrite = {Cmd::BeginEraseProgramming, 0},
    .EepromWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWordFromOwnLatch = true,
    .WindowWaits = {.ProgramWord = 5000,
                    .ConfigLoad = 0,
                    .ConfigWord = 5000,
                    .EepromByte = 10000,
                    .EraseCycle = 11000},
    .FastWaits = {.ProgramWord = 4400,
                  .ConfigLoad = 0,
                  .ConfigWord = 4400,
                  .EepromByte = 6600,
                  .EraseCycle = 6600},
    .ConfigFields = Fields62xA,
};

// 84A: the 87X's commands. Begin Programming Only takes up to 8 ms, the
// erase and the data-memory erase about 10 ms. Whether the erase keeps data
// EEPROM on an unprotected chip is not documented, so it never claims to.
constexpr TPartFamily Family84A{
    .Name = "PIC16F84A",
    .Entry = TEntryOrder::VddFirst,
    .Erase = TEraseAlgorithm::BulkEraseSequence,
    .EraseCanKeepEeprom = false,
    .ProgramWrite = {Cmd::BeginProgrammingOnly, 0},
    .ConfigWrite = {Cmd::BeginProgrammingOnly, 0},
    .EepromWrite = {Cmd::BeginEraseProgramming, 0},
    .ConfigWordFromOwnLatch = true,
    .WindowWaits = {.ProgramWord = 10000,
                    .ConfigLoad = 0,
                    .ConfigWord = 10000,
                    .EepromByte = 10000,
                    .EraseCycle = 12000},
    .FastWaits = {.ProgramWord = 8800,
                  .ConfigLoad = 0,
                  .ConfigWord = 8800,
                  .EepromByte = 8800,
                  .EraseCycle = 11000},
    .ConfigFields = Fields84A,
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

// Every other part: one setting, all program memory.
constexpr std::array<TCodeProtectLevel, 1> ProtectAll{{{0x0000, 0x0000}}};

constexpr std::uint16_t CpdBit = 0x0100;
constexpr std::uint16_t NoCpd = 0;
constexpr std::uint16_t Config87X = 0x3BFF;  // bit 10 unimplemented
constexpr std::uint16_t Config87XA = 0x2FCF; // bits 12, 5 and 4 unimplemented
constexpr std::uint16_t Config62xA = 0x21FF; // bits 12:9 unimplemented
constexpr std::uint16_t AllConfigBits = 0x3FFF;
constexpr std::uint16_t Cp87X = 0x3030;
constexpr std::uint16_t CpBit13 = 0x2000; // 87XA, 87/88, 62xA
constexpr std::uint16_t Cp88x = 0x0040;   // CPD is bit 7
constexpr std::uint16_t Cpd88x = 0x0080;
constexpr std::uint16_t Cp84A = 0x3FF0;         // bits 13:4, all 0 to protect
constexpr std::uint16_t Config2_88x = 0x0700;   // WRT1:0, BOR4V
constexpr std::uint16_t Config2_87_88 = 0x0003; // IESO, FCMEN
constexpr std::uint16_t NoConfig2 = 0;
constexpr std::uint16_t Calibration88x = 0x2009;
constexpr std::uint16_t NoCalibration = 0;
constexpr std::uint16_t Revision5 = 0x001F;
constexpr std::uint16_t Revision4 = 0x000F;

// The order users see: each family by size, the 87X and 87XA first.
constexpr std::array<TPart, 22> PartTable{{
    {"PIC16F870", &Family87X, 0x0D00, Revision5, 0x0800, 64, Config87X, Cp87X, Protect87X2K, CpdBit,
     1, NoConfig2, NoCalibration},
    {"PIC16F871", &Family87X, 0x0D20, Revision5, 0x0800, 64, Config87X, Cp87X, Protect87X2K, CpdBit,
     1, NoConfig2, NoCalibration},
    {"PIC16F872", &Family87X, 0x08E0, Revision5, 0x0800, 64, Config87X, Cp87X, Protect87X2K, CpdBit,
     1, NoConfig2, NoCalibration},
    {"PIC16F873", &Family87X, 0x0960, Revision5, 0x1000, 128, Config87X, Cp87X, Protect87X4K,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F874", &Family87X, 0x0920, Revision5, 0x1000, 128, Config87X, Cp87X, Protect87X4K,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F876", &Family87X, 0x09E0, Revision5, 0x2000, 256, Config87X, Cp87X, Protect87X8K,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F877", &Family87X, 0x09A0, Revision5, 0x2000, 256, Config87X, Cp87X, Protect87X8K,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F873A", &Family87XA, 0x0E40, Revision4, 0x1000, 128, Config87XA, CpBit13, ProtectAll,
     CpdBit, 8, NoConfig2, NoCalibration},
    {"PIC16F874A", &Family87XA, 0x0E60, Revision4, 0x1000, 128, Config87XA, CpBit13, ProtectAll,
     CpdBit, 8, NoConfig2, NoCalibration},
    {"PIC16F876A", &Family87XA, 0x0E00, Revision4, 0x2000, 256, Config87XA, CpBit13, ProtectAll,
     CpdBit, 8, NoConfig2, NoCalibration},
    {"PIC16F877A", &Family87XA, 0x0E20, Revision4, 0x2000, 256, Config87XA, CpBit13, ProtectAll,
     CpdBit, 8, NoConfig2, NoCalibration},
    // The 882/883/884 are written four words at a time: right whether the
    // chip has four latches or eight.
    {"PIC16F882", &Family88x, 0x2000, Revision5, 0x0800, 128, AllConfigBits, Cp88x, ProtectAll,
     Cpd88x, 4, Config2_88x, Calibration88x},
    {"PIC16F883", &Family88x, 0x2020, Revision5, 0x1000, 256, AllConfigBits, Cp88x, ProtectAll,
     Cpd88x, 4, Config2_88x, Calibration88x},
    {"PIC16F884", &Family88x, 0x2040, Revision5, 0x1000, 256, AllConfigBits, Cp88x, ProtectAll,
     Cpd88x, 4, Config2_88x, Calibration88x},
    {"PIC16F886", &Family88x, 0x2060, Revision5, 0x2000, 256, AllConfigBits, Cp88x, ProtectAll,
     Cpd88x, 8, Config2_88x, Calibration88x},
    {"PIC16F887", &Family88x, 0x2080, Revision5, 0x2000, 256, AllConfigBits, Cp88x, ProtectAll,
     Cpd88x, 8, Config2_88x, Calibration88x},
    {"PIC16F87", &Family87_88, 0x0720, Revision5, 0x1000, 256, AllConfigBits, CpBit13, ProtectAll,
     CpdBit, 4, Config2_87_88, NoCalibration},
    {"PIC16F88", &Family87_88, 0x0760, Revision5, 0x1000, 256, AllConfigBits, CpBit13, ProtectAll,
     CpdBit, 4, Config2_87_88, NoCalibration},
    {"PIC16F627A", &Family62xA, 0x1040, Revision5, 0x0400, 128, Config62xA, CpBit13, ProtectAll,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F628A", &Family62xA, 0x1060, Revision5, 0x0800, 128, Config62xA, CpBit13, ProtectAll,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F648A", &Family62xA, 0x1100, Revision5, 0x1000, 256, Config62xA, CpBit13, ProtectAll,
     CpdBit, 1, NoConfig2, NoCalibration},
    {"PIC16F84A", &Family84A, 0x0560, Revision5, 0x0400, 64, AllConfigBits, Cp84A, ProtectAll,
     NoCpd, 1, NoConfig2, NoCalibration},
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

bool TPart::IsConfigWord(std::uint16_t address) const {
    return address == ConfigWordAddress || (address == Config2Address && Config2Implemented != 0);
}

std::uint16_t TPart::ConfigBits(std::uint16_t address) const {
    return address == Config2Address ? Config2Implemented : ConfigImplemented;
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
        reach.ConfigWords = std::max(reach.ConfigWords, part.ConfigWords());
        reach.CalibrationAddress = std::max(reach.CalibrationAddress, part.CalibrationAddress);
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
