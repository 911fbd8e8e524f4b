#pragma once

#include "host/LptPorts.h"
#include "host/PortBackend.h"
#include "host/Wiring.h"
#include "timing/Clock.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// Every chip the simulation can be: the PIC16F87X, 87XA, 88x, 87/88, 62xA
// and the 16F84A.
enum class TSimChip {
    PIC16F870,
    PIC16F871,
    PIC16F872,
    PIC16F873,
    PIC16F874,
    PIC16F876,
    PIC16F877,
    PIC16F873A,
    PIC16F874A,
    PIC16F876A,
    PIC16F877A,
    PIC16F882,
    PIC16F883,
    PIC16F884,
    PIC16F886,
    PIC16F887,
    PIC16F87,
    PIC16F88,
    PIC16F627A,
    PIC16F628A,
    PIC16F648A,
    PIC16F84A,
};

// The chip of that name ("PIC16F877A"), as a host names its part; nullopt
// for a chip the simulation does not know.
std::optional<TSimChip> SimChipNamed(std::string_view name);

// What a cycle cut short leaves in the cell.
enum class TFailedCellMode { Unchanged, SeededMix };

struct TSimSettings {
    TSimChip Chip = TSimChip::PIC16F877;
    std::uint8_t Revision = 0;      // device ID bits 4:0 (87X) or 3:0 (87XA)
    std::uint16_t Base = Lpt1Base;  // the port the chip is wired to; other addresses float
    TWiring Wiring = DefaultWiring; // the board between that port and the chip
    std::uint64_t Seed = 1;         // noise and the unused status bits
    TFailedCellMode FailedCell = TFailedCellMode::Unchanged;
    // 87X: whether the erase at 0x2007 also erases data EEPROM on a chip with
    // neither CP nor CPD on. The documents are unsure; Microchip's own
    // scripts say it does not and add a data-memory erase.
    bool EraseEepromOnUnprotectedBulkErase = false;
    std::uint16_t LatchesAtEntry = 0x3FFF; // 87XA write latches on entering programming mode
    // A 2K or 4K chip's counter still counts to 0x1FFF. The data sheets say
    // the addresses above its memory reach that memory again; off, they read
    // 0x3FFF, take no writes and record a violation.
    bool AliasAboveMemory = true;

    // Points the later families' documents leave open, each at the reading
    // the field's programmers rely on.
    // 882/883/884 write latches: 4 (Microchip's own device file) or 8; 0
    // takes the chip's default (4 there; the 886/887 have 8, the 87/88 4).
    int WriteLatches = 0;
    // Whether the write latches read 0x3FFF again after each programming
    // cycle of a multi-latch 88x/87/88, and whether programming only clears
    // bits (cell := cell AND latch) rather than erasing first: both are what
    // a one-word-per-cycle writer needs.
    bool LatchesBlankAfterWrite = true;
    bool ProgrammingClearsBitsOnly = true;
    // 88x: whether Bulk Erase Program Memory from 0x2000 keeps the
    // calibration word at 0x2009 (erased only with the counter on it).
    bool BulkEraseKeepsCalibration = true;
    std::uint16_t CalibrationWord = 0x1A5C; // the 88x factory calibration word
    // 62xA and 84A: whether the erase clears code and data protection (and
    // the 84A's, data EEPROM) on a protected chip.
    bool ProtectedEraseClears = true;
    // Whether the configuration bits a chip lacks read 1 (or 0).
    bool UnimplementedConfigBitsReadOne = true;
    // 62xA: Begin Programming of a program word, 4 ms (DS41196G) or 2.5 ms (rev E).
    std::uint32_t ProgramCycle62xAUs = 4000;
    // 88x and 62xA: a Vdd-first entry onto a chip whose configuration runs
    // its internal oscillator with MCLR as a pin lets the program run before
    // Vpp; it is always recorded, and with this set the entry also fails.
    bool VddFirstRunawayFails = false;

