#pragma once

#include "sim/ChipMemory.h"
#include "sim/SimRng.h"
#include "sim/SimulatedTarget.h"

#include <array>
#include <cstdint>
#include <vector>

namespace tolvik {

// The line-level model of one chip of the six families behind the three
// port registers. Every register write is stamped with the clock's time; line
// changes drive the chip's state machine (programming-mode entry, 6-bit
// commands, 16-clock data frames, timed cycles) and each break of a
// documented minimum is recorded as a violation. Cycles complete lazily: a
// cycle whose time has passed is applied when the next event, or a reader of
// the memory, looks at it.
class TChipModel {
public:
    TChipModel(const TSimSettings& settings, TClock& clock);

    void Out(std::uint16_t address, std::uint8_t value);
    std::uint8_t In(std::uint16_t address);

    // Completes a cycle whose time has passed by the clock's present time.
    void Settle();

    TChipMemory& Memory() { return Mem; }
    const std::vector<TSimViolation>& Violations() const { return ViolationList; }
    void ClearViolations() { ViolationList.clear(); }
    bool InProgrammingMode() const { return ProgMode; }
    std::uint16_t AddressCounter() const { return Pc; }
    bool CycleRunning() const { return Cycle.Active; }

private:
    enum class TFrame : std::uint8_t { Command, LoadData, ReadData };
    enum EraseFlag : std::uint8_t {
        EraseProgram = 1,
        EraseEeprom = 2,
        EraseConfigWord = 4,
        EraseIds = 8,
        EraseCalibration = 16,
        EraseRow = 32, // 87/88 Begin Erase of a program address: the row at the counter
    };
    struct TCellWrite {
        bool Eeprom = false;
        std::uint16_t Address = 0;
        std::uint16_t Value = 0;
    };
    struct TCycle {
        bool Active = false;
        bool AwaitsEnd = false; // host-timed: ended by the family's End Programming
        bool EdgeSeen = false;  // the first clock edge after its start was checked
        bool Spoiled = false;   // ended too early: fails when it ends
        bool AndMode = false;   // programming without erase clears bits only
        bool BlankLatches = false; // the write latches read 0x3FFF again when it ends
        const char* Name = "";
        std::int64_t Start = 0;
        std::int64_t Duration = 0; // maximum, or minimum when AwaitsEnd
        std::uint8_t Erase = 0;
        std::uint16_t RowStart = 0; // EraseRow
        int WriteCount = 0;
        std::array<TCellWrite, 8> Writes{};
    };

    // Lines (ChipLines.cpp)
    struct TPins; // the chip's lines as the board and the port's pins give them
    TPins LinesFromPins() const;
    bool BuffersEnabled() const;
    void PinsChanged(std::int64_t t);
    void PowerOrVppChange(bool power, bool vpp, std::int64_t t);
    void DataChange(bool level, std::int64_t t);
    void TryEnter(std::int64_t t, bool vppFirst);
    void Leave(std::int64_t t, const char* line);
    void ClockEdge(bool rising, std::int64_t t);
    void RisingEdge(std::int64_t t);
    void FallingEdge(std::int64_t t);
    void LatchBit(std::int64_t t, int index);
    void EndFrame(std::int64_t t);
    void ResetFraming();

