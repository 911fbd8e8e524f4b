#include "sim/ChipModel.h"

#include <bit>
#include <cmath>

namespace tolvik {

namespace {
namespace Cmd {
constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t EraseSetUp1 = 0x01; // 87X only
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t ReadDataData = 0x05;
constexpr std::uint8_t IncrementAddress = 0x06;
constexpr std::uint8_t EraseSetUp2 = 0x07; // 87X only
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t BulkEraseProgram = 0x09; // 87XA only
constexpr std::uint8_t BulkEraseData = 0x0B;    // 87XA only
constexpr std::uint8_t EndProgramming = 0x17;   // 87XA only
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F; // 87XA only
} // namespace Cmd

// Documented cycle durations (maximum, or the 87XA programming-only minimum).
constexpr std::int64_t EraseProgramNs = 8'000'000;
constexpr std::int64_t ProgramOnly877Ns = 4'000'000;
constexpr std::int64_t ProgramOnly877AMinNs = 1'000'000;
constexpr std::int64_t BulkEraseNs = 8'000'000;
// 87XA: after End Programming, before the next command.
constexpr std::int64_t DischargeMinNs = 100'000;

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}
} // namespace

void TChipModel::Execute(std::uint8_t code, std::int64_t t) {
    if (Cycle.Active && Cycle.AwaitsEnd) {
        if (code == Cmd::EndProgramming) {
            FinishCycle(!Cycle.Spoiled);
            EndProgramming(t);
            EraseSetUp = 0;
            return;
        }
        Violation(t, "command 0x%02X during %s, which waits for End Programming: cycle cut short",
                  code, Cycle.Name);
        FinishCycle(false);
    }
    const int setUp = EraseSetUp;
    EraseSetUp = 0;
    const bool bulk = BulkArmed;
    BulkArmed = false;
    switch (code) {
    case Cmd::LoadConfiguration:
        Pc = ChipMap::ConfigBase;
        [[fallthrough]];
    case Cmd::LoadDataProgram:
    case Cmd::LoadDataData:
        Frame = TFrame::LoadData;
        FrameCommand = code;
        return;
    case Cmd::ReadDataProgram:
        OutWord = ReadProgramSide(t);
        Frame = TFrame::ReadData;
        FrameCommand = code;
        return;
    case Cmd::ReadDataData:
        OutWord = ReadDataSide();
        Frame = TFrame::ReadData;
        FrameCommand = code;
        return;
    case Cmd::IncrementAddress:
        Increment();
        return;
    case Cmd::BeginEraseProgramming:
        if (bulk)
            BeginErase(t, BulkName, BulkErase);
        else
            BeginEraseProgramming(t, setUp == 2);
        return;
    case Cmd::BeginProgrammingOnly:
        BeginProgrammingOnly(t);
        return;
    default:
        break;
    }
    if (!IsA()) {
        if (code == Cmd::EraseSetUp1) {
            EraseSetUp = 1;
            return;
        }
        if (code == Cmd::EraseSetUp2) {
            EraseSetUp = setUp == 1 ? 2 : 0;
            return;
        }
    } else {
        switch (code) {
        // A Bulk Erase only arms the erase; the Begin Erase/Programming that
        // follows runs it, and any other command disarms it.
        case Cmd::BulkEraseProgram:
            BulkArmed = true;
            BulkName = "Bulk Erase Program Memory";
            BulkErase = Mem.ProgramProtected(0) ? 0 : EraseProgram;
            return;
        case Cmd::BulkEraseData:
            BulkArmed = true;
            BulkName = "Bulk Erase Data Memory";
            BulkErase = Mem.DataProtected() ? 0 : EraseEeprom;
            return;
        case Cmd::ChipErase:
            // The IDs go too only when the address counter is in configuration space.
            BeginErase(t, "Chip Erase",
                       EraseProgram | EraseEeprom | EraseConfigWord |
                           (Pc >= ChipMap::ConfigBase ? EraseIds : 0));
            return;
        case Cmd::EndProgramming:
            EndProgramming(t);
            return;
        default:
            break;
        }
    }
    Violation(t, "undefined command 0x%02X for the %s: ignored", code, Mem.ChipFacts().Name);
}

void TChipModel::CompleteLoad(std::uint16_t value) {
    if (FrameCommand == Cmd::LoadDataData) {
        EepromLatch = static_cast<std::uint8_t>(value & 0xFF);
        LastLoadWasData = true;
        return;
    }
    LastLoadWasData = false;
    if (IsA())
        Latches[Pc & 7] = value;
    else
        Latch877 = value;
}

