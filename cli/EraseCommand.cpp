#include "cli/Commands.h"

namespace tolvik {

// The whole chip erased after the device-ID check; with --exact, the
// window's Erase command: erase, then let go of the data line, the chip
// left in programming mode until the lines are released at the end.
int EraseCommand(TCliSession& session) {
    TConsole& console = session.Console();
    if (session.Options().Exact) {
        session.Icsp().EraseDevice();
        session.Icsp().ReleaseDataLine();
        console.Result(std::string("Erased (") + DeviceName(console.SelectedVariant()) + ")");
        return ExitStatus::Done;
    }
    if (const int status = CheckDevice(session); status != ExitStatus::Done)
        return status;
    const TDeviceVariant variant = console.SelectedVariant();
    const bool keepEeprom = session.Options().KeepEeprom;
    if (const int status = CheckKeepEeprom(session); status != ExitStatus::Done)
        return status;
    session.Icsp().EraseWholeChip(variant, keepEeprom);
    session.Icsp().ResetTarget();
    console.Result(std::string("Erased program memory, ID locations, the configuration word") +
                   (keepEeprom ? "; data EEPROM kept" : " and data EEPROM") + " (" +
                   DeviceName(variant) + ")");
    return ExitStatus::Done;
}

} // namespace tolvik
