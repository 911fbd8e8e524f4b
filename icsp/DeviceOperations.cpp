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
    std::size_t queued = 0;
    for (const std::uint16_t address : addresses) {
        if (!MoveCounterTo(address))
            break;
        IcspSend(data ? IcspCommand::ReadDataData : IcspCommand::ReadDataProgram, 0, CommandOnly);
        QueueReadWord();
        ++queued;
    }
    const TSamples& samples = Lines_.Flush();
    std::vector<std::uint16_t> words;
    words.reserve(queued);
    std::size_t first = samples.Size() - queued * SamplesPerWord;
    for (std::size_t i = 0; i < queued; ++i, first += SamplesPerWord) {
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
    EndCycle(IcspCommand::EndProgramming);
}

void TIcsp::EndCycle(std::uint8_t endCommand) {
    IcspSend(endCommand, 0, CommandOnly);
    Pause(Timing.EndProgrammingRecoveryUs);
}

TCycleWaits TIcsp::Waits(const TPart& part) const {
    TCycleWaits waits = part.Family->Waits(Timing.Cycles);
    if (Timing.CycleScale != 1.0) {
        for (std::uint32_t TCycleWaits::*wait :
             {&TCycleWaits::ProgramWord, &TCycleWaits::ConfigLoad, &TCycleWaits::ConfigWord,
              &TCycleWaits::EepromByte, &TCycleWaits::EraseCycle})
            waits.*wait = ScaledWaitUs(waits.*wait, Timing.CycleScale);
    }
    return waits;
}

void TIcsp::RunCycle(const TWriteCycle& cycle, std::uint32_t waitUs) {
    IcspSend(cycle.Begin, 0, CommandOnly);
    Pause(waitUs);
    // A host-timed cycle (at least its minimum) ends with its End command.
    if (cycle.End != 0)
        EndCycle(cycle.End);
}

void TIcsp::ProgramCycle(const TPart& part, std::uint16_t word) {
    LoadProgramWord(word);
    RunCycle(part.Family->ProgramWrite, Waits(part).ProgramWord);
}

void TIcsp::LoadBlockLatches(std::span<const std::uint16_t> words) {
    // Load Data fills the latch of the counter's address; the cycle after it
    // writes the block at the counter with its low bits ignored.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i != 0)
            IncrementAddress();
        LoadProgramWord(words[i]);
    }
}

void TIcsp::ProgramBlock(const TPart& part, std::span<const std::uint16_t> words) {
    LoadBlockLatches(words);
    RunCycle(part.Family->ProgramWrite, Waits(part).ProgramWord);
}

void TIcsp::EraseProgramBlock(const TPart& part, std::span<const std::uint16_t> words) {
    LoadBlockLatches(words);
    RunCycle({IcspCommand::BeginEraseProgramming, 0}, Waits(part).EraseCycle);
}

void TIcsp::WriteConfigurationWord(const TPart& part, std::uint16_t word, std::uint16_t address) {
    const TPartFamily& family = *part.Family;
    if (address == ConfigWordAddress) {
        LoadConfiguration(word);
        Pause(Waits(part).ConfigLoad);
    }
    MoveInConfigSpace(address);
    if (family.ConfigWordFromOwnLatch) {
        // The word is programmed from its own address's write latch; Load
        // Configuration filled the latch of 0x2000 instead.
        LoadProgramWord(word);
    }
    // Otherwise the single data latch is kept across the increments.
    RunCycle(family.ConfigWrite, Waits(part).ConfigWord);
}

bool TIcsp::MoveCounterTo(std::uint16_t address, const TMoveReport& report) {
    const TCounterCursor::TMove move = Counter.PlanMove(address);
    if (move.Reenter)
        EnterProgramMode();
    if (move.LoadConfiguration)
        LoadConfiguration(BlankWord); // lands in a latch; nothing programs it
    const TMoveReport& to = report ? report : MoveWatcher;
    const bool isLong = move.Increments > MoveReportEvery;
    for (int i = 0; i < move.Increments; ++i) {
        if (isLong && i % MoveReportEvery == 0) {
            if (to)
                to(i, move.Increments);
            if (MoveStop && MoveStop())
                return false;
        }
        IncrementAddress();
    }
    return true;
}

