#include "cli/Commands.h"
#include "hex/HexProgrammer.h"

#include <cstdio>
#include <vector>

namespace tolvik {
namespace {

std::string Count(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What --exact leaves out of a file that holds more than the window's run
// writes, said before the run starts; nothing for a file it cannot read
// (the run says why).
void NoteLeftOut(TCliSession& session) {
    if (session.Options().Verbosity <= TVerbosity::Quiet)
        return;
    const THexReadResult file = ReadHexFile(session.Options().File);
    if (file.Error != THexReadError::None)
        return;
    std::size_t ids = 0;
    for (const auto& [address, word] : file.Image.Words)
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
    std::string parts;
    if (!file.Image.Eeprom.empty())
        parts = Count(file.Image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes");
    if (ids > 0)
        parts += (parts.empty() ? "" : " and ") + Count(ids, "ID word", "ID words");
    if (!parts.empty())
        session.Console().Error("the file's " + parts +
                                (ids + file.Image.Eeprom.size() == 1 ? " is" : " are") +
                                " not written (--exact)");
}

// Erase + Program + Verify, exactly as the window's command runs it.
int ExactProgram(TCliSession& session) {
    TConsole& console = session.Console();
    NoteLeftOut(session);
    THexProgrammer programmer(session.State(), console, session.Icsp());
    if (!programmer.LoadHexFile()) {
        if (!console.LastMessageKind())
            console.Error(session.Options().File + ": cannot be loaded");
        return ExitStatus::BadInput;
    }
    const TRunOutcome outcome = programmer.RunProgramming();
    console.Progress().Finish();
    switch (outcome) {
    case TRunOutcome::Completed:
        return ExitStatus::Done;
    case TRunOutcome::VerifyError:
        return ExitStatus::ChipDisagrees;
    case TRunOutcome::ChecksumError:
    case TRunOutcome::NotIntelHex:
    case TRunOutcome::BeyondPart:
        return ExitStatus::BadInput;
    case TRunOutcome::Interrupted:
        if (!programmer.ChipErased()) {
            console.Error("interrupted: nothing was written; the chip is as it was");
        } else {
            const ProgrammerState& state = session.State();
            console.Error("interrupted: " + std::to_string(state.WordsWritten) + " of " +
                          std::to_string(state.WordTotal) +
                          " words written and verified; the chip is partly programmed");
        }
        return InterruptedStatus();
    case TRunOutcome::OutOfText:
        break;
    }
    // The window shows nothing here; a script must still learn that the file
    // ended before its end record, so that a cut-short file is not taken
    // for a programmed chip.
    console.Error(session.Options().File +
                  ": the file ends without an end record; the words up to there are written "
                  "and verified");
    return ExitStatus::BadInput;
}

// "120 of 300 cells written and verified", or, when a second pass reads
// back what blocks wrote, "120 of 300 cells written, 40 of them verified".
std::string WrittenText(const TImageResult& image) {
    const std::string written =
        std::to_string(image.Written) + " of " + std::to_string(image.Total) + " cells written";
    if (image.Done == image.Written)
        return written + " and verified";
    return written + ", " + std::to_string(image.Done) + " of them verified";
}

// Said before the chip is touched: once that configuration word is in, the
// chip reads its protected memories as 0.
void NoteProtection(TCliSession& session, const TChipImage& image) {
    const auto config = image.Words.find(ConfigWordAddress);
    if (config == image.Words.end()) {
        session.Console().Error(session.Options().File +
                                ": warning: no configuration word; the chip keeps it erased (" +
                                WordText(BlankWord) + ")");
        return;
    }
    // Under --device auto the part is not known yet: any part it protects on.
    for (const TPart& part : Parts()) {
        if (!session.Options().DeviceAuto && &part != session.Options().Device)
            continue;
        const TProtection protection = TWholeChipJob::ProtectionOf(part, config->second);
        if (!protection.Any())
            continue;
        session.Console().Error("note: the file's configuration word " + WordText(config->second) +
                                " turns on " + ProtectionText(protection) + " (" + part.Name +
                                "); it is written last, after everything else is verified");
        return;
    }
}

// A cell that reads back wrong just after its cycle may be a chip slower
// than its data sheet: the waits can be lengthened.
std::string SlowChipHint(const TCliOptions& options) {
    if (options.WaitScale >= 2.0)
        return "";
    return "\n(a chip slower than its data sheet reads back wrong after a write: --wait-scale 2 "
           "gives every programming and erase cycle twice the time)";
}

} // namespace

// The whole chip by the whole-chip job: the file read here, the job's
// result printed; the job checks the cells and the device ID, then erases
// and writes program memory, IDs, data EEPROM and the configuration word,
// reading every cell back.
int ProgramCommand(TCliSession& session) {
    if (session.Options().Exact)
        return ExactProgram(session);
    TConsole& console = session.Console();
    const TCliOptions& options = session.Options();
    THexReadResult file;
    if (const int status = LoadImageFile(session, file); status != ExitStatus::Done)
        return status;
    if (const int status =
            ReportImageCheck(session,
                             TWholeChipJob::CheckImage(file.Image, file.EndRecord,
                                                       TImageUse::Program, WidestParts()),
                             NamedPart(options));
        status != ExitStatus::Done)
        return status;
    NoteProtection(session, file.Image);
    TJobRequest request;
    request.Device = DeviceRequestOf(options);
    request.KeepEeprom = options.KeepEeprom;
    const TJobResult result = JobWithProgress(session).Program(file.Image, request);
    if (console.Progress().Active())
        console.Progress().Finish();
    if (result.Device.Checked) {
        if (const int status = ReportDeviceCheck(session, result.Device);
            status != ExitStatus::Done)
            return status;
    }
    if (result.Outcome == TJobOutcome::CellOutsideChip) {
        // Beyond every part the job stops before the device ID names one;
        // a part named on the command line is still the one to measure by.
        TImageCheck check;
        check.Problem = TImageProblem::CellOutsideChip;
        check.OutsideByte = result.OutsideByte;
        check.Reach = result.OutsideReach;
        return ReportImageCheck(session, check,
                                result.Part != nullptr ? result.Part : NamedPart(options));
    }
    const TPart& part = *result.Part;
    if (const int status = ReportKeepEeprom(session, part, result.KeepEeprom);
        status != ExitStatus::Done)
        return status;
    switch (result.Outcome) {
    case TJobOutcome::Completed:
    case TJobOutcome::CellOutsideChip:
    case TJobOutcome::DeviceRefused:
    case TJobOutcome::KeepEepromRefused:
        break;
    case TJobOutcome::VerifyError: {
        const TImageResult& image = result.Image;
        console.Error(
            CellMismatchText(*image.Mismatch, image.ChipValue, image.FileValue, part) +
            (image.ExpectedErased ? " (the file leaves it out: the erase did not clear it)" : "") +
            SlowChipHint(options));
        return ExitStatus::ChipDisagrees;
    }
    case TJobOutcome::Interrupted:
        console.Error(!result.Image.Erased
                          ? "interrupted: nothing was written; the chip is as it was"
                          : "interrupted: " + WrittenText(result.Image) +
                                "; the chip is partly programmed");
        return InterruptedStatus();
    }
    std::size_t program = 0;
    std::size_t ids = 0;
    bool config = false;
    for (const auto& [address, word] : file.Image.Words) {
        program += address < part.ProgramWords ? 1 : 0;
        ids += address >= ConfigSpaceStart && address < ConfigSpaceStart + IdWords ? 1 : 0;
        config = config || address == ConfigWordAddress;
    }
    std::vector<std::string> parts{Count(program, "program word", "program words")};
    if (ids > 0)
        parts.push_back(Count(ids, "ID word", "ID words"));
    if (!file.Image.Eeprom.empty())
        parts.push_back(Count(file.Image.Eeprom.size(), "data EEPROM byte", "data EEPROM bytes"));
    if (config)
        parts.push_back("the configuration word");
    std::string text = "Programmed and verified ";
    for (std::size_t i = 0; i < parts.size(); ++i)
        text += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
    console.Result(text + " (" + part.Name + ")");
    return ExitStatus::Done;
}

} // namespace tolvik
