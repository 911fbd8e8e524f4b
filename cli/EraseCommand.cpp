#include "cli/Commands.h"

namespace tolvik {

// The whole chip erased after the device-ID check, then read back blank
// (not under the window's timing, whose line sequence stays as it is); with --exact, the
// window's Erase command: erase, then let go of the data line, the chip
// left in programming mode until the lines are released at the end.
int EraseCommand(TCliSession& session) {
    TConsole& console = session.Console();
    if (session.Options().Exact) {
        session.Icsp().EraseDevice();
        session.Icsp().ReleaseDataLine();
        console.Result(std::string("Erased (") + console.SelectedPart().Name + ")");
        return ExitStatus::Done;
    }
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TPart& part = console.SelectedPart();
    const bool keepEeprom = session.Options().KeepEeprom;
    if (const int status = CheckKeepEeprom(session); status != ExitStatus::Done)
        return status;
    const TEraseResult erased = JobWithProgress(session).Erase(part, keepEeprom);
    if (erased.ReadBack) {
        if (const int status = ReportBlankCheck(session, erased.Blank, "; the erase failed");
            status != ExitStatus::Done)
            return status;
    }
    console.Result(std::string("Erased program memory, ID locations, the configuration word") +
                   (keepEeprom ? "; data EEPROM kept" : " and data EEPROM") + " (" + part.Name +
                   ")" + (erased.ReadBack ? "; all read back erased" : ""));
    return ExitStatus::Done;
}

} // namespace tolvik
