#pragma once

#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <memory>

namespace tolvik::test {

// The part's name must be one the simulator knows, because the result is dereferenced directly.
inline TSimChip ChipOf(const TPart* variant) {
    return *SimChipNamed(variant->Name);
}

// Our host code (TIcsp) against the simulated chip, on any clock, used the
// way the programming run uses it.
class THostBench {
public:
    THostBench(const TPart* variant, TSimSettings settings, TClock& clock,
               const TTimingProfile& timing = SpecTimingProfile)
        : Device(*variant), Clock(clock) {
        settings.Chip = ChipOf(variant);
        // Must equal State.LptBase below, or the host's port accesses would miss the chip.
        settings.Base = 0x378;
        Chip = std::make_unique<TSimulatedTarget>(settings, clock);
        Stack = std::make_unique<TLineStack>(State, *Chip, Clock, Device, TLineRecorders{}, timing);
        Icsp = &Stack->Icsp();
        State.LptNumber = 1;
        State.LptBase = 0x378;
        Icsp->ExitProgramMode(); // the start-up line state
    }

    void Erase() { Icsp->EraseDevice(); }
    // Advance, write, verify and, after a match, Increment Address.
    bool Program(std::uint16_t address, std::uint16_t value) {
        [[maybe_unused]] const bool reached = Icsp->AdvanceAddress(address);
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value & 0xFF);
        Icsp->WriteWord(high, low, false);
        if (!Icsp->VerifyWord(high, low))
            return false;
        Icsp->IncrementAddress();
        return true;
    }
    bool ProgramConfiguration(std::uint16_t value) {
        const auto high = static_cast<std::uint8_t>(value >> 8);
        const auto low = static_cast<std::uint8_t>(value & 0xFF);
        Icsp->WriteWord(high, low, true); // the counter now stands at 0x2007
        return Icsp->VerifyWord(high, low);
    }

    std::string AllViolations() const {
        std::string all;
        for (const auto& v : Chip->Violations())
            all += std::to_string(v.TimeNs) + " ns: " + v.Reason + "\n";
        return all;
    }

    ProgrammerState State;
    TFixedDevice Device;
    TClock& Clock;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::unique_ptr<TLineStack> Stack;
    TIcsp* Icsp = nullptr;
};

} // namespace tolvik::test
