#pragma once

#include "icsp/PortBackend.h"
#include "icsp/ProgrammerState.h"
#include "timing/Clock.h"

#include <array>
#include <cstdint>

namespace tolvik {

enum class TDeviceVariant { PIC16F877, PIC16F877A };

// Whoever drives the programmer says which variant is selected now. The
// device operations ask at every erase and every word, and never keep the
// answer: the user may change it between two operations.
class TDeviceSelection {
public:
    virtual ~TDeviceSelection() = default;
    virtual TDeviceVariant SelectedVariant() const = 0;
};

// ICSP command codes as the programming specifications number them.
namespace IcspCommand {
constexpr std::uint8_t LoadConfiguration = 0x00;
constexpr std::uint8_t BulkEraseSetup1 = 0x01;
constexpr std::uint8_t LoadDataProgram = 0x02;
constexpr std::uint8_t ReadDataProgram = 0x04;
constexpr std::uint8_t IncrementAddress = 0x06;
constexpr std::uint8_t BulkEraseSetup2 = 0x07;
constexpr std::uint8_t BeginEraseProgramming = 0x08;
constexpr std::uint8_t EndProgramming = 0x17;
constexpr std::uint8_t BeginProgrammingOnly = 0x18;
constexpr std::uint8_t ChipErase = 0x1F;
} // namespace IcspCommand

// One register write.
struct TLineWrite {
    std::uint16_t Address;
    std::uint8_t Value;
};

// The writes of ReleaseLines for a port at base, for a caller that cannot go
// through TIcsp (a signal handler ending the process).
std::array<TLineWrite, 2> ReleaseLinesWrites(std::uint16_t base);

// The programming lines on the port at State.LptBase, the serial transfer
// over them, and the device operations. Every operation writes the port
// through PortOut/PortIn and waits through the clock it was given.
class TIcsp {
public:
    TIcsp(ProgrammerState& state, TPortBackend& port, TClock& clock,
          const TDeviceSelection& device)
        : State(state), Port(port), Clock(clock), Device(device) {}

    // Lines
    void PortOut(std::uint16_t address, std::uint8_t value);
    std::uint8_t PortIn(std::uint16_t address);
    void ShortDelay(); // 50 us
    void LongDelay();  // 2000 us
    void EnterProgramMode();
    void ExitProgramMode();
    void ResetTarget();
    void ReleaseLines();
    void ReleaseDataLine();
    void DriveDataLow();

    // Serial transfer
    void SendBit(int bit);
    void IcspSend(std::uint8_t command, std::uint16_t data, int mode);
    std::uint16_t IcspReadWord();

    // Device operations
    void EraseDevice();
    void BulkEraseSequence();
    // On the PIC16F877A the configuration word is loaded once more with Load
    // Data after the seventh Increment Address: the chip programs 0x2007
    // from that address's own write latch.
    void WriteWord(std::uint8_t high, std::uint8_t low);
    bool VerifyWord(std::uint8_t high, std::uint8_t low);
    // Steps the chip's counter up to TargetAddress. A TargetAddress below
    // DeviceAddress, or any record after a configuration word, first
    // re-enters programming mode (counter 0) and sets DeviceAddress to 0.
    void AdvanceAddress();

    ProgrammerState& GetState() { return State; }
    TClock& GetClock() { return Clock; }
    TPortBackend& GetPort() { return Port; }
    TDeviceVariant SelectedVariant() const { return Device.SelectedVariant(); }

private:
    ProgrammerState& State;
    TPortBackend& Port;
    TClock& Clock;
    const TDeviceSelection& Device;
};

} // namespace tolvik
