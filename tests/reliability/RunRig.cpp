#include "tests/reliability/RunRig.h"

#include <sys/mman.h>
#include <unistd.h>

namespace tolvik::reliability {

void TRecordingFrontEnd::SetGauge(int percent) {
    if (percent < 0 || percent > 100)
        GaugeOutOfRange = true;
    LastGauge = percent;
}

void TPortWatch::Out(std::uint16_t address, std::uint8_t value) {
    ++Writes;
    // Oldest slot first: copying in the other order would overwrite Last[1] before it had moved to
    // Last[2].
    Last[2] = Last[1];
    Last[1] = Last[0];
    Last[0] = {address, value};
    if (address == Base)
        LastData = value;
    else if (address == Base + 2)
        LastControl = value;
    Inner.Out(address, value);
}

TLineEnd ClassifyLineEnd(const TPortWatch& watch) {
    // Forget resets only Writes, so Last may still hold older entries; hence this test and the
    // count of three below.
    if (watch.Writes == 0)
        return TLineEnd::Untouched;
    const std::uint16_t data = watch.Base;
    const std::uint16_t control = watch.Base + 2;
    const auto is = [](const TPortWatch::TWrite& w, std::uint16_t a, std::uint8_t v) {
        return w.Address == a && w.Value == v;
    };
    // Data 0x00 (stopped), control 0x00 (data line high), data 0x02 (enable only).
    if (watch.Writes >= 3 && is(watch.Last[2], data, 0x00) && is(watch.Last[1], control, 0x00) &&
        is(watch.Last[0], data, 0x02))
        return TLineEnd::Stopped;
    // Control 0x00 after a scan that left Vpp and enable on (data 0x0a).
    if (is(watch.Last[0], control, 0x00) && watch.LastData == 0x0A)
        return TLineEnd::Released;
    return TLineEnd::Other;
}

const char* LineEndName(TLineEnd end) {
    switch (end) {
    case TLineEnd::Untouched:
        return "untouched";
    case TLineEnd::Stopped:
        return "stopped";
    case TLineEnd::Released:
        return "released";
    case TLineEnd::Other:
        break;
    }
    return "other";
}

namespace {
TSimSettings ChipSettings(const TRigOptions& options) {
    TSimSettings sim = options.Sim;
    // The variant's name must be one SimChipNamed knows, since its result is dereferenced at once.
    // Chip and Base override whatever options.Sim held.
    sim.Chip = *SimChipNamed(options.Variant->Name);
    sim.Base = 0x378;
    return sim;
}
} // namespace

TRunRig::TRunRig(const TRigOptions& options) : State(std::make_unique<ProgrammerState>()) {
    FrontEnd.Variant = options.Variant;
    Chip = std::make_unique<TSimulatedTarget>(ChipSettings(options), Clock);
    Watch = std::make_unique<TPortWatch>(*Chip);
    Stack = std::make_unique<TLineStack>(*State, *Watch, Clock, FrontEnd, TLineRecorders{},
                                         options.Timing, options.Board);
    Icsp = &Stack->Icsp();
    Programmer = std::make_unique<THexProgrammer>(*State, FrontEnd, *Icsp);
    // The start-up state a front end sets.
    State->LptNumber = 1;
    State->LptBase = 0x378;
    Icsp->ExitProgramMode();
    Watch->Forget();
}

TRunRig::~TRunRig() {
    if (FileFd >= 0)
        ::close(FileFd);
}

bool TRunRig::Load(std::string_view bytes) {
    if (FileFd < 0)
        FileFd = ::memfd_create("tolvik-hex", MFD_CLOEXEC);
    // The descriptor is reused between loads: without truncating, a shorter file would keep the
    // longer one's tail, and without the seek, writing would resume at the old end.
    if (FileFd < 0 || ::ftruncate(FileFd, 0) != 0 || ::lseek(FileFd, 0, SEEK_SET) != 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked, so the loop carries on from done.
        const ssize_t n = ::write(FileFd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    // Opening this path gives a new file offset at 0, although FileFd now stands at the end.
    FrontEnd.NextFile = "/proc/self/fd/" + std::to_string(FileFd);
    return Programmer->LoadHexFile();
}

TRunOutcome TRunRig::Run() {
    Watch->Forget();
    return Programmer->RunProgramming();
}

} // namespace tolvik::reliability