    // Faults
    std::optional<bool> AbsentStuckAt; // absent/unpowered target: status bit 6 stuck at 1 or 0
    // (word address, mask of bits stuck at 0), in program memory or 0x2000..0x200F
    std::vector<std::pair<std::uint16_t, std::uint16_t>> StuckBits;
    double NoiseProbability = 0.0; // each bit the chip sends flipped with this probability
    double SlowFactor = 1.0;       // every cycle duration times this
    bool CodeProtected = false;    // start with CP (and CPD) set in the configuration word
    std::string PreloadHexFile;    // start from this content (empty: blank chip)
    // The constructor loads PreloadHexFile first; CodeProtected then clears
    // CP and CPD in the configuration word the file gave.
};

struct TSimViolation {
    std::int64_t TimeNs;
    std::string Reason; // one line
};

// A chip of the PIC16F87X/87XA families behind a simulated parallel port and the board the
// settings' wiring describes. It sees only the lines a real chip sees (power,
// Vpp, clock, data), each change stamped with the clock's time, and drives
// the data-in pin while it sends.
class TSimulatedTarget final : public TPortBackend {
public:
    TSimulatedTarget(const TSimSettings& settings, TClock& clock);
    ~TSimulatedTarget() override;

    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override;
    bool DriverStarted() const override { return true; }
    std::string RefusalReason() const override { return {}; }
    std::string Name() const override { return "sim"; }
    // The chip sees a write the moment Out is called, not at a fixed point
    // of a bus access: only a write held up before that moment is late, and
    // one held up longer than this would eat into the margin of the fast
    // profile's shortest waits (400 ns over the chips' 100 ns), so the hold
    // after it counts from its end.
    std::int64_t WriteAllowanceNs() const override { return 200; }

    // The chip's content as the array reads (stuck bits at 0, unimplemented
    // configuration bits at 1), not as protection shows it. A cycle whose time
    // has passed on the clock is completed first.
    std::uint16_t ProgramWord(std::uint16_t address) const;
    std::uint16_t ConfigSpaceWord(std::uint16_t address) const; // 0x2000..0x200F
    std::uint16_t ConfigurationWord() const;
    std::uint8_t EepromByte(std::uint8_t address) const;
    void SetProgramWord(std::uint16_t address, std::uint16_t value);
    void SetConfigurationWord(std::uint16_t value);

    // Intel HEX as gpasm writes it: program memory, IDs at 0x4000, the
    // configuration word at 0x400E, data EEPROM at 0x4200; blank words left out.
    std::string DumpHex() const;
    // Loads such text into the chip; false with a reason on malformed text.
    bool LoadHex(const std::string& text, std::string* error = nullptr);

    const std::vector<TSimViolation>& Violations() const;
    void ClearViolations();
    bool InProgrammingMode() const;
    // The chip's address counter (PC), as the chip holds it.
    std::uint16_t AddressCounter() const;
    void SetEepromByte(std::uint8_t address, std::uint8_t value);

    // Why PreloadHexFile could not be loaded (the chip then starts blank);
    // empty when it loaded or none was set. OpenPort turns it into a refusal.
    const std::string& PreloadError() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl;
};

// Parses one --sim-fault value into the settings: "absent1", "absent0",
// "stuck:ADDR:MASK" (hexadecimal, 0x optional; ADDR up to 0x200F, MASK
// 14 bits, not 0; may be given more than once), "noise:P" (0 <= P <= 1),
// "slow:K" (1 <= K <= 1000), "protected", "mix" (cut cycles leave a seeded
// mix). False with a message naming the value otherwise; settings untouched.
bool ApplySimFault(const std::string& spec, TSimSettings& settings, std::string* error);

// The port's side of the cable: the connector level each register bit
// gives an output pin (the port inverts /STROBE, /AUTOFEED and /SELECTIN),
// or none for a pin the host does not drive.
std::optional<bool> OutputPinLevel(std::uint8_t pin, std::uint8_t data, std::uint8_t control);

} // namespace tolvik
