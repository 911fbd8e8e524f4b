#pragma once

#include "icsp/TimingProfile.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tolvik {

// How a part is erased whole.
enum class TEraseAlgorithm {
    // 87X: Bulk Erase Setup 1 and 2 around an erase cycle with the counter
    // on the configuration word; it clears code protection, and takes data
    // EEPROM only on a protected chip, so data memory has an erase of its own.
    BulkEraseSequence,
    // 87XA: one Chip Erase command; it always takes data EEPROM.
    ChipErase,
};

// How a programming-only cycle (Begin Programming Only) ends.
enum class TProgramCycleKind {
    InternallyTimed,       // 87X: the chip ends it; the host waits it out
    EndedByEndProgramming, // 87XA: the host times it and sends End Programming
};

// How the values of a configuration field are read.
enum class TConfigMeaning {
    Listed,          // one fixed meaning per value
    CodeProtection,  // the range the part's code-protection levels give
    WriteProtection, // 87XA WRT1:WRT0: 11 none, 10 the first 256 words, 01 a quarter, 00 half
};

// One named field of a family's configuration word.
struct TConfigField {
    const char* Name; // "FOSC1:FOSC0"
    int High;
    int Low;
    TConfigMeaning Meaning;
    const char* Meanings[4]; // by the field's value, for Listed
};

// What the parts of one family share: the algorithms and which waits of the
// timing profile their cycles use.
struct TPartFamily {
    const char* Name;
    TEraseAlgorithm Erase;
    TProgramCycleKind ProgramCycle;
    // 87XA: each address of configuration space has a write latch of its
    // own, so the configuration word is loaded again once the counter is on
    // it and written by Begin Erase/Programming. 87X: the single data latch
    // Load Configuration filled is kept across the increments and written by
    // Begin Programming Only.
    bool ConfigWordFromOwnLatch;
    TTimingField ProgramCycleWait; // a programming-only cycle of program memory or an ID
    TTimingField ConfigLoadWait;   // after Load Configuration of the configuration word
    TTimingField ConfigCycleWait;  // the configuration word's cycle
    // The configuration word's fields, from bit 13 down; unimplemented bits
    // belong to none.
    std::span<const TConfigField> ConfigFields;
};

// One setting of the code-protection bits and the program memory it covers.
struct TCodeProtectLevel {
    std::uint16_t Bits;           // the CP bits as this setting has them
    std::uint16_t FirstProtected; // the first program word it protects
};

// Program memory words from 0x0000 and data EEPROM bytes from cell 0.
struct TMemoryReach {
    std::uint16_t ProgramWords;
    int EepromBytes;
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
    std::uint16_t DataProtectBit; // CPD: 0 protects data EEPROM
    int WriteLatchWords;          // program words one programming cycle writes

    // Whether a configuration word turns code protection of program memory on.
    bool ProtectsCode(std::uint16_t config) const {
        return (config & CodeProtectBits) != CodeProtectBits;
    }
    // The first program word a configuration word protects; ProgramWords
    // when it protects none.
    std::uint16_t FirstProtectedWord(std::uint16_t config) const;
    // Whether a configuration word turns code protection of data EEPROM on.
    bool ProtectsData(std::uint16_t config) const { return (config & DataProtectBit) == 0; }
    // Whether the whole-chip erase can leave data EEPROM as it is.
    bool CanKeepEeprom() const { return Family->Erase == TEraseAlgorithm::BulkEraseSequence; }
    TMemoryReach Memory() const { return {ProgramWords, EepromBytes}; }
    // Whether program memory is written a block of latches at a time.
    bool WritesBlocks() const { return WriteLatchWords > 1; }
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
