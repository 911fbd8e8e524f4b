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

bool TReadPlan::Holds(std::uint16_t key) const {
    if (key >= EepromWordBase) {
        const std::size_t byte = key - EepromWordBase;
        return byte < Eeprom.size() && Eeprom[byte];
    }
    if (key >= ConfigSpaceStart) {
        const std::size_t offset = key - ConfigSpaceStart;
        return offset < Config.size() && Config.test(offset);
    }
    return key < Program.size() && Program[key];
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
    const TIcsp::TMoveStop moveStop(Icsp, Stop);
    TWordImage words;
    WasStopped = false;
    Done = 0;
    Total = plan.WordCount();
    Report();
    if (Total == 0)
        return words;
    // Each region in runs of reads: key is where a cell goes in the image,
    // the counter moves to its address.
    std::vector<std::uint16_t> addresses;
    std::vector<std::uint16_t> keys;
    const auto flushRun = [&](bool data) {
        if (addresses.empty())
            return;
        const std::vector<std::uint16_t> read = Icsp.ReadRun(addresses, data);
        for (std::size_t i = 0; i < read.size(); ++i)
            words[keys[i]] = read[i];
        Done += static_cast<long>(read.size());
        // Fewer words than asked: a stop ended a move on the way.
        if (read.size() < addresses.size())
            WasStopped = true;
        addresses.clear();
        keys.clear();
        Report();
        StopNow();
    };
    const auto readAt = [&](std::uint16_t address, std::uint16_t key, bool data) {
        addresses.push_back(address);
        keys.push_back(key);
        if (addresses.size() == TIcsp::ReadRunWords)
            flushRun(data);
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
    if (!WasStopped)
        flushRun(false);
    for (std::size_t cell = 0; cell < plan.Eeprom.size() && !WasStopped; ++cell)
        if (plan.Eeprom[cell])
            readAt(static_cast<std::uint16_t>(cell),
                   static_cast<std::uint16_t>(EepromWordBase + cell), true);
    if (!WasStopped)
        flushRun(true);
    Icsp.ResetTarget();
    return words;
}

} // namespace tolvik