std::uint16_t TChipModel::ReadProgramSide(std::int64_t t) {
    if (Pc >= ChipMap::FirstUnmapped) {
        Violation(t, "Read Data at 0x%04X, outside the implemented map", Pc);
        return ChipMap::Blank;
    }
    if (Mem.Unimplemented(Pc)) {
        Violation(t, "Read Data at 0x%04X, beyond the %s's %u words of program memory", Pc,
                  Mem.ChipFacts().Name, Mem.ProgramWords());
        return ChipMap::Blank;
    }
    if (Mem.ProgramProtected(Pc))
        return 0;
    return Mem.Word(Pc);
}

std::uint16_t TChipModel::ReadDataSide() {
    return Mem.DataProtected() ? 0 : Mem.EepromByte(EepromCell());
}

void TChipModel::Increment() {
    // Program memory wraps within 0x0000..0x1FFF, configuration space within
    // 0x2000..0x3FFF; only leaving programming mode returns to 0.
    if (Pc < ChipMap::ConfigBase)
        Pc = static_cast<std::uint16_t>((Pc + 1) & 0x1FFF);
    else
        Pc = static_cast<std::uint16_t>(ChipMap::ConfigBase | ((Pc + 1) & 0x1FFF));
}

void TChipModel::ResetLatches() {
    Latches.fill(ChipMap::Blank);
}

void TChipModel::EndProgramming(std::int64_t t) {
    ResetLatches();
    Discharging = true;
    EndProgrammingAt = t;
    DischargeNeeded = std::llround(static_cast<double>(DischargeMinNs) * Slow);
}

void TChipModel::AddCell(TCycle& cycle, std::uint16_t address, std::uint16_t value,
                         std::int64_t t) {
    if (address >= ChipMap::FirstUnmapped) {
        Violation(t, "%s at 0x%04X, outside the implemented map: nothing written", cycle.Name,
                  address);
        return;
    }
    if (Mem.Unimplemented(address)) {
        Violation(t, "%s at 0x%04X, beyond the %s's %u words of program memory: nothing written",
                  cycle.Name, address, Mem.ChipFacts().Name, Mem.ProgramWords());
        return;
    }
    if (!Mem.Writable(address) || Mem.ProgramProtected(address))
        return;
    cycle.Writes[static_cast<std::size_t>(cycle.WriteCount++)] = {false, address, value};
}

// The cells a Begin command writes, from the latch the last Load filled.
void TChipModel::TargetCells(TCycle& cycle, std::int64_t t) {
    if (LastLoadWasData) {
        if (!Mem.DataProtected())
            cycle.Writes[static_cast<std::size_t>(cycle.WriteCount++)] = {
                true, static_cast<std::uint16_t>(EepromCell()), EepromLatch};
        return;
    }
    if (!IsA()) {
        AddCell(cycle, Pc, Latch877, t);
    } else if (Pc < ChipMap::ConfigBase) {
        // The 87XA writes the whole 8-word block from its write latches.
        const auto block = static_cast<std::uint16_t>(Pc & ~7U);
        for (std::uint16_t i = 0; i < 8; ++i)
            AddCell(cycle, static_cast<std::uint16_t>(block + i), Latches[i], t);
    } else {
        // In configuration space only the location at PC is written.
        AddCell(cycle, Pc, Latches[Pc & 7], t);
    }
}

void TChipModel::BeginEraseProgramming(std::int64_t t, bool bulkSetUp) {
    TCycle cycle;
    cycle.Name = "Begin Erase/Programming";
    if (bulkSetUp && LastLoadWasData) {
        // The 87X data-memory bulk erase; like the 87XA's, it stays off while
        // data protection is on, which only the erase at 0x2007 clears.
        BeginErase(t, "data memory bulk erase", Mem.DataProtected() ? 0 : EraseEeprom);
        return;
    }
    if (bulkSetUp && Pc == ChipMap::ConfigWordAddress) {
        // The 87X erase that clears code protection: everything but the
        // device ID, and data EEPROM only where CP or CPD was on (on an
        // unprotected chip that is a setting, off by default).
        const bool anyProtection =
            Mem.ProgramProtected(static_cast<std::uint16_t>(Mem.ProgramWords() - 1)) ||
            Mem.DataProtected();
        std::uint8_t erase = EraseProgram | EraseConfigWord | EraseIds;
        if (anyProtection || EraseEepromUnprotected)
            erase |= EraseEeprom;
        BeginErase(t, "bulk erase", erase);
        return;
    }
    if (bulkSetUp)
        Violation(t, "bulk erase set-up at 0x%04X, documented at 0x2007 only: word erase instead",
                  Pc);
    TargetCells(cycle, t);
    StartCycle(cycle, t, EraseProgramNs);
}

void TChipModel::BeginProgrammingOnly(std::int64_t t) {
    TCycle cycle;
    cycle.Name = "Begin Programming Only";
    cycle.AndMode = true;
    TargetCells(cycle, t);
    if (IsA()) {
        cycle.AwaitsEnd = true;
        StartCycle(cycle, t, ProgramOnly877AMinNs);
    } else {
        StartCycle(cycle, t, ProgramOnly877Ns);
    }
}

