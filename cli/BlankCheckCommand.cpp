#include "cli/Commands.h"

namespace tolvik {

// Every cell an erase clears: program memory, the IDs and the configuration
// word. The device ID and the reserved words are not cells of the user's.
int BlankCheckCommand(TCliSession& session) {
    TReadPlan plan;
    plan.Program.set();
    for (int offset : {0, 1, 2, 3, 7})
        plan.Config.set(static_cast<std::size_t>(offset));
    const std::optional<TWordImage> read = ReadChipWithProgress(session, plan, "blank-check");
    if (!read)
        return InterruptedStatus();
    const TWordImage& chip = *read;
    long notErased = 0;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> first;
    for (const auto& [address, word] : chip) {
        if (word == BlankWord)
            continue;
        ++notErased;
        if (!first)
            first.emplace(address, word);
    }
    if (notErased == 0) {
        session.Console().Result("Blank: all " + std::to_string(chip.size()) + " words are erased");
        return ExitStatus::Done;
    }
    session.Console().Error("Not blank: " + std::to_string(notErased) + " of " +
                            std::to_string(chip.size()) + " words are not erased, the first at " +
                            WordText(first->first) + " (" + WordText(first->second) + ")");
    return ExitStatus::ChipDisagrees;
}

} // namespace tolvik
