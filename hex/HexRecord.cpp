#include "hex/HexProgrammer.h"

#include <algorithm>
#include <cstdio>

namespace tolvik {

namespace {

// The last index a record may read: the loaded text's last character, and
// never beyond the buffer whatever HexLast says.
std::int32_t LastIndex(const ProgrammerState& state) {
    return std::min<std::int32_t>(state.HexLast, HexBufferSize - 1);
}

} // namespace

bool THexProgrammer::TakeChar(char& c) {
    if (State.HexPos >= LastIndex(State) || State.HexPos < -1)
        return false;
    ++State.HexPos;
    c = Text[static_cast<std::size_t>(State.HexPos)];
    return true;
}

bool THexProgrammer::TakePair(std::uint8_t& value) {
    char pair[2];
    if (!TakeChar(pair[0]) || !TakeChar(pair[1]))
        return false;
    value = static_cast<std::uint8_t>(HexFieldValue(pair, 2));
    return true;
}

void THexProgrammer::Stop(TRunOutcome why, TMessageKind kind, const std::string& text) {
    State.StopRun = true;
    Outcome = why;
    if (DryRun) {
        CheckMessageKind = kind;
        CheckMessage = text;
        return;
    }
    Services.ShowMessage(kind, text);
}

void THexProgrammer::ProgressStep() {
    if (DryRun)
        return;
    TRunProgress progress = Work(0);
    progress.Percent = ProgressPercent(State.WordsWritten, State.WordTotal);
    GaugeShown = progress.Percent;
    Services.ShowRunProgress(progress);
}

TRunProgress THexProgrammer::Work(long movingIncrements) const {
    // Reported only once the erase is done.
    TRunProgress progress;
    progress.WorkDoneNs = Costs.EraseNs + State.WordsWritten * Costs.WordNs +
                          (IncrementsSent + movingIncrements) * Costs.IncrementNs;
    progress.WorkTotalNs = std::max(Costs.EraseNs + PlannedWords * Costs.WordNs +
                                        PlannedIncrements * Costs.IncrementNs,
                                    progress.WorkDoneNs);
    return progress;
}

bool THexProgrammer::AdvanceCounter(std::uint16_t target) {
    const int increments = Icsp.GetCounter().PlanMove(target).Increments;
    const bool reached = Icsp.AdvanceAddress(target, [this](int sent, int planned) {
        // The words written so far show at the next step; the gauge moves
        // toward that value as the increments go out.
        TRunProgress progress = Work(sent);
        const int next = std::max(GaugeShown, ProgressPercent(State.WordsWritten, State.WordTotal));
        progress.Percent = GaugeShown + (next - GaugeShown) * sent / planned;
        progress.GaugeStep = false;
        Services.ShowRunProgress(progress);
    });
    NoteCounter();
    if (!reached) {
        // Stopped on the way: the run ends as a stop after the last word.
        StopForRequest();
        return false;
    }
    IncrementsSent += increments;
    return true;
}

void THexProgrammer::StartRecord() {
    if (State.HexChar != ':') {
        Stop(TRunOutcome::NotIntelHex, TMessageKind::NotIntelHex, NotIntelHexText);
        return;
    }
    std::uint8_t byteCount = 0;
    if (!TakePair(byteCount)) {
        Stop(TRunOutcome::NotIntelHex, TMessageKind::NotIntelHex, NotIntelHexText);
        return;
    }
    State.RecordSum = byteCount;
    if (!DryRun)
        Icsp.DriveDataLow();
    ProgramRecord(static_cast<std::uint8_t>(byteCount / 2));
}

void THexProgrammer::ProgramRecord(std::uint8_t wordCount) {
    // A record cut short by the end of the text is not a record.
    auto cutShort = [this] {
        Stop(TRunOutcome::NotIntelHex, TMessageKind::NotIntelHex, NotIntelHexText);
    };

    const std::int32_t addressAt = State.HexPos + 1;
    std::uint8_t addressHigh = 0;
    std::uint8_t addressLow = 0;
    char type[2];
    if (!TakePair(addressHigh) || !TakePair(addressLow) || !TakeChar(type[0]) ||
        !TakeChar(type[1])) {
        cutShort();
        return;
    }
    State.RecordSum = static_cast<std::uint8_t>(State.RecordSum + addressHigh + addressLow);

    if (wordCount == 0) {
        if (!DryRun && !WriteHeldConfigWord())
            return;
        if (!DryRun)
            Services.SetGauge(100);
        Stop(TRunOutcome::Completed, TMessageKind::Completion, CompletionText(State.WordTotal));
        return;
    }

    if (type[0] != '0' || type[1] != '0') {
        // Passed over up to one before the next ':', or to the end of the text.
        const std::int32_t last = LastIndex(State);
        do {
            if (State.HexPos >= last) {
                State.HexPos = last;
                return;
            }
            ++State.HexPos;
        } while (Text[static_cast<std::size_t>(State.HexPos)] != ':');
        --State.HexPos;
        return;
    }

    // The four address characters read once more, as one number.
    const auto byteAddress = static_cast<std::uint16_t>(
        HexFieldValue(&Text[static_cast<std::size_t>(addressAt)], 4) & 0xFFFFu);
    const auto wordAddress = static_cast<std::uint16_t>(byteAddress / 2);

    // Program memory ends where the selected part's does. A 2K or 4K part
    // has no cell for a word between its end and the configuration space:
    // the check before the erase refuses the file rather than leave it out.
    const TPart& part = Icsp.SelectedPart();
    const std::uint16_t programEnd = part.ProgramWords;
    if (programEnd < ConfigSpaceStart && wordAddress < ConfigSpaceStart &&
        wordAddress + wordCount > programEnd) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Word %04XH is beyond the %s's program memory (%u words, up to %04XH).",
                      std::max<unsigned>(wordAddress, programEnd), part.Name, programEnd,
                      programEnd - 1U);
        Stop(TRunOutcome::BeyondPart, TMessageKind::FileError, text);
        return;
    }
    if (wordAddress < programEnd) {
        State.TargetAddress = wordAddress;
        if (DryRun) {
            PlannedIncrements += TCounterCursor(State.DeviceAddress).PlanMove(wordAddress).Increments;
            State.DeviceAddress = wordAddress;
        } else if (!AdvanceCounter(State.TargetAddress)) {
            return;
        }
    }

    for (int i = 0; i < wordCount; ++i) {
        std::uint8_t low = 0;
        std::uint8_t high = 0;
        if (!TakePair(low) || !TakePair(high)) {
            cutShort();
            return;
        }
        State.RecordSum = static_cast<std::uint8_t>(State.RecordSum + low + high);
        // A part with two configuration words has the second right after
        // the first, in the same record or one of its own.
        const bool secondConfigWord =
            part.ConfigWords() == 2 && wordAddress + i == Config2Address;
        if (secondConfigWord) {
            if (!WriteSecondConfigWord(high, low))
                return;
        } else if (wordAddress == ConfigWordAddress) {
            if (!ProgramConfigWord(high, low))
                return;
        } else if (wordAddress < programEnd) {
            if (!ProgramWord(high, low))
                return;
        }
    }
    // The configuration path is for this record's words only.
    if (wordAddress == ConfigWordAddress || wordAddress == Config2Address)
        State.ConfigWordMode = false;

    std::uint8_t checksum = 0;
    if (!TakePair(checksum)) {
        cutShort();
        return;
    }
    ++State.HexPos;
    if (static_cast<std::uint8_t>(checksum + State.RecordSum) != 0)
        Stop(TRunOutcome::ChecksumError, TMessageKind::ChecksumError, ChecksumErrorText);
}

