#include "icsp/ChipReader.h"

namespace tolvik {

TReadPlan TReadPlan::Everything(const TPart& part) {
    TReadPlan plan(part);
    plan.AllProgram();
    for (std::uint16_t address = ConfigSpaceStart; address <= ConfigWordAddress; ++address)
        plan.Config.set(address - ConfigSpaceStart);
    if (part.ConfigWords() == 2)
        plan.Config.set(Config2Address - ConfigSpaceStart);
    if (part.CalibrationAddress != 0)
        plan.Config.set(part.CalibrationAddress - ConfigSpaceStart);
    plan.AllEeprom();
    return plan;
}

TReadPlan TReadPlan::ErasedCells(const TPart& part, bool eeprom) {
    TReadPlan plan(part);
    plan.AllProgram();
    for (std::size_t offset = 0; offset < IdWords; ++offset)
        plan.Config.set(offset);
    for (std::uint16_t address = ConfigWordAddress; part.IsConfigWord(address); ++address)
        plan.Config.set(address - ConfigSpaceStart);
    if (eeprom)
        plan.AllEeprom();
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
    // key: where the cell goes in the image; the counter moves to address.
    const auto readAt = [&](std::uint16_t address, std::uint16_t key, bool data) {
        Icsp.MoveCounterTo(address);
        words[key] = data ? Icsp.ReadDataByte() : Icsp.ReadProgramWord();
        ++Done;
        Report();
        StopNow();
    };
    Icsp.EnterProgramMode(); // address counter at 0
    for (std::size_t address = 0; address < plan.Program.size() && !WasStopped; ++address)
        if (plan.Program[address])
            readAt(static_cast<std::uint16_t>(address), static_cast<std::uint16_t>(address), false);
    for (std::uint16_t offset = 0; offset < plan.Config.size() && !WasStopped; ++offset)
        if (plan.Config.test(offset)) {
            const auto address = static_cast<std::uint16_t>(ConfigSpaceStart + offset);
            readAt(address, address, false);
        }
    for (std::size_t cell = 0; cell < plan.Eeprom.size() && !WasStopped; ++cell)
        if (plan.Eeprom[cell])
            readAt(static_cast<std::uint16_t>(cell),
                   static_cast<std::uint16_t>(EepromWordBase + cell), true);
    Icsp.ResetTarget();
    return words;
}

} // namespace tolvik
