#include "icsp/StepCosts.h"

#include "icsp/Icsp.h"

namespace tolvik {

namespace {

// Lines that only add up the holds asked of them; every sample reads low.
class THoldMeter final : public TProgrammingLines {
public:
    void Set(std::span<const TLineLevel> /*levels*/) override {}
    void Hold(std::uint32_t us) override { HeldNs += std::int64_t{us} * 1000; }
    void HoldNanoseconds(std::uint32_t ns) override { HeldNs += ns; }
    void Sample() override { Pending.Add(false); }
    const TSamples& Flush() override {
        Flushed = Pending;
        Pending.Clear();
        return Flushed;
    }
    bool Switches(TLine /*line*/) const override { return true; }

    std::int64_t HeldNs = 0;

private:
    TSamples Pending;
    TSamples Flushed;
};

} // namespace

TStepCosts RunStepCosts(const TTimingProfile& timing, const TPart& part) {
    THoldMeter meter;
    const TFixedDevice device(part);
    TIcsp icsp(meter, device, timing);
    TStepCosts costs;
    icsp.EraseDevice();
    costs.EraseNs = meter.HeldNs;
    meter.HeldNs = 0;
    icsp.IncrementAddress();
    costs.IncrementNs = meter.HeldNs;
    meter.HeldNs = 0;
    icsp.ProgramCycle(part, BlankWord);
    icsp.ReadProgramWord();
    icsp.IncrementAddress();
    costs.WordNs = meter.HeldNs;
    return costs;
}

} // namespace tolvik
