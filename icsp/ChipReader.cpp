#include "icsp/ChipReader.h"

namespace tolvik {

TReadPlan TReadPlan::Everything() {
    TReadPlan plan;
    plan.Program.set();
    plan.Config.set();
    return plan;
}

bool TChipReader::StopNow() {
    if (!WasStopped && Stop && Stop())
        WasStopped = true;
    return WasStopped;
}

void TChipReader::Report() {
    if (Progress)
        Progress(Done, Total);
}

TWordImage TChipReader::Read(const TReadPlan& plan) {
    TWordImage words;
    WasStopped = false;
    Done = 0;
    Total = plan.WordCount();
    Report();
    if (Total == 0)
        return words;
    const auto readAt = [&](std::uint16_t address) {
        Icsp.MoveCounterTo(address);
        words[address] = Icsp.ReadProgramWord();
        ++Done;
        Report();
    };
    Icsp.EnterProgramMode(); // address counter at 0
    for (std::uint16_t address = 0; address < ProgramWords && !WasStopped; ++address)
        if (plan.Program.test(address)) {
            readAt(address);
            StopNow();
        }
    for (std::uint16_t offset = 0; offset < plan.Config.size() && !WasStopped; ++offset)
        if (plan.Config.test(offset)) {
            readAt(static_cast<std::uint16_t>(ConfigSpaceStart + offset));
            StopNow();
        }
    Icsp.ResetTarget();
    return words;
}

} // namespace tolvik