void TChipModel::BeginErase(std::int64_t t, const char* name, std::uint8_t erase) {
    TCycle cycle;
    cycle.Name = name;
    cycle.Erase = erase;
    StartCycle(cycle, t, BulkEraseNs);
}

void TChipModel::StartCycle(const TCycle& cycle, std::int64_t t, std::int64_t nominalNs) {
    Cycle = cycle;
    Cycle.Active = true;
    Cycle.Start = t;
    Cycle.Duration = std::llround(static_cast<double>(nominalNs) * Slow);
}

void TChipModel::Settle() {
    SettleAt(Clk.NowNanoseconds());
}

void TChipModel::SettleAt(std::int64_t t) {
    if (Cycle.Active && !Cycle.AwaitsEnd && t - Cycle.Start >= Cycle.Duration)
        FinishCycle(true);
}

// A clock edge while a cycle may still run.
void TChipModel::Disturb(std::int64_t t) {
    SettleAt(t);
    if (!Cycle.Active)
        return;
    const std::int64_t elapsed = t - Cycle.Start;
    if (!Cycle.AwaitsEnd) {
        Violation(t, "clock edge %.3f ms into %s (%.3f ms): command during a busy cycle, cut short",
                  Ms(elapsed), Cycle.Name, Ms(Cycle.Duration));
        FinishCycle(false);
        return;
    }
    if (!Cycle.EdgeSeen) {
        Cycle.EdgeSeen = true;
        if (elapsed < Cycle.Duration) {
            Violation(t, "next command %.3f ms after %s (at least %.3f ms): cut short", Ms(elapsed),
                      Cycle.Name, Ms(Cycle.Duration));
            Cycle.Spoiled = true;
        }
    }
}

// A cycle cut short leaves each cell it touched either unchanged or, as a
// setting, a seeded mix of old and new bits: neither of the two where the
// values differ in two bits or more, otherwise the old value.
std::uint16_t TChipModel::Failed(std::uint16_t oldValue, std::uint16_t newValue,
                                 std::uint16_t mask) {
    if (FailedCell == TFailedCellMode::Unchanged || oldValue == newValue)
        return oldValue;
    const auto pick = static_cast<std::uint16_t>(MixRng.Next() & mask);
    auto mixed = static_cast<std::uint16_t>((oldValue & pick) | (newValue & ~pick & mask));
    const auto differ = static_cast<std::uint16_t>(oldValue ^ newValue);
    if (mixed != oldValue && mixed != newValue)
        return mixed;
    // One bit apart there is no third value; a failed cell never reads as written.
    if (std::popcount(differ) < 2)
        return oldValue;
    const auto lowest = static_cast<std::uint16_t>(differ & (~differ + 1));
    return static_cast<std::uint16_t>(oldValue ^ lowest);
}

void TChipModel::FinishCycle(bool ok) {
    Cycle.Active = false;
    const bool mix = !ok && FailedCell == TFailedCellMode::SeededMix;
    if (!ok && !mix)
        return;
    const auto eraseWord = [&](std::uint16_t address) {
        const std::uint16_t old = Mem.Word(address);
        Mem.Store(address, ok ? ChipMap::Blank : Failed(old, ChipMap::Blank, ChipMap::WordMask));
    };
    if (Cycle.Erase & EraseProgram)
        for (std::uint16_t a = 0; a < Mem.ProgramWords(); ++a)
            eraseWord(a);
    if (Cycle.Erase & EraseEeprom)
        for (int a = 0; a < Mem.EepromBytes(); ++a)
            Mem.StoreEeprom(
                a, ok ? 0xFF : static_cast<std::uint8_t>(Failed(Mem.EepromByte(a), 0xFF, 0xFF)));
    if (Cycle.Erase & EraseConfigWord)
        eraseWord(ChipMap::ConfigWordAddress);
    if (Cycle.Erase & EraseIds)
        for (std::uint16_t a = 0; a < ChipMap::IdWords; ++a)
            eraseWord(static_cast<std::uint16_t>(ChipMap::ConfigBase + a));
    for (int i = 0; i < Cycle.WriteCount; ++i) {
        const TCellWrite& w = Cycle.Writes[static_cast<std::size_t>(i)];
        if (w.Eeprom) {
            const std::uint8_t old = Mem.EepromByte(w.Address);
            auto target = static_cast<std::uint8_t>(Cycle.AndMode ? (old & w.Value) : w.Value);
            Mem.StoreEeprom(w.Address,
                            ok ? target : static_cast<std::uint8_t>(Failed(old, target, 0xFF)));
        } else {
            const std::uint16_t old = Mem.Word(w.Address);
            auto target = static_cast<std::uint16_t>(Cycle.AndMode ? (old & w.Value) : w.Value);
            Mem.Store(w.Address, ok ? target : Failed(old, target, ChipMap::WordMask));
        }
    }
}

} // namespace tolvik
