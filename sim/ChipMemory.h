#pragma once

#include "sim/SimulatedTarget.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tolvik {

namespace ChipMap {
constexpr std::uint16_t ConfigBase = 0x2000;   // IDs 0x2000..0x2003
constexpr std::uint16_t ConfigSpaceWords = 16; // 0x2000..0x200F exist physically
constexpr std::uint16_t DeviceIdAddress = 0x2006;
constexpr std::uint16_t ConfigWordAddress = 0x2007;
constexpr std::uint16_t Config2Address = 0x2008;
constexpr std::uint16_t CalibrationAddress = 0x2009;
constexpr std::uint16_t FirstUnmapped = 0x2008; // reads 0x3FFF, takes no writes, on most chips
constexpr std::uint16_t IdWords = 4;
constexpr std::uint16_t Blank = 0x3FFF;
constexpr std::uint16_t WordMask = 0x3FFF;
} // namespace ChipMap

// What 0x08 (Begin Erase/Programming, or Begin Programming) does.
enum class TSimBegin08 {
    EraseProgram, // 87X, 87XA, 84A: erase and program, internally timed
    Program,      // 88x, 62xA: program, internally timed (data EEPROM: erase and write)
    EraseOnly,    // 87/88: Begin Erase, host-timed and ended by End Programming
};

// What the chips of one family share, from that family's own documents
// (the data sheet named above each row), kept apart from the host's tables.
struct TSimFamily {
    const char* Name;
    bool EraseSetUpCommands; // 0x01/0x07 around a Begin (87X, 84A)
    bool BulkNeedsBegin;     // 0x09/0x0B arm an erase that 0x08 runs (87XA, 87/88, 84A)
    bool BulkRunsAtOnce;     // 0x09/0x0B are internally timed cycles (88x, 62xA)
    bool ChipErase;          // 0x1F (87XA, 87/88)
    std::uint8_t EndCommand; // End Programming: 0x17, 0x0A, or 0 for none
    TSimBegin08 Begin08;
    bool ProgramOnly18;              // 0x18 is a command of the family
    bool ProgramOnlyHostTimed;       // 0x18 runs until End Programming
    std::int64_t ProgramOnlyNs;      // 0x18: maximum, or minimum when host-timed
    std::int64_t Begin08ProgramNs;   // 0x08 on program memory and configuration space (maximum)
    std::int64_t Begin08DataNs;      // 0x08 on data EEPROM (maximum; minimum for EraseOnly)
    std::int64_t BulkEraseNs;        // 0x09/0x0B and the 0x01/0x07 erases
    std::int64_t ChipEraseNs;        // 0x1F
    std::uint16_t CodeProtectBits;   // any of them 0 protects all (87X: see ProgramProtected)
    std::uint16_t DataProtectBit;    // 0 protects data EEPROM; 0 for none
    bool VppFirstEntry;              // enters with Vpp raised before Vdd
    // A Vdd-first entry runs the chip's program first when the configuration
    // word selects the internal oscillator with MCLR as a pin.
    bool VddFirstRunaway;
    std::uint16_t OscillatorBits;   // FOSC
    std::uint16_t InternalOscillator; // FOSC values that run the internal oscillator
    std::uint16_t InternalOscillator2;
    std::uint16_t MclrEnableBit;
    // Points the documents leave open for this family (TSimSettings): the
    // erase of a protected chip, and the time of a programming cycle.
    bool ProtectedEraseIsSetting = false;
    bool ProgramTimeIsSetting = false;
    // Configuration bits a part lacks read 1 (the 87X/87XA documents say
    // so); elsewhere that is a setting (TSimSettings).
    bool MissingConfigBitsReadOne = false;
    // The latches read blank again after End Programming whatever the
    // setting says (the 87XA's documents say so).
    bool LatchesBlankAfterEnd = false;
    // Two CP1:CP0 pairs that protect all, the upper half or the last 256
    // words (87X, see ProgramProtected); elsewhere any CP bit at 0 protects all.
    bool GradedCodeProtection = false;
};

// What the simulation knows of each chip it can be. It keeps these facts
// apart from the host's table of parts, so that a host that gets a part
// wrong is caught rather than mirrored.
struct TSimChipFacts {
    TSimChip Chip;
    const char* Name;
    const TSimFamily* Family;
    std::uint16_t ProgramWords; // program memory from 0; the counter still counts to 0x1FFF
    int EepromBytes;
    std::uint16_t DeviceIdBase;
    std::uint16_t RevisionMask;
    std::uint16_t Unimplemented;  // configuration word bits the chip lacks
    int Latches;                  // program words one programming cycle writes
    bool Config2;                 // a second configuration word at 0x2008
    std::uint16_t Unimplemented2; // the bits of 0x2008 it lacks
    bool Calibration;             // a factory calibration word at 0x2009
};
const TSimChipFacts& SimChipFacts(TSimChip chip);

