// config and check: the configuration word decoded, and a file checked
// without a chip. check, and config with a file, open no port.
#include "cli/Commands.h"
#include "job/ResultText.h"

namespace tolvik {

int CheckFileBeforePort(TCliSession& session, TImageUse use) {
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    session.Console().Detail("File: " + session.Options().File + ": " +
                             ImageRegionsText(file.Image) +
                             (file.EndRecord ? "" : "; no end record"));
    // Measured by the widest part, as the job does first: a part named on
    // the command line is held to after the device ID says which chip is
    // there, so that a wrong --device is named as such.
    const TImageCheck check =
        TWholeChipJob::CheckImage(file.Image, file.EndRecord, use, WidestParts());
    if (check.Problem == TImageProblem::None)
        return ExitStatus::Done;
    return ReportFileRefused(session, ImageProblemText(check, use, NamedPart(session.Options())));
}

int CheckCommand(TCliSession& session) {
    TConsole& console = session.Console();
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    if (!file.EndRecord)
        return ReportFileRefused(session, "the file ends without an end record");
    console.Result(session.Options().File + ": " + ImageRegionsText(file.Image));
    const TPart* named = NamedPart(session.Options());
    const TFileFit fit = TChipJob::FitFile(file.Image, named);
    if (fit.Fitting.empty())
        return ReportFileRefused(session, FileMisfitText(fit, file.Image, named));
    console.Result(FileFitText(fit, file.Image, named));
    return ExitStatus::Done;
}

// The decoded word is what the command was asked for: shown under -q too.
int ConfigCommand(TCliSession& session) {
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    if (!options.File.empty()) {
        THexReadResult file;
        if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
            return status;
        const auto config = file.Image.Words.find(ConfigWordAddress);
        if (config == file.Image.Words.end())
            return ReportFileRefused(session, "the file holds no configuration word (byte 0x400E)");
        console.Answer(ConfigWordReport(*options.Device, config->second));
        return ExitStatus::Done;
    }
    const TConfigResult result = JobWithProgress(session).ConfigWord(DeviceRequestOf(options));
    FinishProgress(session);
    if (const int status = ReportDeviceCheck(session, result.Device); status != ExitStatus::Done)
        return status;
    if (result.Outcome == TCommandOutcome::Interrupted)
        return ReportInterrupted(session, ConfigText(result, "config"));
    console.Answer(ConfigText(result, "config"));
    return ExitStatus::Done;
}

} // namespace tolvik
