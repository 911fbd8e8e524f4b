// fast_program [877|877A]: programs and verifies a full 8192-word image into
// the simulated chip under the fast profile in real time, through the
// calibrated timer the command line uses, then reads it back, and prints
// per variant
//   variant=877A words=8192 timing=fast board=tait-7407-4066 bit_delay_us=1 program_s=…
//   read_s=… spec_nominal_s=… speedup=… violations=… fast_nominal_s=… waits=…
//   default_board=tolvik default_bit_delay_us=10 default_fast_nominal_s=…
// The real-time run is on a board with clock and data out on data pins
// only, at its bit delay of 1 us, the shortest; the default board puts data
// out on a control pin, whose default bit delay is longer: its sum of waits
// is the default_ figure, in virtual time.
// program_s covers what tolvik-cli's program does for such a file (the
// whole-chip erase, the program pass, the verify); spec_nominal_s is the
// window's word-by-word program and verify in virtual time (its waits
// alone); fast_nominal_s and waits are the fast job's own sum of waits and
// their number, in virtual time: what the real time exceeds them by is the
// timer's overshoot and the cost of each port access. Exit status 1 when
// the chip does not hold the image or recorded a violation.
#include "host/BitDelay.h"
#include "host/Boards.h"
#include "host/LptPorts.h"
#include "icsp/ChipReader.h"
#include "icsp/LineStack.h"
#include "job/WholeChipJob.h"
#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"
#include "timing/HighResTimer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace tolvik;

constexpr std::uint16_t ProgramWords = 0x2000; // both chips

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & WordMask);
}

// The board of the real-time run: every line on a data pin.
constexpr const char* DataPinBoard = "tait-7407-4066";

TSimSettings SettingsFor(const TPart* variant, const TWiring& wiring) {
    TSimSettings settings;
    settings.Chip = *SimChipNamed(variant->Name);
    settings.Wiring = wiring;
    return settings;
}

// A fast profile at the bit delay the board takes when the user gives none.
TTimingProfile FastProfileOn(const TWiring& wiring) {
    return FastTimingProfile(BoardBitDelay(wiring).Us);
}

// The simulated chip wired through the board and the line stack over it on
// LPT1, in the start-up line state: the chip is stamped by one clock, the
// waits go to another.
struct TSimStack {
    TSimStack(const TPart* variant, TClock& stamps, TClock& waits, const TTimingProfile& timing,
              const TWiring& wiring = DefaultWiring)
        : Device(*variant), Chip(SettingsFor(variant, wiring), stamps),
          Stack(State, Chip, waits, Device, {}, timing, wiring) {
        State.LptNumber = 1;
        State.LptBase = Lpt1Base;
        Stack.Icsp().ExitProgramMode();
    }

    ProgrammerState State;
    TFixedDevice Device;
    TSimulatedTarget Chip;
    TLineStack Stack;
};

// The window's program and verify, word by word, as its run does it: the
// same job's nominal time under the window's profile.
double SpecNominalSeconds(const TPart* variant) {
    TVirtualClock clock;
    TSimStack sim(variant, clock, clock, SpecTimingProfile);
    TIcsp& icsp = sim.Stack.Icsp();
    icsp.EraseDevice();
    for (std::uint16_t a = 0; a < ProgramWords; ++a) {
        [[maybe_unused]] const bool reached = icsp.AdvanceAddress(a);
        const std::uint16_t v = ValueAt(a);
        icsp.WriteWord(static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF),
                       false);
        icsp.VerifyWord(static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v & 0xFF));
        icsp.IncrementAddress();
    }
    icsp.ResetTarget();
    return static_cast<double>(clock.NowNanoseconds()) / 1e9;
}