    // Commands and cycles (ChipCommands.cpp)
    void Execute(std::uint8_t code, std::int64_t t);
    void CompleteLoad(std::uint16_t value);
    std::uint16_t ReadProgramSide(std::int64_t t);
    std::uint16_t ReadDataSide();
    // The data EEPROM cell the counter points at: its low bits, wherever it stands.
    int EepromCell() const { return Pc % Mem.EepromBytes(); }
    void Increment();
    void BeginEraseProgramming(std::int64_t t, bool bulkSetUp);
    void BeginProgramming(std::int64_t t);
    void BeginEraseHostTimed(std::int64_t t);
    void BeginProgrammingOnly(std::int64_t t);
    void BeginErase(std::int64_t t, const char* name, std::uint8_t erase,
                    std::int64_t nominalNs, bool awaitsEnd = false);
    // 88x, 62xA: Bulk Erase Program or Data Memory, run at once.
    void BulkEraseNow(std::int64_t t, bool program);
    // What an erase of program memory from the counter's place clears.
    std::uint8_t ProgramEraseCoverage() const;
    // Whether any code or data protection is on.
    bool AnyProtection() const;
    // Whether the chip may start an erase that clears protection.
    bool ProtectionEraseBlocked() const;
    void EndProgramming(std::int64_t t);
    bool LineLevel() const;
    void TargetCells(TCycle& cycle, std::int64_t t);
    void AddCell(TCycle& cycle, std::uint16_t address, std::uint16_t value, std::int64_t t);
    void StartCycle(const TCycle& cycle, std::int64_t t, std::int64_t nominalNs);
    void SettleAt(std::int64_t t);
    void Disturb(std::int64_t t);
    void FinishCycle(bool ok);
    std::uint16_t Failed(std::uint16_t oldValue, std::uint16_t newValue, std::uint16_t mask);
    void ResetLatches();
    const TSimFamily& Family() const { return Mem.Family(); }
    int LatchCount() const { return Latches_; }

    void Violation(std::int64_t t, const char* format, ...) __attribute__((format(printf, 3, 4)));

    TClock& Clk;
    TChipMemory Mem;
    const std::uint16_t Base;
    const TWiring Wiring;
    const bool Absent;
    const bool AbsentLevel;
    const double Noise;
    const double Slow;
    const TFailedCellMode FailedCell;
    const bool EraseEepromUnprotected;
    const std::uint16_t LatchesAtEntry;
    const int Latches_;
    const bool LatchesBlankAfterWrite;
    const bool ClearsBitsOnly;
    const bool KeepsCalibration;
    const bool ProtectedEraseClears;
    const std::int64_t Program62xANs;
    const bool RunawayFails;
    TSimRng StatusRng;
    TSimRng NoiseRng;
    TSimRng MixRng;

    // Port registers as last written, and the lines they carry (set from
    // the all-zero registers at construction).
    std::uint8_t DataReg = 0;
    std::uint8_t ControlReg = 0;
    bool Power = false;
    bool Vpp = false;
    bool ClockLine = false;
    bool HostData = true;
    std::int64_t LastClockChange;
    std::int64_t LastDataChange;

    // Programming mode and framing.
    bool ProgMode = false;
    bool OutsideReported = false;
    bool RoseOutside = false; // a rising clock edge seen, powered, outside programming mode
    std::uint16_t Pc = 0;
    std::int64_t VppRise = 0; // the rise that entered programming mode (Vdd's, Vpp first)
    bool EnteredVppFirst = false;
    bool FirstClockAfterEntry = false;
    std::int64_t FrameEnd = 0;
    TFrame Frame = TFrame::Command;
    std::uint8_t FrameCommand = 0;
    int Rises = 0;
    int Falls = 0;
    std::uint32_t Shift = 0;
    bool LatchPending = false; // a host bit was latched; its hold time runs
    std::int64_t LastLatch = 0;
    bool Driving = false;
    bool DriveLevel = true;
    std::uint16_t OutWord = 0;
    // The line as it stood before the last rising edge of a read frame: a
    // reader that samples before the chip's output is valid still sees it.
    bool LevelBeforeRise = true;
    std::int64_t LastReadRise = 0;

    // Latches and command history.
    std::uint16_t Latch877 = ChipMap::Blank;
    std::array<std::uint16_t, 8> Latches{};
    std::uint8_t EepromLatch = 0xFF;
    bool LastLoadWasData = false;
    int EraseSetUp = 0; // 87X: 1 after 0x01, 2 after 0x01 then 0x07
    // 87XA: a Bulk Erase command waits for the Begin Erase/Programming that runs it.
    bool BulkArmed = false;
    std::uint8_t BulkErase = 0;
    const char* BulkName = "";
    // End Programming discharges the array; the next frame must wait for it.
    bool Discharging = false;
    std::int64_t EndProgrammingAt = 0;
    std::int64_t DischargeNeeded = 0;

    TCycle Cycle;
    std::vector<TSimViolation> ViolationList;
};

} // namespace tolvik
