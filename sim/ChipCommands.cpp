#include "sim/ChipModel.h"

#include <bit>
#include <cmath>

namespace tolvik {

namespace {
namespace Cmd {
constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t EraseSetUp1 = 0x01; // 87X, 84A
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t LoadDataData = 0x03;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t ReadDataData = 0x05;
constexpr std::uint8_t IncrementAddress = 0x06;
constexpr std::uint8_t EraseSetUp2 = 0x07; // 87X, 84A
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t BulkEraseProgram = 0x09;
constexpr std::uint8_t BulkEraseData = 0x0B;
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F; // 87XA, 87/88
} // namespace Cmd

// After End Programming, before the next command.
constexpr std::int64_t DischargeMinNs = 100'000;
// 87/88: Begin Erase of a program address clears its row.
constexpr std::uint16_t RowWords = 32;

double Ms(std::int64_t ns) {
    return static_cast<double>(ns) / 1e6;
}
} // namespace

void TChipModel::Execute(std::uint8_t code, std::int64_t t) {
    const TSimFamily& family = Family();
    if (Cycle.Active && Cycle.AwaitsEnd) {
        if (code == family.EndCommand) {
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
        if (bulk) {
            BeginErase(t, BulkName, BulkErase, family.BulkEraseNs,
                       family.Begin08 == TSimBegin08::EraseOnly);
            return;
        }
        switch (family.Begin08) {
        case TSimBegin08::EraseProgram:
            BeginEraseProgramming(t, setUp == 2);
            return;
        case TSimBegin08::Program:
            BeginProgramming(t);
            return;
        case TSimBegin08::EraseOnly:
            BeginEraseHostTimed(t);
            return;
        }
        return;
    case Cmd::BeginProgrammingOnly:
        if (!family.ProgramOnly18)
            break;
        BeginProgrammingOnly(t);
        return;
    default:
        break;
    }
    if (family.EraseSetUpCommands && code == Cmd::EraseSetUp1) {
        EraseSetUp = 1;
        return;
    }
    if (family.EraseSetUpCommands && code == Cmd::EraseSetUp2) {
        EraseSetUp = setUp == 1 ? 2 : 0;
        return;
    }
    if (family.BulkNeedsBegin && (code == Cmd::BulkEraseProgram || code == Cmd::BulkEraseData)) {
        // A Bulk Erase only arms the erase; the Begin Erase/Programming that
        // follows runs it, and any other command disarms it.
        BulkArmed = true;
        if (code == Cmd::BulkEraseProgram) {
            BulkName = "Bulk Erase Program Memory";
            BulkErase = Mem.ProgramProtected(0) ? 0 : EraseProgram;
        } else {
            BulkName = "Bulk Erase Data Memory";
            BulkErase = Mem.DataProtected() ? 0 : EraseEeprom;
        }
        return;
    }
    if (family.BulkRunsAtOnce && (code == Cmd::BulkEraseProgram || code == Cmd::BulkEraseData)) {
        BulkEraseNow(t, code == Cmd::BulkEraseProgram);
        return;
    }
    if (family.ChipErase && code == Cmd::ChipErase) {
        // The IDs go too only when the address counter is in configuration space.
        BeginErase(t, "Chip Erase",
                   EraseProgram | EraseEeprom | EraseConfigWord |
                       (Pc >= ChipMap::ConfigBase ? EraseIds : 0),
                   family.ChipEraseNs);
        return;
    }
    if (family.EndCommand != 0 && code == family.EndCommand) {
        EndProgramming(t);
        return;
    }
    Violation(t, "undefined command 0x%02X for the %s: ignored", code, Mem.ChipFacts().Name);
}

bool TChipModel::AnyProtection() const {
    return Mem.ProgramProtected(static_cast<std::uint16_t>(Mem.ProgramWords() - 1)) ||
           Mem.DataProtected();
}

bool TChipModel::ProtectionEraseBlocked() const {
    return AnyProtection() && Family().ProtectedEraseIsSetting && !ProtectedEraseClears;
}

std::uint8_t TChipModel::ProgramEraseCoverage() const {
    if (Pc < ChipMap::ConfigBase)
        return EraseProgram;
    // From configuration space the configuration words and the IDs go too;
    // the calibration word only with the counter on it, or as a setting.
    std::uint8_t erase = EraseProgram | EraseConfigWord | EraseIds;
    if (Mem.ChipFacts().Calibration && (Pc == ChipMap::CalibrationAddress || !KeepsCalibration))
        erase |= EraseCalibration;
    return erase;
}

void TChipModel::BulkEraseNow(std::int64_t t, bool program) {
    if (program) {
        BeginErase(t, "Bulk Erase Program Memory", ProtectionEraseBlocked() ? 0 : ProgramEraseCoverage(),
                   Family().BulkEraseNs);
        return;
    }
    BeginErase(t, "Bulk Erase Data Memory", Mem.DataProtected() ? 0 : EraseEeprom,
               Family().BulkEraseNs);
}

void TChipModel::CompleteLoad(std::uint16_t value) {
    if (FrameCommand == Cmd::LoadDataData) {
        EepromLatch = static_cast<std::uint8_t>(value & 0xFF);
        LastLoadWasData = true;
        return;
    }
    LastLoadWasData = false;
    if (LatchCount() > 1)
        Latches[Pc % LatchCount()] = value;
    else
        Latch877 = value;
}

std::uint16_t TChipModel::ReadProgramSide(std::int64_t t) {
    if (Pc >= Mem.MapEnd()) {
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
    // The 87XA's latches read blank again after End Programming; on the
    // later multi-latch families that is a setting.
    if (LatchesBlankAfterWrite || &Family() == SimChipFacts(TSimChip::PIC16F877A).Family)
        ResetLatches();
    Discharging = true;
    EndProgrammingAt = t;
    DischargeNeeded = std::llround(static_cast<double>(DischargeMinNs) * Slow);
}

void TChipModel::AddCell(TCycle& cycle, std::uint16_t address, std::uint16_t value,
                         std::int64_t t) {
    if (address >= Mem.MapEnd()) {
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
    const auto latches = static_cast<std::uint16_t>(LatchCount());
    if (latches == 1) {
        AddCell(cycle, Pc, Latch877, t);
    } else if (Pc < ChipMap::ConfigBase) {
        // The whole block is written from the write latches.
        const auto block = static_cast<std::uint16_t>(Pc - Pc % latches);
        for (std::uint16_t i = 0; i < latches; ++i)
            AddCell(cycle, static_cast<std::uint16_t>(block + i), Latches[i], t);
    } else {
        // In configuration space only the location at PC is written.
        AddCell(cycle, Pc, Latches[Pc % latches], t);
    }
}

void TChipModel::BeginEraseProgramming(std::int64_t t, bool bulkSetUp) {
    TCycle cycle;
    cycle.Name = "Begin Erase/Programming";
    if (bulkSetUp && LastLoadWasData) {
        // The 87X data-memory bulk erase; like the 87XA's, it stays off while
        // data protection is on, which only the erase at 0x2007 clears.
        BeginErase(t, "data memory bulk erase", Mem.DataProtected() ? 0 : EraseEeprom,
                   Family().BulkEraseNs);
        return;
    }
    if (bulkSetUp && Pc == ChipMap::ConfigWordAddress) {
        // The 87X erase that clears code protection: everything but the
        // device ID, and data EEPROM only where CP or CPD was on (on an
        // unprotected chip that is a setting, off by default).
        std::uint8_t erase = EraseProgram | EraseConfigWord | EraseIds;
        if ((AnyProtection() && !ProtectionEraseBlocked()) || EraseEepromUnprotected)
            erase |= EraseEeprom;
        BeginErase(t, "bulk erase", erase, Family().BulkEraseNs);
        return;
    }
    if (bulkSetUp)
        Violation(t, "bulk erase set-up at 0x%04X, documented at 0x2007 only: word erase instead",
                  Pc);
    TargetCells(cycle, t);
    StartCycle(cycle, t, LastLoadWasData ? Family().Begin08DataNs : Family().Begin08ProgramNs);
}

void TChipModel::BeginProgramming(std::int64_t t) {
    TCycle cycle;
    cycle.Name = "Begin Programming";
    TargetCells(cycle, t);
    if (LastLoadWasData) {
        // A data EEPROM byte is erased and written in the one cycle.
        StartCycle(cycle, t, Family().Begin08DataNs);
        return;
    }
    cycle.AndMode = ClearsBitsOnly;
    cycle.BlankLatches = LatchesBlankAfterWrite;
    StartCycle(cycle, t,
               Family().ProgramTimeIsSetting ? Program62xANs : Family().Begin08ProgramNs);
}

void TChipModel::BeginEraseHostTimed(std::int64_t t) {
    TCycle cycle;
    cycle.Name = "Begin Erase";
    cycle.AwaitsEnd = true;
    if (LastLoadWasData) {
        if (!Mem.DataProtected())
            cycle.Writes[static_cast<std::size_t>(cycle.WriteCount++)] = {
                true, static_cast<std::uint16_t>(EepromCell()), 0xFF};
    } else if (Pc < ChipMap::ConfigBase && !Mem.ProgramProtected(Pc)) {
        cycle.Erase = EraseRow;
        cycle.RowStart = static_cast<std::uint16_t>(Pc - Pc % RowWords);
    }
    StartCycle(cycle, t, Family().Begin08DataNs);
}

void TChipModel::BeginProgrammingOnly(std::int64_t t) {
    TCycle cycle;
    cycle.Name = "Begin Programming Only";
    cycle.AndMode = true;
    TargetCells(cycle, t);
    cycle.AwaitsEnd = Family().ProgramOnlyHostTimed;
    StartCycle(cycle, t, Family().ProgramOnlyNs);
}

void TChipModel::BeginErase(std::int64_t t, const char* name, std::uint8_t erase,
                            std::int64_t nominalNs, bool awaitsEnd) {
    TCycle cycle;
    cycle.Name = name;
    cycle.Erase = erase;
    cycle.AwaitsEnd = awaitsEnd;
    StartCycle(cycle, t, nominalNs);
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
    if (Cycle.BlankLatches)
        ResetLatches();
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
    if (Cycle.Erase & EraseConfigWord && Mem.ChipFacts().Config2)
        eraseWord(ChipMap::Config2Address);
    if (Cycle.Erase & EraseIds)
        for (std::uint16_t a = 0; a < ChipMap::IdWords; ++a)
            eraseWord(static_cast<std::uint16_t>(ChipMap::ConfigBase + a));
    if (Cycle.Erase & EraseCalibration && Mem.ChipFacts().Calibration)
        eraseWord(ChipMap::CalibrationAddress);
    if (Cycle.Erase & EraseRow)
        for (std::uint16_t i = 0; i < RowWords; ++i)
            eraseWord(static_cast<std::uint16_t>(Cycle.RowStart + i));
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
