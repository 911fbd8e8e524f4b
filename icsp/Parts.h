#pragma once

#include "icsp/IcspCommands.h"
#include "icsp/TimingProfile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvik {

// How a part enters programming mode: which of Vdd and Vpp rises first,
// with clock and data held low throughout.
enum class TEntryOrder {
    VddFirst,
    // Vpp before Vdd: a part whose configuration runs code from its internal
    // oscillator with MCLR as a pin would otherwise start that code, which
    // may drive the programming lines, before Vpp stops it. A board that
    // does not switch the target's power cannot enter this way.
    VppFirst,
};

// How a part is erased whole.
enum class TEraseAlgorithm {
    // 87X, 84A: Bulk Erase Setup 1 and 2 around an erase cycle with the
    // counter on the configuration word; it clears code protection, and
    // takes data EEPROM only on a protected chip, so data memory has an
    // erase of its own.
    BulkEraseSequence,
    // 87XA, 87/88: one Chip Erase command from configuration space; it
    // always takes data EEPROM.
    ChipErase,
    // 88x, 62xA: from configuration space, Bulk Erase Program Memory and
    // Bulk Erase Data Memory, each an internally timed cycle of its own.
    BulkEraseCommands,
};

// One write cycle as a family runs it: the Begin command and, for a cycle
// the host times, the command that ends it (0 for an internally timed one).
struct TWriteCycle {
    std::uint8_t Begin;
    std::uint8_t End;
};

// A family's cycle waits in microseconds, as one timing profile takes them.
struct TCycleWaits {
    std::uint32_t ProgramWord; // a program memory or ID word (or a block of latches)
    std::uint32_t ConfigLoad;  // after Load Configuration of a configuration word
    std::uint32_t ConfigWord;  // a configuration word's cycle
    std::uint32_t EepromByte;  // a data EEPROM byte
    std::uint32_t EraseCycle;  // each cycle of the whole-chip erase and the data-memory erase
};

// How the values of a configuration field are read.
enum class TConfigMeaning {
    Listed,          // one fixed meaning per value
    CodeProtection,  // the range the part's code-protection levels give
    WriteProtection, // 87XA, 88x WRT1:WRT0: 11 none, 10 the first 256 words, 01 a quarter, 00 half
};

// One named field of a family's configuration word (0x2007). A field may
// have one more bit apart from the others, above them (87/88 and 62xA
// FOSC2 at bit 4 over FOSC1:FOSC0 at 1:0).
struct TConfigField {
    const char* Name; // "FOSC1:FOSC0"
    int High;
    int Low;
    TConfigMeaning Meaning;
    const char* Meanings[8] = {}; // by the field's value, for Listed
    int ApartBit = -1;            // the extra top bit, or -1
};

// What the parts of one family share: how they enter programming mode,
// erase and write, and how long each cycle takes under each timing profile.
struct TPartFamily {
    const char* Name;
    TEntryOrder Entry;
    TEraseAlgorithm Erase;
    // Whether the whole-chip erase can leave data EEPROM as it is (on an
    // unprotected chip).
    bool EraseCanKeepEeprom;
    TWriteCycle ProgramWrite; // program memory and the IDs
    TWriteCycle ConfigWrite;  // the configuration words
    TWriteCycle EepromWrite;  // a data EEPROM byte (Load Data for Data Memory first)
    // 87XA and the later families: each address of configuration space has
    // a write latch of its own, so a configuration word is loaded again once
    // the counter is on it. 87X: the single data latch Load Configuration
    // filled is kept across the increments and programmed as it stands.
    bool ConfigWordFromOwnLatch;
    TCycleWaits WindowWaits; // TCycleWaitSet::Window
    TCycleWaits FastWaits;   // TCycleWaitSet::Fast
    // The configuration word's fields, from bit 13 down; unimplemented bits
    // belong to none.
    std::span<const TConfigField> ConfigFields;
    // The second configuration word's (0x2008), where the family has one.
    std::span<const TConfigField> Config2Fields = {};
    // Whether a program word (87X: the word at the counter; 87XA: the block
    // of eight from its latches), an ID word and the configuration word can
    // each be rewritten without touching their neighbours, so that a region
    // of the chip can be written alone. Families whose cycles are not known
    // to spare the neighbouring words say no.
    bool WritesCellsAlone = false;

    const TCycleWaits& Waits(TCycleWaitSet set) const {
        return set == TCycleWaitSet::Fast ? FastWaits : WindowWaits;
    }
};

// One setting of the code-protection bits and the program memory it covers.
struct TCodeProtectLevel {
    std::uint16_t Bits;           // the CP bits as this setting has them
    std::uint16_t FirstProtected; // the first program word it protects
};

