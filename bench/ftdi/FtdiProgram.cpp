// ftdi_program [877|877A]: programs and verifies a full 8192-word image
// through the FTDI host, on an FT232R at its fastest bus rate (1 MB/s)
// in the stand-in of libftdi1, under the fast profile, and prints per
// variant
//   variant=877A words=8192 board=ft232r-lvp byte_rate_hz=1000000
//   bus_s=… bytes=… transfers=… flushes=… violations=…
// bus_s is the bus's own time: every byte sent at the rate set. It leaves
// out the USB gaps between transfers (transfers and flushes count them);
// the lines only hold longer in those. Exit status 1 when the chip does not
// hold the image or the chip or the library's rules were broken.
#include "host/ftdi/FtdiBoards.h"
#include "host/ftdi/FtdiHost.h"
#include "icsp/LineStack.h"
#include "job/WholeChipJob.h"
#include "sim/ftdi/FtdiStandIn.h"

#include <cstdio>
#include <cstring>

namespace {

using namespace tolvik;
using namespace tolvik::ftdi_standin;

constexpr std::uint16_t ProgramWords = 0x2000;
constexpr std::uint32_t ByteRate = 1'000'000;

std::uint16_t ValueAt(std::uint16_t address) {
    return static_cast<std::uint16_t>((address * 0x2F1B + 0x155) & WordMask);
}

bool Run(const TPart& part, const char* name) {
    const TFtdiBoard& board = *FindFtdiBoardPreset("ft232r-lvp");
    TStandInSetup setup;
    ParseStandInBoard("vpp=0,clock=4,data=1,data-in=1,hold=3", setup, nullptr);
    setup.Chip.Chip = *SimChipNamed(part.Name);
    SetUpFtdiStandIn(setup);
    const TFtdiHost::TOpened opened = TFtdiHost::Open("", board.Wiring, ByteRate);
    if (!opened.Host) {
        std::fprintf(stderr, "%s\n", opened.Refusal.c_str());
        return false;
    }
    const TFixedDevice device(part);
    TLineStack stack(opened.Host->Lines(), opened.Host->Clock(), device, {}, FastTimingProfile());
    stack.Icsp().ExitProgramMode();

    TChipImage image;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        image.Words[a] = ValueAt(a);
    TJobRequest request;
    request.Device = {TDevicePolicy::Named, &part};
    const TJobResult result = TWholeChipJob(stack.Icsp()).Program(image, request);
    stack.Icsp().ReleaseLines();
    const TFtdiLines& lines = opened.Host->Lines();

    const TSimulatedTarget& chip = *FtdiStandInChip();
    const TStandInStats& stats = FtdiStandInStats();
    std::printf("variant=%s words=%u board=%s byte_rate_hz=%u bus_s=%.3f bytes=%llu "
                "transfers=%llu flushes=%llu violations=%zu\n",
                name, unsigned{ProgramWords}, board.Name, ByteRate,
                static_cast<double>(stats.BusTimeNs) / 1e9,
                static_cast<unsigned long long>(stats.BytesWritten),
                static_cast<unsigned long long>(lines.Transfers()),
                static_cast<unsigned long long>(lines.Flushes()), chip.Violations().size());
    int wrong = 0;
    for (std::uint16_t a = 0; a < ProgramWords; ++a)
        if (chip.ProgramWord(a) != ValueAt(a))
            ++wrong;
    for (const TSimViolation& v : chip.Violations())
        std::fprintf(stderr, "%s: %.6f s: %s\n", name, static_cast<double>(v.TimeNs) / 1e9,
                     v.Reason.c_str());
    for (const std::string& fault : stats.Faults)
        std::fprintf(stderr, "%s: library rule broken: %s\n", name, fault.c_str());
    const bool passed = result.Outcome == TJobOutcome::Completed;
    if (!passed || wrong != 0 || !chip.Violations().empty() || !stats.Faults.empty()) {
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
        ok = Run(PartNamed("PIC16F877A"), "877A") && ok;
    if (all || std::strcmp(argv[1], "877") == 0)
        ok = Run(PartNamed("PIC16F877"), "877") && ok;
    return ok ? 0 : 1;
}
