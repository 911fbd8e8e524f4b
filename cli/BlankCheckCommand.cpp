#include "cli/Commands.h"

namespace tolvik {

// Every cell an erase clears: program memory, the IDs, the configuration
// word and data EEPROM. The device ID and the reserved words are not cells
// of the user's.
int BlankCheckCommand(TCliSession& session) {
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TPart& part = session.Console().SelectedPart();
    const TBlankCheck check = JobWithProgress(session).CheckBlank(part, true);
    const int status = ReportBlankCheck(session, check, "");
    if (status == ExitStatus::Done)
        session.Console().Result("Blank: all " + CellsCountedText(check) + " are erased");
    return status;
}

} // namespace tolvik
