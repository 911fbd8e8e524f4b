#pragma once

#include "icsp/ChipReader.h"

#include <functional>
#include <optional>

namespace tolvik {

// The first program word that did not read back as written.
struct TWordMismatch {
    std::uint16_t Address;
    std::uint16_t Expected;
    std::uint16_t Read;
};

struct TProgramMemoryResult {
    bool Stopped = false;                  // a stop request ended it; the target is reset
    std::optional<TWordMismatch> Mismatch; // the first word that read back wrong
    long WordsWritten = 0;
    long WordsVerified = 0;
    bool Passed() const { return !Stopped && !Mismatch; }
};

// Writes the program-memory words of an image (addresses below the part's
// program size; the others are left to the caller) into an erased chip in
// address order, at the part's own granularity, and reads every one of them
// back. Erased words (0x3FFF) are not written, only read back, since the
// erase has left them so:
// - one write latch (87X): one word per programming cycle, read back right
//   after it;
// - write latches (87XA): a block of them per programming-only cycle, the
//   words of a block the image does not hold left blank (they program
//   nothing); then, since the counter only moves forward, a second pass
//   from a fresh entry reads the written words back in address order.
// Runs inside programming mode and leaves the chip there on success or a
// mismatch; a stop request, checked between blocks and words and at the
// report points of a long move of the counter, ends it with the target
// reset. Progress is (words done, words to do) over both passes.
class TProgramMemoryWriter {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;

    TProgramMemoryWriter(TIcsp& icsp, const TPart& part, TProgress progress = {},
                         TStopCheck stop = {})
        : Icsp(icsp), Part(part), Progress(std::move(progress)), Stop(std::move(stop)) {}

    TProgramMemoryResult Write(const TWordImage& words);
    // Told when the blocks are written and their read-back pass begins.
    void OnReadBack(std::function<void()> readBack) { ReadBack = std::move(readBack); }

private:
    bool StopNow(TProgramMemoryResult& result);
    // Ends the write as stopped: the target is reset.
    void Halt(TProgramMemoryResult& result);
    void Report(long done);
    TProgramMemoryResult WriteWordByWord(const TWordImage& words);
    TProgramMemoryResult WriteBlocks(const TWordImage& words);
    bool VerifyPass(const TWordImage& words, TProgramMemoryResult& result);

    TIcsp& Icsp;
    const TPart& Part;
    TProgress Progress;
    TStopCheck Stop;
    std::function<void()> ReadBack;
    long Total = 0;
};

} // namespace tolvik
