#include "cli/Commands.h"

namespace tolvik {

// Every cell an erase clears: program memory, the IDs, the configuration
// word and data EEPROM. The device ID and the reserved words are not cells
// of the user's.
int BlankCheckCommand(TCliSession& session) {
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TPart& part = session.Console().SelectedPart();
    TReadPlan plan(part);
    plan.AllProgram();
    for (int offset : {0, 1, 2, 3, 7})
        plan.Config.set(static_cast<std::size_t>(offset));
    plan.AllEeprom();
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "blank-check");
    if (!read)
        return InterruptedStatus();
    const TWordImage& chip = *read;
    const auto eepromBytes = static_cast<std::size_t>(part.EepromBytes);
    long notErased = 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> first;
    for (const auto& [address, word] : chip) {
        if (word == (address >= EepromWordBase ? BlankEepromByte : BlankWord))
            continue;
        ++notErased;
        if (!first)
            first.emplace(address, word);
    }
    const std::string counted = std::to_string(chip.size()) + " cells (" +
                                std::to_string(chip.size() - eepromBytes) + " words and " +
                                std::to_string(eepromBytes) + " data EEPROM bytes)";
    if (notErased == 0) {
        session.Console().Result("Blank: all " + counted + " are erased");
        return ExitStatus::Done;
    }
    const std::string where =
        first->first >= EepromWordBase
            ? "EEPROM address " + std::to_string(first->first - EepromWordBase)
            : WordText(first->first);
    session.Console().Error("Not blank: " + std::to_string(notErased) + " of " + counted +
                            " are not erased, the first at " + where + " (" +
                            WordText(first->second) + ")");
    return ExitStatus::ChipDisagrees;
}

} // namespace tolvik
