#include "cli/Commands.h"
#include "job/ResultText.h"

namespace tolvik {

// The chip against the file, reading only: every program word, ID word and
// data EEPROM byte the file holds, and its configuration word on the bits
// the variant implements.
int VerifyCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const std::string& path = session.Options().File;
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    const TVerifyResult result = JobWithProgress(session).Verify(
        file.Image, file.EndRecord, DeviceRequestOf(session.Options()));
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done)
        return status;
    const std::string text = VerifyText(result, path, "verify");
    switch (result.Outcome) {
    case TCommandOutcome::Done:
        console.Result(text);
        return ExitStatus::Done;
    case TCommandOutcome::FileRefused:
        return ReportFileRefused(session, text);
    case TCommandOutcome::Interrupted:
        return ReportInterrupted(session, text);
    default:
        console.Error(text);
        return ExitStatus::ChipDisagrees;
    }
}

} // namespace tolvik
