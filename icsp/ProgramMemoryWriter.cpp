#include "icsp/ProgramMemoryWriter.h"

#include <algorithm>
#include <vector>

namespace tolvik {

bool TProgramMemoryWriter::StopNow(TProgramMemoryResult& result) {
    if (!result.Stopped && Stop && Stop())
        Halt(result);
    return result.Stopped;
}

void TProgramMemoryWriter::Halt(TProgramMemoryResult& result) {
    result.Stopped = true;
    Icsp.ResetTarget();
}

void TProgramMemoryWriter::Report(long done) {
    if (Progress)
        Progress(done, Total);
}

TProgramMemoryResult TProgramMemoryWriter::Write(const TWordImage& words) {
    const TIcsp::TMoveStop moveStop(Icsp, Stop);
    TWordImage program;
    for (const auto& [address, word] : words)
        if (address < Part.ProgramWords)
            program[address] = static_cast<std::uint16_t>(word & WordMask);
    if (Part.WritesBlocks()) {
        Total = 2 * static_cast<long>(program.size());
        return WriteBlocks(program);
    }
    Total = static_cast<long>(program.size());
    return WriteWordByWord(program);
}

TProgramMemoryResult TProgramMemoryWriter::WriteWordByWord(const TWordImage& words) {
    TProgramMemoryResult result;
    Report(0);
    for (const auto& [address, word] : words) {
        if (StopNow(result))
            return result;
        if (!Icsp.MoveCounterTo(address)) {
            Halt(result);
            return result;
        }
        if (word != BlankWord) // the erase made it so: read back only
            Icsp.ProgramCycle(Part, word);
        ++result.WordsWritten;
        const std::uint16_t read = Icsp.ReadProgramWord();
        ++result.WordsVerified;
        Report(result.WordsVerified);
        if (read != word) {
            result.Mismatch = TWordMismatch{address, word, read};
            return result;
        }
    }
    return result;
}

TProgramMemoryResult TProgramMemoryWriter::WriteBlocks(const TWordImage& words) {
    TProgramMemoryResult result;
    Report(0);
    // The latches of a block are the low bits of its addresses.
    const auto blockWords = static_cast<std::uint16_t>(Part.WriteLatchWords);
    const auto blockStart = [blockWords](std::uint16_t address) {
        return static_cast<std::uint16_t>(address - address % blockWords);
    };
    std::vector<std::uint16_t> block(blockWords);
    auto next = words.begin();
    while (next != words.end()) {
        if (StopNow(result))
            return result;
        const std::uint16_t start = blockStart(next->first);
        std::fill(block.begin(), block.end(), BlankWord);
        long inBlock = 0;
        for (; next != words.end() && blockStart(next->first) == start; ++next) {
            block[next->first - start] = next->second;
            ++inBlock;
        }
        // A block of erased words programs nothing: it is only read back.
        if (std::any_of(block.begin(), block.end(),
                        [](std::uint16_t w) { return w != BlankWord; })) {
            if (!Icsp.MoveCounterTo(start)) {
                Halt(result);
                return result;
            }
            Icsp.ProgramBlock(Part, block);
        }
        result.WordsWritten += inBlock;
        Report(result.WordsWritten);
    }
    if (ReadBack)
        ReadBack();
    VerifyPass(words, result);
    return result;
}

bool TProgramMemoryWriter::VerifyPass(const TWordImage& words, TProgramMemoryResult& result) {
    Icsp.EnterProgramMode(); // the counter back at 0
    std::vector<std::uint16_t> addresses;
    std::vector<std::uint16_t> expected;
    auto next = words.begin();
    while (next != words.end()) {
        if (StopNow(result))
            return false;
        addresses.clear();
        expected.clear();
        for (; next != words.end() && addresses.size() < TIcsp::ReadRunWords; ++next) {
            addresses.push_back(next->first);
            expected.push_back(next->second);
        }
        const std::vector<std::uint16_t> read = Icsp.ReadRun(addresses, false);
        for (std::size_t i = 0; i < read.size(); ++i) {
            ++result.WordsVerified;
            if (read[i] != expected[i]) {
                Report(result.WordsWritten + result.WordsVerified);
                result.Mismatch = TWordMismatch{addresses[i], expected[i], read[i]};
                return false;
            }
        }
        Report(result.WordsWritten + result.WordsVerified);
        if (read.size() < addresses.size()) { // a stop ended a move on the way
            Halt(result);
            return false;
        }
    }
    return true;
}

} // namespace tolvik