// The chip's arrays and what its configuration word makes of them. Reads
// give what the array holds as a reader sees it: stuck bits at 0 and
// unimplemented configuration bits at 1. Protection is a separate question
// (ProgramProtected, DataProtected) that the command logic asks.
class TChipMemory {
public:
    TChipMemory(TSimChip chip, std::uint8_t revision, bool aliasAboveMemory = true,
                bool unimplementedReadOne = true, std::uint16_t calibration = 0x1A5C);

    TSimChip Chip() const { return Facts.Chip; }
    const TSimChipFacts& ChipFacts() const { return Facts; }
    const TSimFamily& Family() const { return *Facts.Family; }
    // One past the last word of configuration space the chip implements.
    std::uint16_t MapEnd() const {
        return Facts.Calibration ? ChipMap::CalibrationAddress + 1
               : Facts.Config2   ? ChipMap::Config2Address + 1
                                 : ChipMap::FirstUnmapped;
    }
    std::uint16_t ProgramWords() const { return Facts.ProgramWords; }
    int EepromBytes() const { return Facts.EepromBytes; }

    // Program memory (0x0000..0x1FFF; a smaller memory is reached again
    // above its end, or reads blank when aliasing is off) or configuration
    // space (0x2000..0x200F).
    std::uint16_t Word(std::uint16_t address) const;
    // Program memory, the IDs and the configuration word take writes; the
    // reserved words, the device ID and 0x2008 upwards do not.
    bool Writable(std::uint16_t address) const;
    // Whether an address below configuration space lies beyond the memory
    // and does not alias onto it.
    bool Unimplemented(std::uint16_t address) const {
        return !Alias && address >= Facts.ProgramWords && address < ChipMap::ConfigBase;
    }
    void Store(std::uint16_t address, std::uint16_t value);

    // The cell is the address's low bits, as the chip decodes its counter.
    std::uint8_t EepromByte(int address) const { return Eeprom[EepromCell(address)]; }
    void StoreEeprom(int address, std::uint8_t value) { Eeprom[EepromCell(address)] = value; }

    std::uint16_t ConfigurationWord() const { return Word(ChipMap::ConfigWordAddress); }
    // Whether the configuration selects the internal oscillator with MCLR as
    // a pin: powered up, the chip runs its program.
    bool RunsOnPowerUp() const;
    std::uint16_t DeviceId() const { return DevId; }
    bool ProgramProtected(std::uint16_t address) const;
    bool DataProtected() const;
    // The configuration word with code protection (CP and CPD) switched on.
    std::uint16_t ProtectedConfiguration(std::uint16_t config) const;

    void SetStuck(std::uint16_t address, std::uint16_t mask);

    void EraseProgram();
    void EraseEeprom();
    // The configuration words (both where there are two).
    void EraseConfigurationWord();
    void EraseIds();
    void EraseCalibration();
    // Program memory, data EEPROM and configuration space erased; the device
    // ID and a calibration word stay as the factory left them.
    void Blank();

private:
    // The cell of program memory an address reaches.
    std::size_t ProgramCell(std::uint16_t address) const { return address % Facts.ProgramWords; }
    std::size_t EepromCell(int address) const {
        return static_cast<std::size_t>(address) % Eeprom.size();
    }
    // Stuck bits belong to a cell, so an alias of it shows them too.
    std::size_t StuckIndex(std::uint16_t address) const {
        return address < ChipMap::ConfigBase ? ProgramCell(address) : address;
    }

    // The bits of a configuration word the chip lacks, as they read.
    std::uint16_t MissingBits(std::uint16_t address) const;

    const TSimChipFacts& Facts;
    bool Alias;
    bool UnimplementedReadOne;
    std::uint16_t DevId;
    std::vector<std::uint16_t> Program;
    std::array<std::uint16_t, ChipMap::ConfigSpaceWords> Config{};
    std::vector<std::uint8_t> Eeprom;
    // Mask of bits stuck at 0, per word of program memory and configuration space.
    std::vector<std::uint16_t> Stuck;
};

} // namespace tolvik
