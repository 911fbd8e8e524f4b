#include "icsp/Icsp.h"

namespace tolvik {

namespace {

constexpr int WithData = 1;
constexpr int CommandOnly = 2;

// Load Configuration puts the counter at 0x2000; seven increments reach the
// configuration word at 0x2007.
constexpr int StepsToConfigWord = 7;
constexpr std::uint16_t BlankWord = 0x3FFF;

std::uint16_t WordValue(std::uint8_t high, std::uint8_t low) {
    return static_cast<std::uint16_t>(high * 256 + low);
}

} // namespace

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
        IcspSend(IcspCommand::EndProgramming, 0, CommandOnly);
        Pause(Timing.EndProgrammingRecoveryUs);
    }
}

void TIcsp::BulkEraseSequence() {
    // The PIC16F87X erase that clears code protection: from the
    // configuration word's address, set-up steps around an erase cycle.
    IcspSend(IcspCommand::LoadConfiguration, BlankWord, WithData);
    for (int i = 0; i < StepsToConfigWord; ++i)
        IcspSend(IcspCommand::IncrementAddress, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    IcspSend(IcspCommand::BeginEraseProgramming, 0, CommandOnly);
    Pause(Timing.BulkEraseCycleUs);
    IcspSend(IcspCommand::BulkEraseSetup1, 0, CommandOnly);
    IcspSend(IcspCommand::BulkEraseSetup2, 0, CommandOnly);
    Pause(Timing.BulkEraseSettleUs);
}

void TIcsp::WriteWord(std::uint8_t high, std::uint8_t low) {
    const std::uint16_t value = WordValue(high, low);
    const TDeviceVariant variant = Device.SelectedVariant();
    if (!State.ConfigWordMode) {
        IcspSend(IcspCommand::LoadDataProgram, value, WithData);
        IcspSend(IcspCommand::BeginProgrammingOnly, 0, CommandOnly);
        if (variant == TDeviceVariant::PIC16F877A) {
            // The 87XA times a programming-only cycle from the host: at
            // least 1 ms, ended by End Programming.
            Pause(Timing.ProgramCycle877AUs);
            IcspSend(IcspCommand::EndProgramming, 0, CommandOnly);
            Pause(Timing.EndProgrammingRecoveryUs);
        } else {
            Pause(Timing.ProgramCycle877Us);
        }
        return;
    }

    IcspSend(IcspCommand::LoadConfiguration, value, WithData);
    if (variant == TDeviceVariant::PIC16F877A) {
        Pause(Timing.ConfigLoad877AUs);
        for (int i = 0; i < StepsToConfigWord; ++i)
            IcspSend(IcspCommand::IncrementAddress, 0, CommandOnly);
        // The 87XA programs 0x2007 from that address's own write latch;
        // Load Configuration filled the latch of 0x2000 instead.
        IcspSend(IcspCommand::LoadDataProgram, value, WithData);
        IcspSend(IcspCommand::BeginEraseProgramming, 0, CommandOnly);
        Pause(Timing.ConfigCycle877AUs);
    } else {
        // The 87X keeps its single data latch across the increments.
        for (int i = 0; i < StepsToConfigWord; ++i)
            IcspSend(IcspCommand::IncrementAddress, 0, CommandOnly);
        IcspSend(IcspCommand::BeginProgrammingOnly, 0, CommandOnly);
        Pause(Timing.ConfigCycle877Us);
    }
    // The chip's counter now stands at 0x2007. The caller, who keeps
    // DeviceAddress, says so there; the next program record then starts over.
}

bool TIcsp::VerifyWord(std::uint8_t high, std::uint8_t low) {
    IcspSend(IcspCommand::ReadDataProgram, 0, CommandOnly);
    const std::uint16_t w = IcspReadWord();
    return w == WordValue(high, low);
}

void TIcsp::AdvanceAddress() {
    // The counter only moves forward by command. A record below where the
    // chip stands (which includes every record after the configuration word,
    // where the counter is at 0x2007) starts again from the counter's reset
    // value 0, which re-entering programming mode gives.
    if (State.TargetAddress < State.DeviceAddress) {
        EnterProgramMode();
        State.DeviceAddress = 0;
    }
    while (State.DeviceAddress != State.TargetAddress) {
        ++State.DeviceAddress;
        IcspSend(IcspCommand::IncrementAddress, 0, CommandOnly);
    }
}

} // namespace tolvik
