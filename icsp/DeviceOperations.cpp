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

std::vector<std::uint16_t> TIcsp::ReadRun(std::span<const std::uint16_t> addresses, bool data) {
    for (const std::uint16_t address : addresses) {
        MoveCounterTo(address);
        IcspSend(data ? IcspCommand::ReadDataData : IcspCommand::ReadDataProgram, 0, CommandOnly);
        QueueReadWord();
    }
    const TSamples& samples = Lines_.Flush();
    std::vector<std::uint16_t> words;
    words.reserve(addresses.size());
    std::size_t first = samples.Size() - addresses.size() * SamplesPerWord;
    for (std::size_t i = 0; i < addresses.size(); ++i, first += SamplesPerWord) {
        const std::uint16_t word = WordFromSamples(samples, first);
        words.push_back(data ? static_cast<std::uint16_t>(word & 0xFF) : word);
    }
    return words;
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

void TIcsp::ProgramCycle(const TPart& part, std::uint16_t word) {
    LoadProgramWord(word);
    BeginProgrammingOnly();
    Pause(Timing.*part.Family->ProgramCycleWait);
    // A host-timed cycle (at least its minimum) ends with End Programming.
    if (part.Family->ProgramCycle == TProgramCycleKind::EndedByEndProgramming)
        EndProgramming();
}

void TIcsp::ProgramBlock(const TPart& part, std::span<const std::uint16_t> words) {
    // Load Data fills the latch of the counter's address; Begin Programming
    // Only writes the block at the counter with its low bits ignored.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            IncrementAddress();
        LoadProgramWord(words[i]);
    }
    BeginProgrammingOnly();
    Pause(Timing.*part.Family->ProgramCycleWait);
    EndProgramming();
}

void TIcsp::WriteConfigurationWord(const TPart& part, std::uint16_t word) {
    const TPartFamily& family = *part.Family;
    LoadConfiguration(word);
    if (family.ConfigLoadWait != nullptr)
        Pause(Timing.*family.ConfigLoadWait);
    for (int i = 0; i < StepsToConfigWord; ++i)
        IncrementAddress();
    if (family.ConfigWordFromOwnLatch) {
        // 0x2007 is programmed from its own write latch; Load Configuration
        // filled the latch of 0x2000 instead.
        LoadProgramWord(word);
        BeginEraseProgramming();
    } else {
        // The single data latch is kept across the increments.
        BeginProgrammingOnly();
    }
    Pause(Timing.*family.ConfigCycleWait);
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

void TIcsp::EraseWholeChip(const TPart& part, bool keepEeprom) {
    DriveDataLow();
    switch (part.Family->Erase) {
    case TEraseAlgorithm::BulkEraseSequence:
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence(); // the IDs go with it
        if (!keepEeprom)
            EraseDataMemory(); // an unprotected chip keeps its EEPROM through the above
        break;
    case TEraseAlgorithm::ChipErase:
        EnterProgramMode();
        Pause(Timing.BeforeChipEraseUs);
        // From configuration space Chip Erase takes the IDs as well.
        LoadConfiguration(BlankWord);
        IcspSend(IcspCommand::ChipErase, 0, CommandOnly);
        Pause(Timing.ChipEraseCycleUs);
        break;
    }
}

void TIcsp::EraseDataMemory() {
    IcspSend(IcspCommand::LoadDataData, BlankWord, WithData);
    BulkEraseCycle();
}

void TIcsp::EraseDevice() {
    switch (Device.SelectedPart().Family->Erase) {
    case TEraseAlgorithm::BulkEraseSequence:
        DriveDataLow();
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence();
        ExitProgramMode();
        Pause(Timing.EraseOffUs);
        EnterProgramMode();
        Pause(Timing.EraseReentryUs);
        break;
    case TEraseAlgorithm::ChipErase:
        DriveDataLow();
        EnterProgramMode();
        Pause(Timing.BeforeChipEraseUs);
        IcspSend(IcspCommand::ChipErase, 0, CommandOnly);
        Pause(Timing.ChipEraseCycleUs);
        EndProgramming();
        break;
    }
}

void TIcsp::BulkEraseSequence() {
    // The bulk erase that clears code protection: from the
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

void TIcsp::WriteWord(std::uint8_t high, std::uint8_t low, bool configurationWord) {
    const std::uint16_t value = WordValue(high, low);
    const TPart& part = Device.SelectedPart();
    if (configurationWord)
        WriteConfigurationWord(part, value);
    else
        ProgramCycle(part, value);
}

bool TIcsp::VerifyWord(std::uint8_t high, std::uint8_t low) {
    return ReadProgramWord() == WordValue(high, low);
}

void TIcsp::AdvanceAddress(std::uint16_t target) {
    MoveCounterTo(target);
}

} // namespace tolvik