// Program memory words from 0x0000 and data EEPROM bytes from cell 0, and
// the words of configuration space beyond the IDs a file may hold for the
// chip: one configuration word or two, and a calibration word (0 for none)
// that the file may carry but that is never written.
struct TMemoryReach {
    std::uint16_t ProgramWords;
    int EepromBytes;
    int ConfigWords = 1;
    std::uint16_t CalibrationAddress = 0;
};

// One chip the programmer serves: a row of the parts table.
struct TPart {
    const char* Name; // as the user names it, "PIC16F877A"
    const TPartFamily* Family;
    std::uint16_t DeviceIdBase;      // device ID with revision 0
    std::uint16_t RevisionMask;      // device ID bits that hold the revision
    std::uint16_t ProgramWords;      // program memory from 0x0000
    int EepromBytes;                 // data EEPROM from cell 0
    std::uint16_t ConfigImplemented; // configuration bits the chip has; the others read 1
    std::uint16_t CodeProtectBits;   // CP bits: all of them set is no protection
    // The protecting settings of the CP bits, widest first; a setting not
    // listed (both 87X pairs not alike) takes the widest.
    std::span<const TCodeProtectLevel> CodeProtectLevels;
    std::uint16_t DataProtectBit; // CPD: 0 protects data EEPROM; none on a part without it
    int WriteLatchWords;          // program words one programming cycle writes
    // The second configuration word at 0x2008 and the bits it has; 0 for a
    // part with one configuration word.
    std::uint16_t Config2Implemented;
    // A factory calibration word in configuration space that no file writes
    // and no erase may clear; 0 for none.
    std::uint16_t CalibrationAddress;

    // Whether a configuration word turns code protection of program memory on.
    bool ProtectsCode(std::uint16_t config) const {
        return (config & CodeProtectBits) != CodeProtectBits;
    }
    // The first program word a configuration word protects; ProgramWords
    // when it protects none.
    std::uint16_t FirstProtectedWord(std::uint16_t config) const;
    // Whether a configuration word turns code protection of data EEPROM on.
    bool ProtectsData(std::uint16_t config) const {
        return DataProtectBit != 0 && (config & DataProtectBit) == 0;
    }
    // Whether the whole-chip erase can leave data EEPROM as it is.
    bool CanKeepEeprom() const { return Family->EraseCanKeepEeprom; }
    int ConfigWords() const { return Config2Implemented != 0 ? 2 : 1; }
    // Whether a word of configuration space is one of the part's
    // configuration words (0x2007, and 0x2008 where it has two).
    bool IsConfigWord(std::uint16_t address) const;
    // The bits of a configuration word the chip has; the others read 1.
    std::uint16_t ConfigBits(std::uint16_t address) const;
    // Whether the part keeps a calibration word at that address.
    bool IsCalibrationWord(std::uint16_t address) const {
        return CalibrationAddress != 0 && address == CalibrationAddress;
    }
    TMemoryReach Memory() const {
        return {ProgramWords, EepromBytes, ConfigWords(), CalibrationAddress};
    }
    // Whether program memory is written a block of latches at a time.
    bool WritesBlocks() const { return WriteLatchWords > 1; }
    // Whether a block's internally timed cycle may erase the whole block:
    // only a host-timed Begin Programming Only is documented to program
    // without erasing.
    bool BlockCycleMayErase() const {
        return WritesBlocks() && Family->ProgramWrite.Begin != IcspCommand::BeginProgrammingOnly;
    }
};

// Every part, in the order the user sees them.
std::span<const TPart> Parts();

// The part of that name ("PIC16F877A"), or null.
const TPart* FindPart(std::string_view name);

// The part a user typed: its full name or the name without "PIC16F", in
// any case ("876a", "16F876A", "pic16f876a"); null for none of the table's.
const TPart* ParsePartName(std::string_view text);

// The part's name as users type it: "876A" for the PIC16F876A.
std::string_view ShortPartName(const TPart& part);

// Every part's name joined as a sentence lists them: "PIC16F870, ... or
// PIC16F877A" (short names when asked: "870, ... or 877A").
std::string PartNamesText(bool shortNames = false);

// A part the caller names on purpose (a test, a bench, the window's radio
// buttons); the name must be in the table.
const TPart& PartNamed(std::string_view name);

// The largest memories of any part: how far a HEX file may reach before
// the part is known.
TMemoryReach WidestParts();

struct TDeviceIdentity {
    const TPart* Part;
    int Revision;
};

// The part and revision a device ID names, if it names one of the table's.
std::optional<TDeviceIdentity> IdentifyDevice(std::uint16_t deviceId);

} // namespace tolvik
