#pragma once

#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <functional>
#include <memory>

namespace tolvik::test {

// Counts the writes to the port, so that a test can see that a command
// refused before it touched the chip.
class TWriteCounter final : public TPortBackend {
public:
    explicit TWriteCounter(TPortBackend& inner) : Inner(inner) {}
    void Out(std::uint16_t address, std::uint8_t value) override {
        ++Writes;
        Inner.Out(address, value);
        if (AfterWrite)
            AfterWrite();
    }
    std::uint8_t In(std::uint16_t address) override { return Inner.In(address); }
    bool DriverStarted() const override { return Inner.DriverStarted(); }
    std::string RefusalReason() const override { return Inner.RefusalReason(); }
    std::string Name() const override { return Inner.Name(); }

    long Writes = 0;
    // Told after each write has reached the chip.
    std::function<void()> AfterWrite;

private:
    TPortBackend& Inner;
};

// A simulated chip of the given part on the virtual clock, with the
// programmer's layers over it as a front end builds them.
struct TJobRig {
    explicit TJobRig(const TPart& chip, TSimSettings sim = {},
                     const TTimingProfile& timing = SpecTimingProfile);

    ProgrammerState State;
    TVirtualClock Clock;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::unique_ptr<TWriteCounter> Port;
    std::unique_ptr<TFixedDevice> Device;
    std::unique_ptr<TLineStack> Stack;
    TIcsp& Icsp() { return Stack->Icsp(); }
};

} // namespace tolvik::test
