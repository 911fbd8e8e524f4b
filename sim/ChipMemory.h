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
constexpr std::uint16_t FirstUnmapped = 0x2008; // reads 0x3FFF, takes no writes
constexpr std::uint16_t IdWords = 4;
constexpr std::uint16_t Blank = 0x3FFF;
constexpr std::uint16_t WordMask = 0x3FFF;
} // namespace ChipMap

// What the simulation knows of each chip it can be. It keeps these facts
// apart from the host's table of parts, so that a host that gets a part
// wrong is caught rather than mirrored.
struct TSimChipFacts {
    TSimChip Chip;
    const char* Name;
    // 87XA: eight write latches, Chip Erase, programming-only cycles ended
    // by End Programming, one CP bit. 87X: one data latch, the bulk-erase
    // set-up commands, internally timed cycles, two CP1:CP0 pairs.
    bool Enhanced;
    std::uint16_t ProgramWords; // program memory from 0; the counter still counts to 0x1FFF
    int EepromBytes;
    std::uint16_t DeviceIdBase;
    std::uint16_t RevisionMask;
    std::uint16_t Unimplemented; // configuration word bits that read 1
};
const TSimChipFacts& SimChipFacts(TSimChip chip);

// The chip's arrays and what its configuration word makes of them. Reads
// give what the array holds as a reader sees it: stuck bits at 0 and
// unimplemented configuration bits at 1. Protection is a separate question
// (ProgramProtected, DataProtected) that the command logic asks.
class TChipMemory {
public:
    TChipMemory(TSimChip chip, std::uint8_t revision, bool aliasAboveMemory = true);

    TSimChip Chip() const { return Facts.Chip; }
    const TSimChipFacts& ChipFacts() const { return Facts; }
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
    std::uint16_t DeviceId() const { return DevId; }
    bool ProgramProtected(std::uint16_t address) const;
    bool DataProtected() const;
    // The configuration word with code protection (CP and CPD) switched on.
    std::uint16_t ProtectedConfiguration(std::uint16_t config) const;

    void SetStuck(std::uint16_t address, std::uint16_t mask);

    void EraseProgram();
    void EraseEeprom();
    void EraseConfigurationWord();
    void EraseIds();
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

    const TSimChipFacts& Facts;
    bool Alias;
    std::uint16_t DevId;
    std::vector<std::uint16_t> Program;
    std::array<std::uint16_t, ChipMap::ConfigSpaceWords> Config{};
    std::vector<std::uint8_t> Eeprom;
    // Mask of bits stuck at 0, per word of program memory and configuration space.
    std::vector<std::uint16_t> Stuck;
};

} // namespace tolvik
