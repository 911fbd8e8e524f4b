// Programs a full 8K-word image through the real host code into the
// simulated chip, in virtual time, and reports the CPU time it took.
#include "host/LptPorts.h"
#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <cstdio>
#include <ctime>

namespace {

using namespace tolvik;

double CpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

constexpr std::uint16_t Words = 8192;

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & 0x3FFF);
}

// Returns false when the chip does not hold the image or saw a violation.
bool Run(const TPart* variant, const char* name) {
    TVirtualClock clock;
    TSimSettings settings;
    settings.Chip = *SimChipNamed(variant->Name);
    TSimulatedTarget chip(settings, clock);
    ProgrammerState state;
    state.LptNumber = 1;
    state.LptBase = Lpt1Base;
    TFixedDevice device(*variant);
    TLineStack stack(state, chip, clock, device);
    TIcsp& icsp = stack.Icsp();

    const double start = CpuSeconds();
    icsp.ExitProgramMode();
    icsp.EraseDevice();
    int mismatches = 0;
    for (std::uint16_t a = 0; a < Words; ++a) {
        [[maybe_unused]] const bool reached = icsp.AdvanceAddress(a);
        const std::uint16_t v = ValueAt(a);
        icsp.WriteWord(static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF),
                       false);
        if (!icsp.VerifyWord(static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v & 0xFF)))
            ++mismatches;
        icsp.IncrementAddress();
    }
    icsp.ResetTarget();
    const double cpu = CpuSeconds() - start;

    std::printf("variant=%s words=%u cpu_s=%.3f virtual_s=%.3f\n", name, unsigned{Words}, cpu,
                static_cast<double>(clock.NowNanoseconds()) / 1e9);
    for (std::uint16_t a = 0; a < Words; ++a)
        if (chip.ProgramWord(a) != ValueAt(a))
            ++mismatches;
    if (mismatches != 0 || !chip.Violations().empty()) {
        std::fprintf(stderr, "%s: %d mismatches, %zu violations\n", name, mismatches,
                     chip.Violations().size());
        return false;
    }
    return true;
}

} // namespace

int main() {
    const bool ok877 = Run(&PartNamed("PIC16F877"), "877");
    const bool ok877a = Run(&PartNamed("PIC16F877A"), "877A");
    return ok877 && ok877a ? 0 : 1;
}
