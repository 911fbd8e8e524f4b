#include "hex/HexProgrammer.h"
#include "host/LptPorts.h"

#include <memory>

namespace tolvik {

void THexProgrammer::ScanText() {
    Outcome = TRunOutcome::OutOfText;
    State.HexPos = 0;
    // The character at HexLast is never handed over itself, though a record
    // may end on it.
    while (State.HexPos < State.HexLast && State.HexPos < HexBufferSize) {
        State.HexChar = Text[static_cast<std::size_t>(State.HexPos)];
        if (State.HexChar != '\r' && State.HexChar != '\n')
            StartRecord();
        if (State.StopRun)
            return;
        ++State.HexPos;
    }
}

TRunOutcome THexProgrammer::CheckText() {
    // The check runs on a scratch state that holds the run's fields, so the
    // run's own state is left exactly as it was; it reads the text where it
    // was loaded.
    const auto scratch = std::make_unique<ProgrammerState>();
    static_cast<TRunFields&>(*scratch) = State;
    THexProgrammer checker(*scratch, Services, Icsp);
    checker.Text = State.HexBuffer.data();
    checker.DryRun = true;
    checker.ScanText();
    CheckMessageKind = checker.CheckMessageKind;
    CheckMessage = checker.CheckMessage;
    PlannedWords = scratch->WordsWritten;
    PlannedIncrements = checker.PlannedIncrements;
    return scratch->StopRun ? checker.Outcome : TRunOutcome::OutOfText;
}

TRunOutcome THexProgrammer::RunProgramming() {
    State.TargetAddress = 0;
    State.DeviceAddress = 0;
    State.WordsWritten = 0;

    const int port = Services.SelectedPort();
    if (port == 1) {
        State.LptNumber = 1;
        State.LptBase = Lpt1Base;
    }
    if (port == 2) {
        State.LptNumber = 2;
        State.LptBase = Lpt2Base;
    }
    Services.SetPortStatusText(PortStatusText(State.LptNumber, State.LptBase));

    State.StopRun = false;
    State.ConfigWordMode = false;
    Services.SetGauge(0);

    // The erase destroys the chip's program: text that would stop the run
    // as not Intel HEX or on a checksum is refused before it, port untouched.
    const TRunOutcome check = CheckText();
    if (check == TRunOutcome::NotIntelHex || check == TRunOutcome::ChecksumError ||
        check == TRunOutcome::BeyondPart) {
        Services.ShowMessage(CheckMessageKind, CheckMessage);
        return check;
    }

    // A stop asked while the counter moves far ends the move within a few
    // dozen increments, not after thousands.
    const TIcsp::TMoveStop moveStop(Icsp, [this] { return Services.StopRequested(); });
    HeldConfigWord.reset();
    Erased = false;
    IncrementsSent = 0;
    GaugeShown = 0;
    Costs = RunStepCosts(Icsp.GetTiming(), Icsp.SelectedPart());
    // Asked to stop before anything was written: the chip keeps its program.
    if (Services.StopRequested())
        return TRunOutcome::Interrupted;
    Icsp.EraseDevice();
    NoteCounter();
    Erased = true;
    // A chip that did not take the erase (absent, unpowered, too slow)
    // would otherwise keep old words beside the new ones, or "verify" words
    // that are never written. Address 0 is nearly always in use (the reset
    // vector), so an erase cut short shows there.
    if (!StopOnRequest() && ChipReadsErased())
        ScanText();
    if (!State.StopRun)
        WriteHeldConfigWord(); // a text without an end record still gets it
    if (State.StopRun) {
        Icsp.ResetTarget();
        return Outcome;
    }
    Icsp.ReleaseDataLine();
    return TRunOutcome::OutOfText;
}

} // namespace tolvik
