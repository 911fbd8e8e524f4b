#include "icsp/ProgramMemoryWriter.h"

#include <array>

namespace tolvik {

namespace {

constexpr int BlockWords = Pic16F877AFacts.WriteLatchWords;

std::uint16_t BlockStart(std::uint16_t address) {
    return static_cast<std::uint16_t>(address & ~(BlockWords - 1));
}

} // namespace

bool TProgramMemoryWriter::StopNow(TProgramMemoryResult& result) {
    if (!result.Stopped && Stop && Stop()) {
        result.Stopped = true;
        Icsp.ResetTarget();
    }
    return result.Stopped;
}

void TProgramMemoryWriter::Report(long done) {
    if (Progress)
        Progress(done, Total);
}

TProgramMemoryResult TProgramMemoryWriter::Write(const TWordImage& words) {
    TWordImage program;
    for (const auto& [address, word] : words)
        if (address < ProgramWords)
            program[address] = static_cast<std::uint16_t>(word & WordMask);
    if (Variant == TDeviceVariant::PIC16F877A) {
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
        Icsp.MoveCounterTo(address);
        Icsp.ProgramCycle(Variant, word);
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
    auto next = words.begin();
    while (next != words.end()) {
        if (StopNow(result))
            return result;
        const std::uint16_t start = BlockStart(next->first);
        std::array<std::uint16_t, BlockWords> block;
        block.fill(BlankWord);
        for (; next != words.end() && BlockStart(next->first) == start; ++next) {
            block[next->first - start] = next->second;
            ++result.WordsWritten;
        }
        Icsp.MoveCounterTo(start);
        Icsp.ProgramBlock(block);
        Report(result.WordsWritten);
    }
    VerifyPass(words, result);
    return result;
}

bool TProgramMemoryWriter::VerifyPass(const TWordImage& words, TProgramMemoryResult& result) {
    Icsp.EnterProgramMode(); // the counter back at 0
    for (const auto& [address, word] : words) {
        if (StopNow(result))
            return false;
        Icsp.MoveCounterTo(address);
        const std::uint16_t read = Icsp.ReadProgramWord();
        ++result.WordsVerified;
        Report(result.WordsWritten + result.WordsVerified);
        if (read != word) {
            result.Mismatch = TWordMismatch{address, word, read};
            return false;
        }
    }
    return true;
}

} // namespace tolvik
