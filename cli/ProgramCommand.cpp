#include "cli/Commands.h"
#include "hex/HexProgrammer.h"

namespace tolvik {

// Erase + Program + Verify, exactly as the window's command runs it.
int ProgramCommand(TCliSession& session) {
    TConsole& console = session.Console();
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

} // namespace tolvik
