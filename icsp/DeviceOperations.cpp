#include "icsp/Icsp.h"

namespace tolvik {

namespace {

using IcspFrame::CommandOnly;
using IcspFrame::WithData;

std::uint16_t WordValue(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high * 256 + low);
}

} // namespace

void TIcsp::LoadConfiguration(std::uint16_t word) {
    IcspSend(IcspCommand::LoadConfiguration, word, WithData);
    Counter.AtConfigSpace();
}

void TIcsp::LoadProgramWord(std::uint16_t word) {
    IcspSend(IcspCommand::LoadDataProgram, word, WithData);
}

void TIcsp::IncrementAddress() {
    IcspSend(IcspCommand::IncrementAddress, 0, CommandOnly);
    Counter.Stepped();
}

std::uint16_t TIcsp::ReadProgramWord() {
    IcspSend(IcspCommand::ReadDataProgram, 0, CommandOnly);
    return IcspReadWord();
}

void TIcsp::LoadDataByte(std::uint8_t byte) {
    IcspSend(IcspCommand::LoadDataData, byte, WithData);
}

std::uint8_t TIcsp::ReadDataByte() {
    IcspSend(IcspCommand::ReadDataData, 0, CommandOnly);
    return static_cast<std::uint8_t>(IcspReadWord() & 0xFF);
}

void TIcsp::BeginProgrammingOnly() {
    IcspSend(IcspCommand::BeginProgrammingOnly, 0, CommandOnly);
}

void TIcsp::BeginEraseProgramming() {
    IcspSend(IcspCommand::BeginEraseProgramming, 0, CommandOnly);
}

void TIcsp::EndProgramming() {
    IcspSend(IcspCommand::EndProgramming, 0, CommandOnly);
    Pause(Timing.EndProgrammingRecoveryUs);
}

void TIcsp::ProgramCycle(TDeviceVariant variant, std::uint16_t word) {
    LoadProgramWord(word);
    BeginProgrammingOnly();
    if (variant == TDeviceVariant::PIC16F877A) {
        // The 87XA times a programming-only cycle from the host: at least
        // 1 ms, ended by End Programming.
        Pause(Timing.ProgramCycle877AUs);
        EndProgramming();
    } else {
        Pause(Timing.ProgramCycle877Us);
    }
}

void TIcsp::ProgramBlock(const std::array<std::uint16_t, Pic16F877AFacts.WriteLatchWords>& words) {
    // Load Data fills the latch of the counter's address; Begin Programming
    // Only writes the block at the counter with its low three bits ignored.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            IncrementAddress();
        LoadProgramWord(words[i]);
    }
    BeginProgrammingOnly();
    Pause(Timing.ProgramCycle877AUs);
    EndProgramming();
}

void TIcsp::WriteConfigurationWord(TDeviceVariant variant, std::uint16_t word) {
    LoadConfiguration(word);
    if (variant == TDeviceVariant::PIC16F877A) {
        Pause(Timing.ConfigLoad877AUs);
        for (int i = 0; i < StepsToConfigWord; ++i)
            IncrementAddress();
        // The 87XA programs 0x2007 from that address's own write latch;
        // Load Configuration filled the latch of 0x2000 instead.
        LoadProgramWord(word);
        BeginEraseProgramming();
        Pause(Timing.ConfigCycle877AUs);
    } else {
        // The 87X keeps its single data latch across the increments.
        for (int i = 0; i < StepsToConfigWord; ++i)
            IncrementAddress();
        BeginProgrammingOnly();
        Pause(Timing.ConfigCycle877Us);
    }
}

void TIcsp::MoveCounterTo(std::uint16_t address) {
    const TCounterCursor::TMove move = Counter.PlanMove(address);
    if (move.Reenter)
        EnterProgramMode();
    if (move.LoadConfiguration)
        LoadConfiguration(BlankWord); // lands in a latch; nothing programs it
    for (int i = 0; i < move.Increments; ++i)
        IncrementAddress();
}

void TIcsp::WriteEepromByte(std::uint8_t byte) {
    LoadDataByte(byte);
    BeginEraseProgramming();
    Pause(Timing.EepromCycleUs);
}

std::uint16_t TIcsp::ReadDeviceId() {
    EnterProgramMode();
    MoveCounterTo(DeviceIdAddress);
    return ReadProgramWord();
}

void TIcsp::EraseWholeChip(TDeviceVariant variant, bool keepEeprom) {
    DriveDataLow();
    if (variant == TDeviceVariant::PIC16F877) {
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence(); // the IDs go with it
        if (!keepEeprom)
            EraseDataMemory(); // an unprotected 87X keeps its EEPROM through the above
    } else {
        EnterProgramMode();
        Pause(Timing.BeforeChipEraseUs);
        // From configuration space Chip Erase takes the IDs as well.
        LoadConfiguration(BlankWord);
        IcspSend(IcspCommand::ChipErase, 0, CommandOnly);
        Pause(Timing.ChipEraseCycleUs);
    }
}

void TIcsp::EraseDataMemory() {
    IcspSend(IcspCommand::LoadDataData, BlankWord, WithData);
    BulkEraseCycle();
}

void TIcsp::EraseDevice() {
    const TDeviceVariant variant = Device.SelectedVariant();
    if (variant == TDeviceVariant::PIC16F877) {
        DriveDataLow();
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence();
        ExitProgramMode();
        Pause(Timing.EraseOffUs);
        EnterProgramMode();
        Pause(Timing.EraseReentryUs);
    } else {
        DriveDataLow();
        EnterProgramMode();
        Pause(Timing.BeforeChipEraseUs);
        IcspSend(IcspCommand::ChipErase, 0, CommandOnly);
        Pause(Timing.ChipEraseCycleUs);
        EndProgramming();
    }
}

void TIcsp::BulkEraseSequence() {
    // The PIC16F87X erase that clears code protection: from the
    // configuration word's address, set-up steps around an erase cycle.
    LoadConfiguration(BlankWord);
    for (int i = 0; i < StepsToConfigWord; ++i)
        IncrementAddress();
    BulkEraseCycle();
}

void TIcsp::BulkEraseCycle() {
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    BeginEraseProgramming();
    Pause(Timing.BulkEraseCycleUs);
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    Pause(Timing.BulkEraseSettleUs);
}

void TIcsp::WriteWord(std::uint8_t high, std::uint8_t low) {
    const std::uint16_t value = WordValue(high, low);
    const TDeviceVariant variant = Device.SelectedVariant();
    if (State.ConfigWordMode)
        WriteConfigurationWord(variant, value);
    else
        ProgramCycle(variant, value);
}

bool TIcsp::VerifyWord(std::uint8_t high, std::uint8_t low) {
    return ReadProgramWord() == WordValue(high, low);
}

void TIcsp::AdvanceAddress() {
    MoveCounterTo(State.TargetAddress);
}

} // namespace tolvik