void TIcsp::MoveInConfigSpace(std::uint16_t address) {
    // Load Configuration and at most eight increments: never a long move,
    // so never one a stop request ends.
    [[maybe_unused]] const bool reached = MoveCounterTo(address);
}

void TIcsp::WriteEepromByte(const TPart& part, std::uint8_t byte) {
    LoadDataByte(byte);
    RunCycle(part.Family->EepromWrite, Waits(part).EepromByte);
}

std::uint16_t TIcsp::ReadDeviceId() {
    EnterProgramMode();
    MoveInConfigSpace(DeviceIdAddress);
    return ReadProgramWord();
}

void TIcsp::EraseWholeChip(const TPart& part, bool keepEeprom) {
    DriveDataLow();
    switch (part.Family->Erase) {
    case TEraseAlgorithm::BulkEraseSequence:
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence(part); // the IDs go with it
        if (!keepEeprom)
            EraseDataMemory(part); // an unprotected chip keeps its EEPROM through the above
        break;
    case TEraseAlgorithm::ChipErase:
        EnterProgramMode();
        Pause(Timing.BeforeChipEraseUs);
        // From configuration space Chip Erase takes the IDs as well.
        LoadConfiguration(BlankWord);
        IcspSend(IcspCommand::ChipErase, 0, CommandOnly);
        Pause(Waits(part).EraseCycle);
        break;
    case TEraseAlgorithm::BulkEraseCommands:
        EnterProgramMode();
        BulkEraseCommands(part, keepEeprom);
        break;
    }
}

void TIcsp::BulkEraseCommands(const TPart& part, bool keepEeprom) {
    // From configuration space the program-memory erase takes the IDs and
    // the configuration words; a calibration word stays.
    LoadConfiguration(BlankWord);
    IcspSend(IcspCommand::BulkEraseProgram, 0, CommandOnly);
    Pause(Waits(part).EraseCycle);
    if (keepEeprom)
        return;
    IcspSend(IcspCommand::BulkEraseData, 0, CommandOnly);
    Pause(Waits(part).EraseCycle);
}

void TIcsp::EraseDataMemory(const TPart& part) {
    IcspSend(IcspCommand::LoadDataData, BlankWord, WithData);
    BulkEraseCycle(part);
}

void TIcsp::EraseDevice() {
    const TPart& part = SelectedPart();
    switch (part.Family->Erase) {
    case TEraseAlgorithm::BulkEraseSequence:
        DriveDataLow();
        Pause(Timing.DataLowBeforeEntryUs);
        EnterProgramMode();
        BulkEraseSequence(part);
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
        Pause(Waits(part).EraseCycle);
        EndProgramming();
        break;
    case TEraseAlgorithm::BulkEraseCommands:
        DriveDataLow();
        EnterProgramMode();
        BulkEraseCommands(part, false);
        break;
    }
}

void TIcsp::BulkEraseSequence(const TPart& part) {
    // The bulk erase that clears code protection: from the
    // configuration word's address, set-up steps around an erase cycle.
    LoadConfiguration(BlankWord);
    for (int i = 0; i < StepsToConfigWord; ++i)
        IncrementAddress();
    BulkEraseCycle(part);
}

void TIcsp::BulkEraseCycle(const TPart& part) {
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    BeginEraseProgramming();
    Pause(Waits(part).EraseCycle);
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    Pause(Timing.BulkEraseSettleUs);
}

void TIcsp::WriteWord(std::uint8_t high, std::uint8_t low, bool configurationWord) {
    const std::uint16_t value = WordValue(high, low);
    const TPart& part = SelectedPart();
    if (configurationWord)
        WriteConfigurationWord(part, value, ConfigWordAddress);
    else
        ProgramCycle(part, value);
}

bool TIcsp::VerifyWord(std::uint8_t high, std::uint8_t low) {
    return ReadProgramWord() == WordValue(high, low);
}

bool TIcsp::AdvanceAddress(std::uint16_t target, const TMoveReport& report) {
    return MoveCounterTo(target, report);
}

} // namespace tolvik
