#pragma once

#include "hex/FrontEndServices.h"
#include "icsp/Icsp.h"
#include "icsp/ProgrammerState.h"
#include "icsp/StepCosts.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tolvik {

// "Current LPT Port :1  (378H)"
std::string PortStatusText(std::int32_t number, std::uint16_t base);

// How a run ended, for front ends that need more than the messages shown
// (the command line's exit status, tests).
enum class TRunOutcome {
    Completed,   // end record reached, completion message shown
    VerifyError, // a program word or the configuration word read back wrong
    ChecksumError,
    NotIntelHex, // refused before the erase, or (never for valid text) during the scan
    BeyondPart,  // a program word past the selected part's memory: refused before the erase
    OutOfText,   // the text ended without an end record: no message, lines released
    Interrupted, // stopped on the front end's request at a word boundary: no message
};

// Open, and Erase + Program + Verify: loading a HEX file into the state's
// buffer, and the run over it, reading each record into device writes and
// verifies.
class THexProgrammer {
public:
    THexProgrammer(ProgrammerState& state, TFrontEndServices& services, TIcsp& icsp)
        : State(state), Services(services), Icsp(icsp) {}

    // The Open command. True when a file was loaded whole.
    bool LoadHexFile();
    // The Erase + Program + Verify command.
    TRunOutcome RunProgramming();

    void StartRecord();
    void ProgramRecord(std::uint8_t wordCount);

    // True from a load that copied a whole file until a load fails.
    bool TextLoaded() const { return Loaded; }
    // Whether the last run got as far as erasing the chip.
    bool ChipErased() const { return Erased; }

private:
    // One scan of the loaded text from its start, as the run makes it; ends
    // with StopRun set (Outcome says why) or at the end of the text.
    void ScanText();
    // The whole text read as the run would read it, with every chip and
    // window call left out and every word taken as verified: the outcome
    // that a run over it ends with when the chip takes each word.
    TRunOutcome CheckText();

    bool TakeChar(char& c);
    bool TakePair(std::uint8_t& value);
    void Stop(TRunOutcome why, TMessageKind kind, const std::string& text);
    void ProgressStep();
    // The counter to a record's first word, the front end told how far the
    // run has got while a long move goes on. False when a stop request
    // ended the move on the way: the run stops as after the last word.
    bool AdvanceCounter(std::uint16_t target);
    // The run's work done, with the increments of the move in hand, and in all.
    TRunProgress Work(long movingIncrements) const;
    bool ProgramWord(std::uint8_t high, std::uint8_t low);
    bool ProgramConfigWord(std::uint8_t high, std::uint8_t low);
    // A configuration word written and read back; the counter is left on it.
    bool WriteConfigWord(std::uint8_t high, std::uint8_t low,
                         std::uint16_t address = ConfigWordAddress);
    // The second configuration word (0x2008) of a part that has one.
    bool WriteSecondConfigWord(std::uint8_t high, std::uint8_t low);
    // Writes a configuration word held back until every program word was
    // written; false when it does not read back.
    bool WriteHeldConfigWord();
    // Right after the erase the chip must read erased at address 0.
    bool ChipReadsErased();
    // Ends the run without a message when the front end asked it to stop.
    bool StopOnRequest();
    void StopForRequest();
    // The run's DeviceAddress after a step that may move the chip's
    // counter: where the protocol's counter cursor now stands.
    void NoteCounter();

    ProgrammerState& State;
    TFrontEndServices& Services;
    TIcsp& Icsp;
    bool Loaded = false;
    bool Erased = false;
    const char* Text = State.HexBuffer.data(); // the text the record reader reads
    bool DryRun = false; // the checker CheckText makes over a copy of the state
    TRunOutcome Outcome = TRunOutcome::OutOfText;
    // The message that ended CheckText's reading, shown instead of a run.
    TMessageKind CheckMessageKind = TMessageKind::NotIntelHex;
    std::string CheckMessage;
    // A configuration word that turns code protection on, held back: once it
    // is in the chip, program memory reads 0 and takes no more writes.
    std::optional<std::uint16_t> HeldConfigWord;
    // What the check before the erase found the run will do: the program
    // words it writes and the Increment Address commands its moves to the
    // records send; and what the run has sent of those, the last gauge
    // value it showed, and the line time of its steps.
    long PlannedWords = 0;
    long PlannedIncrements = 0;
    long IncrementsSent = 0;
    int GaugeShown = 0;
    TStepCosts Costs;
};

// Message texts, byte for byte as the user sees them (UTF-8; line breaks LF CR).
extern const char* const NotIntelHexText;   // "ERROR  ! \n\rThis file not Intel hex file"
extern const char* const ChecksumErrorText; // "Check sum error !"
std::string CompletionText(std::int32_t wordTotal);
std::string VerifyErrorText(std::uint16_t address);
std::string FileTooLongText();

// The hex conversion rule: the characters read as one hexadecimal number,
// ended by the first character that is not a digit 0-9, A-F or a-f.
std::uint32_t HexFieldValue(const char* text, int length);

// The gauge for the word about to be written: wordsWritten x 100 /
// (wordTotal - 1), rounded half to even and shown within 0..100. With one
// counted word (a zero divisor) the only word is the last one: 100.
int ProgressPercent(std::uint16_t wordsWritten, std::int32_t wordTotal);

} // namespace tolvik
