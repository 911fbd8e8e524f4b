// Arbitrary bytes as a HEX file: the Open command, then Erase + Program +
// Verify on a fault-free simulated chip in virtual time. The outcome is
// checked against what an independent reading of the same bytes says the
// run must do.

#include "fuzz/FuzzSupport.h"
#include "tests/reliability/RunRig.h"

#include <cstdlib>
#include <string>
#include <string_view>

using namespace tolvik;
using namespace tolvik::reliability;
using tolvik::fuzz::Broken;
using tolvik::fuzz::Require;

namespace {

bool Only(const TRecordingFrontEnd& fe, TMessageKind kind) {
    return fe.Messages.size() == 1 && fe.Messages[0].first == kind;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const TExpectedRun expected = ReadExpectedRun(bytes);
    using TEnd = TExpectedRun::TEnd;

    unsigned parity = 0;
    for (unsigned char c : bytes)
        parity ^= c;
    TRigOptions options;
    options.Variant = (parity & 1) != 0 ? &PartNamed("PIC16F877A") : &PartNamed("PIC16F877");
    const TSimChip chipKind = (parity & 1) != 0 ? TSimChip::PIC16F877A : TSimChip::PIC16F877;
    TRunRig rig(options);
    TRecordingFrontEnd& fe = rig.FrontEnd;

    const bool loaded = rig.Load(bytes);
    Require(loaded == (expected.End != TEnd::TooLong),
            "the load accepts exactly the files that fit");
    if (!loaded) {
        Require(Only(fe, TMessageKind::FileTooLong), "a refused load says why");
        Require(fe.RunEnabled == false, "a refused load leaves nothing to run");
        return 0;
    }
    Require(fe.Messages.empty(), "a good load shows no message");
    Require(fe.RunEnabled == true, "a good load enables the run");
    Require(rig.State->WordTotal == expected.WordTotal, "the load counts the words");
    Require(fe.WordCountText == "  " + std::to_string(expected.WordTotal), "the count is shown");

    TRunOutcome outcome{};
    {
        const fuzz::TPoisonBeyondText guard(*rig.State);
        outcome = rig.Run();
    }

    const TLineEnd lines = ClassifyLineEnd(*rig.Watch);
    const TSimulatedTarget& chip = *rig.Chip;
    Require(fe.Messages.size() <= 1, "a run shows one message at most");
    Require(!fe.GaugeOutOfRange, "the gauge stays within 0..100");
    Require(chip.Violations().empty(), "the chip sees no timing or protocol violation");
    const bool completion = Only(fe, TMessageKind::Completion);
    Require(completion == (outcome == TRunOutcome::Completed), "outcome and message agree");

    switch (expected.End) {
    case TEnd::NotIntelHex:
    case TEnd::ChecksumError: {
        const bool notHex = expected.End == TEnd::NotIntelHex;
        Require(Only(fe, notHex ? TMessageKind::NotIntelHex : TMessageKind::ChecksumError),
                "a bad file is refused with its reason");
        Require(fe.Messages[0].second ==
                    (notHex ? "ERROR  ! \n\rThis file not Intel hex file" : "Check sum error !"),
                "the refusal's text");
        // Without a single port write the chip cannot have changed.
        Require(lines == TLineEnd::Untouched, "a refused file leaves the port untouched");
        return 0;
    }
    case TEnd::Completed:
        Require(outcome == TRunOutcome::Completed || outcome == TRunOutcome::VerifyError,
                "a file with an end record completes or fails a verify");
        break;
    case TEnd::OutOfText:
        Require(outcome == TRunOutcome::OutOfText || outcome == TRunOutcome::VerifyError,
                "a file without an end record runs out or fails a verify");
        break;
    case TEnd::TooLong:
        Broken("a file too long was loaded");
    }

    // Reading the whole chip back is the dearest check: made only where
    // an invariant needs it.
    const auto holds = [&] { return fuzz::ChipHolds(chip, chipKind, expected); };
    if (outcome == TRunOutcome::VerifyError)
        Require(Only(fe, TMessageKind::VerifyError), "a verify error says so");
    if (outcome == TRunOutcome::OutOfText) {
        Require(fe.Messages.empty(), "running out of text shows nothing");
        Require(lines == TLineEnd::Released, "running out of text releases the data line");
        Require(chip.InProgrammingMode(), "running out of text leaves programming mode on");
        Require(holds(), "every word of an unfinished run verified");
    } else {
        Require(lines == TLineEnd::Stopped, "a stopped run resets the target");
        Require(!chip.InProgrammingMode(), "a stopped run leaves programming mode");
    }

    if (completion) {
        Require(fe.Messages[0].second ==
                    "Down load data " + std::to_string(expected.WordTotal) + " words complete",
                "the completion text");
        Require(fe.LastGauge == 100, "the gauge ends at 100");
        Require(holds(), "completion shown: the chip holds exactly the file's words");
    }
    // The other way round, for files that write each address once: a word
    // programmed over another may fail its verify and still leave, by the
    // end, what the file's last word there says.
    if (!completion && expected.End == TEnd::Completed && !expected.Rewrites)
        Require(!holds(), "the chip holds the file: completion shown");
    return 0;
}
