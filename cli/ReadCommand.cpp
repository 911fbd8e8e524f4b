#include "cli/Commands.h"
#include "job/OutputFile.h"
#include "job/ResultText.h"

namespace tolvik {

// The whole chip into a HEX file laid out as gpasm lays it out (program
// memory, IDs at byte 0x4000, device ID at 0x400C, configuration word at
// 0x400E, data EEPROM from 0x4200), erased cells left out. "-" writes
// standard output. A protected chip reads its protected memories as 0:
// the file is written only with --force.
int ReadCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    const bool toStdout = path == "-";
    // Opened first: a file that cannot be written should not cost a whole
    // read of the chip. Nothing is replaced until the read has succeeded.
    TOutputFile file(path);
    if (const std::string error = file.Open(); !error.empty()) {
        console.Error(OutputRefusedText(path, error));
        return ExitStatus::BadInput;
    }
    const TReadResult result = JobWithProgress(session).Read(DeviceRequestOf(session.Options()));
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done) {
        if (!toStdout)
            console.Error(path + " is as it was");
        return status;
    }
    const std::string text = ReadText(result, path, "read");
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        break;
    case TCommandOutcome::Interrupted:
        return ReportInterrupted(session, text);
    case TCommandOutcome::Protected:
        if (!session.Options().Force) {
            console.Error(text + " (--force writes what the chip reads)");
            return ExitStatus::ChipDisagrees;
        }
        console.Error(ProtectedChipText(result.Protection) + "; written as read (--force)");
        break;
    default:
        console.Error(text);
        return ExitStatus::ChipDisagrees;
    }
    file.Write(FormatChipImage(result.Image, false));
    if (const std::string error = file.Commit(); !error.empty()) {
        console.Error(OutputFailedText(path, error));
        return ExitStatus::BadInput;
    }
    if (toStdout)
        return ExitStatus::Done; // standard output holds the file and nothing else
    TReadResult done = result;
    done.Outcome = TCommandOutcome::Done;
    console.Result(ReadText(done, path, "read"));
    return ExitStatus::Done;
}

} // namespace tolvik