// Virtual time that counts the waits: the fast job's own sum of waits,
// which bounds its real time from below.
class TCountingClock final : public TClock {
public:
    void WaitMicroseconds(std::uint32_t us) override {
        ++Waits;
        Inner.WaitMicroseconds(us);
    }
    std::int64_t NowNanoseconds() override { return Inner.NowNanoseconds(); }
    std::int64_t WaitMark() override { return Inner.WaitMark(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        return Inner.WriteMark(issued, allowanceNs);
    }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override {
        ++Waits;
        return Inner.WaitMicrosecondsFrom(mark, us);
    }
    std::int64_t WaitNanosecondsFrom(std::int64_t mark, std::uint32_t ns) override {
        ++Waits;
        return Inner.WaitNanosecondsFrom(mark, ns);
    }
    long Waits = 0;

private:
    TVirtualClock Inner;
};

TWordImage FullImage() {
    TWordImage image;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        image[a] = ValueAt(a);
    return image;
}

// The fast program and verify as tolvik-cli's program runs it: the
// whole-chip job (device-ID check, erase, program memory in the part's
// blocks, the read-back).
bool ProgramJob(TIcsp& icsp, const TPart* variant) {
    TChipImage image;
    image.Words = FullImage();
    TJobRequest request;
    request.Device = {TDevicePolicy::Named, variant};
    const TJobResult result = TWholeChipJob(icsp).Program(image, request);
    return result.Outcome == TJobOutcome::Completed;
}

struct TNominal {
    double Seconds;
    long Waits;
};

TNominal FastNominal(const TPart* variant, const TWiring& wiring) {
    TCountingClock clock;
    TSimStack sim(variant, clock, clock, FastProfileOn(wiring), wiring);
    ProgramJob(sim.Stack.Icsp(), variant);
    return {static_cast<double>(clock.NowNanoseconds()) / 1e9, clock.Waits};
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool Run(const TPart* variant, const char* name) {
    TMonotonicClock stamps;
    // The settings tolvik-cli gives its timer.
    THighResTimer timer;
    timer.SetAccuracy(0);
    timer.SetResolution(1);
    timer.SetThreadPriority(tpTimeCritical);
    timer.SetUseTSC(true);
    const TWiring& board = FindBoardPreset(DataPinBoard)->Wiring;
    TSimStack sim(variant, stamps, timer, FastProfileOn(board), board);
    TSimulatedTarget& chip = sim.Chip;
    TIcsp& icsp = sim.Stack.Icsp();
    timer.SetEnabled(true);
    timer.Calibrate(100);

    auto start = std::chrono::steady_clock::now();
    const bool passed = ProgramJob(icsp, variant);
    const double programSeconds = Since(start);

    TReadPlan plan(*variant);
    plan.AllProgram();
    start = std::chrono::steady_clock::now();
    const TWordImage read = TChipReader(icsp, {}).Read(plan);
    const double readSeconds = Since(start);

    const double nominal = SpecNominalSeconds(variant);
    const TNominal fast = FastNominal(variant, board);
    const TNominal onDefault = FastNominal(variant, DefaultWiring);
    std::printf("variant=%s words=%u timing=fast board=%s bit_delay_us=%u program_s=%.3f "
                "read_s=%.3f spec_nominal_s=%.3f speedup=%.1f violations=%zu fast_nominal_s=%.3f "
                "waits=%ld default_board=%s default_bit_delay_us=%u default_fast_nominal_s=%.3f\n",
                name, unsigned{ProgramWords}, DataPinBoard, unsigned{BoardBitDelay(board).Us},
                programSeconds, readSeconds, nominal, nominal / programSeconds,
                chip.Violations().size(), fast.Seconds, fast.Waits, std::string(DefaultBoardName).c_str(),
                unsigned{BoardBitDelay(DefaultWiring).Us}, onDefault.Seconds);
    std::fflush(stdout);

    int wrong = 0;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        if (chip.ProgramWord(a) != ValueAt(a) || read.at(a) != ValueAt(a))
            ++wrong;
    for (const TSimViolation& v : chip.Violations())
        std::fprintf(stderr, "%s: %.6f s: %s\n", name, static_cast<double>(v.TimeNs) / 1e9,
                     v.Reason.c_str());
    if (!passed || wrong != 0 || !chip.Violations().empty()) {
        std::fprintf(stderr, "%s: %s, %d words wrong\n", name,
                     passed ? "verify passed" : "verify failed", wrong);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const bool all = argc < 2;
    bool ok = true;
    if (all || std::strcmp(argv[1], "877A") == 0)
        ok = Run(&PartNamed("PIC16F877A"), "877A") && ok;
    if (all || std::strcmp(argv[1], "877") == 0)
        ok = Run(&PartNamed("PIC16F877"), "877") && ok;
    return ok ? 0 : 1;
}