bool THexProgrammer::ProgramWord(std::uint8_t high, std::uint8_t low) {
    ProgressStep();
    ++State.WordsWritten;
    State.ConfigWordMode = false;
    if (DryRun) {
        ++State.DeviceAddress;
        return true;
    }
    Icsp.WriteWord(high, low, State.ConfigWordMode);
    if (!Icsp.VerifyWord(high, low)) {
        Stop(TRunOutcome::VerifyError, TMessageKind::VerifyError,
             VerifyErrorText(State.DeviceAddress));
        return false;
    }
    Icsp.IncrementAddress();
    NoteCounter();
    return !StopOnRequest();
}

bool THexProgrammer::ProgramConfigWord(std::uint8_t high, std::uint8_t low) {
    // Load Configuration and the seven increments leave the chip's counter
    // at 0x2007, and the read-back does not move it.
    if (DryRun) {
        State.ConfigWordMode = true;
        State.DeviceAddress = ConfigWordAddress;
        return true;
    }
    // A later configuration word in the file replaces one held back, so
    // that the chip ends with the file's last word, as when each is written
    // where it stands.
    const auto word = static_cast<std::uint16_t>(high * 256 + low);
    HeldConfigWord.reset();
    if (Icsp.SelectedPart().ProtectsCode(word)) {
        HeldConfigWord = word;
        return true;
    }
    return WriteConfigWord(high, low) && !StopOnRequest();
}

bool THexProgrammer::WriteHeldConfigWord() {
    if (!HeldConfigWord)
        return true;
    const std::uint16_t word = *HeldConfigWord;
    HeldConfigWord.reset();
    const bool written = WriteConfigWord(static_cast<std::uint8_t>(word >> 8),
                                         static_cast<std::uint8_t>(word & 0xFF));
    State.ConfigWordMode = false;
    return written;
}

bool THexProgrammer::WriteConfigWord(std::uint8_t high, std::uint8_t low, std::uint16_t address) {
    ProgressStep();
    Services.ProcessPendingEvents();
    State.ConfigWordMode = true;
    const TPart& part = Icsp.SelectedPart();
    const auto wanted = static_cast<std::uint16_t>(high * 256 + low);
    Icsp.WriteConfigurationWord(part, wanted, address); // the counter now stands on it
    NoteCounter();
    // The same read as VerifyWord's, compared on the bits the chip has:
    // unimplemented bits read 1 whatever the file holds.
    const std::uint16_t mask = part.ConfigBits(address);
    if ((Icsp.ReadProgramWord() & mask) != (wanted & mask)) {
        Stop(TRunOutcome::VerifyError, TMessageKind::VerifyError,
             VerifyErrorText(State.DeviceAddress));
        return false;
    }
    return true;
}

bool THexProgrammer::WriteSecondConfigWord(std::uint8_t high, std::uint8_t low) {
    if (DryRun) {
        State.ConfigWordMode = true;
        State.DeviceAddress = Config2Address;
        return true;
    }
    return WriteConfigWord(high, low, Config2Address) && !StopOnRequest();
}

void THexProgrammer::NoteCounter() {
    State.DeviceAddress = Icsp.GetCounter().Address();
}

bool THexProgrammer::StopOnRequest() {
    if (DryRun || !Services.StopRequested())
        return false;
    StopForRequest();
    return true;
}

void THexProgrammer::StopForRequest() {
    // A protecting configuration word held back stays out of the chip: the
    // words it would protect are not all written.
    HeldConfigWord.reset();
    State.StopRun = true;
    Outcome = TRunOutcome::Interrupted;
}

bool THexProgrammer::ChipReadsErased() {
    if (Icsp.VerifyWord(0x3F, 0xFF))
        return true;
    Stop(TRunOutcome::VerifyError, TMessageKind::VerifyError, VerifyErrorText(0));
    return false;
}

} // namespace tolvik
