#include "cli/ChipReader.h"

namespace tolvik {

TReadPlan TReadPlan::Everything() {
    TReadPlan plan;
    plan.Program.set();
    plan.Config.set();
    return plan;
}

std::uint16_t TChipReader::ReadWord() {
    Icsp.IcspSend(IcspCommand::ReadDataProgram, 0, 2);
    const std::uint16_t word = Icsp.IcspReadWord();
    ++Done;
    Report();
    return word;
}

void TChipReader::Increment() {
    Icsp.IcspSend(IcspCommand::IncrementAddress, 0, 2);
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
    Done = 0;
    WasStopped = false;
    Total = plan.WordCount();
    Report();
    if (Total == 0)
        return words;
    Icsp.EnterProgramMode(); // address counter at 0
    if (plan.Program.any()) {
        std::uint16_t last = ProgramWords - 1;
        while (!plan.Program.test(last))
            --last;
        for (std::uint16_t address = 0;; ++address) {
            if (plan.Program.test(address))
                words[address] = ReadWord();
            if (address == last || StopNow())
                break;
            Increment();
        }
    }
    if (plan.Config.any() && !StopNow()) {
        // Load Configuration moves the counter to 0x2000; its data word only
        // lands in a latch, and no programming command follows.
        Icsp.IcspSend(IcspCommand::LoadConfiguration, BlankWord, 1);
        std::uint16_t last = 7;
        while (!plan.Config.test(last))
            --last;
        for (std::uint16_t offset = 0;; ++offset) {
            if (plan.Config.test(offset))
                words[static_cast<std::uint16_t>(ConfigSpaceStart + offset)] = ReadWord();
            if (offset == last || StopNow())
                break;
            Increment();
        }
    }
    Icsp.ResetTarget();
    return words;
}

} // namespace tolvik
