// Programs a 512-word image into the simulated chip in real time, through the
// calibrated high-resolution timer, and prints how far the run's wall time
// lies above the sum of the waits it asked for:
//   variant=… words=… wall_s=… nominal_s=… ratio=… cpu_share=…
// Arguments: 877, 877a or both (the default). A second line per variant, on
// stderr, splits the wall time into time inside the waits and time between.
#include "hex/HexProgrammer.h"
#include "host/LptPorts.h"
#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"
#include "timing/HighResTimer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace tolvik {
namespace {

constexpr int ImageWords = 512;

// Sums every wait asked of the timer before passing it on.
class TCountingClock final : public TClock {
public:
    explicit TCountingClock(TClock& inner) : Inner(inner) {}
    void WaitMicroseconds(std::uint32_t us) override {
        RequestedNs += std::uint64_t{us} * 1000;
        const auto start = std::chrono::steady_clock::now();
        Inner.WaitMicroseconds(us);
        Waited += std::chrono::steady_clock::now() - start;
        ++Waits;
    }
    std::int64_t WaitMark() override { return Inner.WaitMark(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        return Inner.WriteMark(issued, allowanceNs);
    }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override {
        RequestedNs += std::uint64_t{us} * 1000;
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t due = Inner.WaitMicrosecondsFrom(mark, us);
        Waited += std::chrono::steady_clock::now() - start;
        ++Waits;
        return due;
    }
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override {
        RequestedNs += ns;
        const auto start = std::chrono::steady_clock::now();
        const std::int64_t due = Inner.WaitNanosecondsFrom(mark, ns);
        Waited += std::chrono::steady_clock::now() - start;
        ++Waits;
        return due;
    }
    std::chrono::steady_clock::duration Waited{};
    std::uint64_t Waits = 0;
    std::int64_t NowNanoseconds() override { return Inner.NowNanoseconds(); }
    std::uint64_t RequestedNs = 0;

private:
    TClock& Inner;
};

class TQuietFrontEnd final : public TFrontEndServices {
public:
    explicit TQuietFrontEnd(const TPart* variant) : Variant(variant) {}
    std::optional<std::string> ChooseHexFile() override { return std::nullopt; }
    void SetCaption(const std::string&) override {}
    void SetWordCountText(const std::string&) override {}
    void SetRunCommandEnabled(bool) override {}
    void SetGauge(int) override {}
    void ShowMessage(TMessageKind kind, const std::string& text) override {
        if (kind != TMessageKind::Completion)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
    void ProcessPendingEvents() override {}
    int SelectedPort() const override { return 1; }
    void SetPortStatusText(const std::string&) override {}
    const TPart& SelectedPart() const override { return *Variant; }

private:
    const TPart* Variant;
};

// 64 records of eight 14-bit words from word 0, then the end record.
std::string ImageText() {
    std::string text;
    char field[8];
    for (int record = 0; record < ImageWords / 8; ++record) {
        const unsigned address = static_cast<unsigned>(record) * 16;
        unsigned sum = 16 + (address >> 8) + (address & 0xFF);
        std::snprintf(field, sizeof field, ":10%04X", address);
        text += std::string(field) + "00";
        for (int i = 0; i < 8; ++i) {
            const unsigned word =
                (static_cast<unsigned>(record * 8 + i) * 0x2F1u + 0x155u) & 0x3FFFu;
            std::snprintf(field, sizeof field, "%02X%02X", word & 0xFF, word >> 8);
            text += field;
            sum += (word & 0xFF) + (word >> 8);
        }
        std::snprintf(field, sizeof field, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        text += field;
    }
    return text + ":00000001FF\r\n";
}

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int RunOne(THighResTimer& timer, const TPart* variant) {
    TCountingClock clock(timer);
    TSimSettings settings;
    settings.Chip = *SimChipNamed(variant->Name);
    TSimulatedTarget chip(settings, timer);
    TQuietFrontEnd frontEnd(variant);
    auto state = std::make_unique<ProgrammerState>();
    state->LptNumber = 1;
    state->LptBase = Lpt1Base;
    TLineStack stack(*state, chip, clock, frontEnd);
    TIcsp& icsp = stack.Icsp();
    icsp.ExitProgramMode();
    clock.RequestedNs = 0;

    const std::string text = ImageText();
    std::memcpy(state->HexBuffer.data(), text.data(), text.size());
    state->HexLast = static_cast<std::int32_t>(text.size()) - 1;
    state->WordTotal = ImageWords;
    THexProgrammer programmer(*state, frontEnd, icsp);

    const double cpuStart = ProcessCpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    const TRunOutcome outcome = programmer.RunProgramming();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    const double cpu = ProcessCpuSeconds() - cpuStart;
    const double nominal = static_cast<double>(clock.RequestedNs) * 1e-9;

    std::printf("variant=%s words=%u wall_s=%.3f nominal_s=%.3f ratio=%.4f cpu_share=%.3f\n",
                variant->Name, static_cast<unsigned>(state->WordsWritten), wall, nominal,
                wall / nominal, cpu / wall);
    std::fflush(stdout);
    // Where the time above nominal went: overshoot inside the waits, or the
    // work between them (the run, the ICSP layer and the simulated chip).
    const double inWaits = std::chrono::duration<double>(clock.Waited).count();
    std::fprintf(stderr, "  waits=%llu in_waits_s=%.3f outside_waits_s=%.3f\n",
                 static_cast<unsigned long long>(clock.Waits), inWaits, wall - inWaits);
    bool ok = outcome == TRunOutcome::Completed;
    for (std::uint16_t a = 0; a < ImageWords && ok; ++a)
        ok = chip.ProgramWord(a) == ((a * 0x2F1u + 0x155u) & 0x3FFFu);
    if (!ok)
        std::fprintf(stderr, "the chip does not hold the image\n");
    if (!chip.Violations().empty())
        std::fprintf(stderr, "%zu timing violations, first: %s\n", chip.Violations().size(),
                     chip.Violations().front().Reason.c_str());
    return ok ? 0 : 1;
}

} // namespace
} // namespace tolvik

int main(int argc, char** argv) {
    const std::string which = argc > 1 ? argv[1] : "both";
    if (which != "877" && which != "877a" && which != "both") {
        std::fprintf(stderr, "usage: run_overhead [877|877a|both]\n");
        return 2;
    }
    // As the main window sets its timer up.
    tolvik::THighResTimer timer;
    timer.SetAccuracy(0);
    timer.SetResolution(1);
    timer.SetThreadPriority(tolvik::tpTimeCritical);
    timer.SetUseTSC(true);
    timer.SetEnabled(true);
    timer.Calibrate(3000);

    int status = 0;
    if (which != "877a")
        status |= tolvik::RunOne(timer, &tolvik::PartNamed("PIC16F877"));
    if (which != "877")
        status |= tolvik::RunOne(timer, &tolvik::PartNamed("PIC16F877A"));
    return status;
}
