#include "HexHarness.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace tolvik::test {

THexBench::THexBench(TBenchOptions options) : State(std::make_unique<ProgrammerState>()) {
    FrontEnd.Variant = options.Variant;
    FrontEnd.Port = options.Port;
    FrontEnd.Clock = &Clock;
    Chip = std::make_unique<TSimulatedTarget>(options.Sim, Clock);
    Stack = std::make_unique<TLineStack>(*State, *Chip, Clock, FrontEnd,
                                         TLineRecorders{.Trace = &Trace});
    Icsp = &Stack->Icsp();
    Programmer = std::make_unique<THexProgrammer>(*State, FrontEnd, *Icsp);
    // The start-up state a front end sets.
    State->LptNumber = 1;
    State->LptBase = 0x378;
    Icsp->ExitProgramMode();
    TakeTrace();
}

void THexBench::SetText(const std::string& text, std::optional<std::int32_t> wordTotal) {
    std::copy(text.begin(), text.end(), State->HexBuffer.begin());
    State->HexLast = static_cast<std::int32_t>(text.size()) - 1;
    if (wordTotal)
        State->WordTotal = *wordTotal;
}

std::string THexBench::TakeTrace() {
    std::string text = Trace.str();
    Trace.str({});
    return text;
}

THexImage ReadImage(const std::string& text) {
    THexImage image;
    std::size_t at = 0;
    while ((at = text.find(':', at)) != std::string::npos) {
        auto byte = [&](std::size_t offset) {
            return static_cast<unsigned>(std::stoul(text.substr(at + offset, 2), nullptr, 16));
        };
        const unsigned count = byte(1);
        const unsigned address = byte(3) * 256 + byte(5);
        if (byte(7) == 0) {
            for (unsigned i = 0; i + 1 < count; i += 2) {
                const auto word =
                    static_cast<std::uint16_t>(byte(9 + 2 * i) + 256 * byte(11 + 2 * i));
                const auto wordAddress = static_cast<std::uint16_t>((address + i) / 2);
                if (wordAddress < 0x2000)
                    image.Program[wordAddress] = word;
                else if (wordAddress == 0x2007)
                    image.Config = word;
            }
        }
        ++at;
    }
    return image;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string DataRecord(std::uint16_t byteAddress, const std::vector<std::uint8_t>& bytes) {
    char field[8];
    unsigned sum = static_cast<unsigned>(bytes.size()) + (byteAddress >> 8) + (byteAddress & 0xFF);
    std::snprintf(field, sizeof field, ":%02X%04X", static_cast<unsigned>(bytes.size()),
                  static_cast<unsigned>(byteAddress));
    std::string record = std::string(field) + "00";
    for (std::uint8_t b : bytes) {
        std::snprintf(field, sizeof field, "%02X", static_cast<unsigned>(b));
        record += field;
        sum += b;
    }
    std::snprintf(field, sizeof field, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    return record + field;
}

std::string WordsRecord(std::uint16_t wordAddress, const std::vector<std::uint16_t>& words) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : words) {
        bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return DataRecord(static_cast<std::uint16_t>(wordAddress * 2), bytes);
}

} // namespace tolvik::test
