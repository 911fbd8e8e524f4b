#include "IcspHarness.h"

#include <cstdio>
#include <optional>

namespace tolvik::test {

std::uint8_t TScriptedPort::In(std::uint16_t address) {
    if (OnAccess)
        OnAccess();
    if (address != StatusAddress || Script.empty())
        return Idle;
    const std::uint8_t value = Script.front();
    Script.pop_front();
    return value;
}

void TScriptedPort::ScriptWord(std::uint16_t word, std::uint8_t otherBits) {
    for (int i = 0; i < 14; ++i)
        Script.push_back(
            static_cast<std::uint8_t>((otherBits & ~0x40) | (((word >> i) & 1) != 0 ? 0x40 : 0)));
}

TIcspHarness::TIcspHarness() {
    State.LptNumber = 1;
    State.LptBase = 0x378;
}

std::vector<std::string> TIcspHarness::Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(Trace.str());
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> TIcspHarness::Decoded() const {
    return DecodeTrace(Lines(), State.LptBase);
}

std::uint64_t TIcspHarness::TotalWaitUs() const {
    std::uint64_t total = 0;
    for (const std::string& line : Lines()) {
        unsigned long us = 0;
        if (std::sscanf(line.c_str(), "wait %lu", &us) == 1)
            total += us;
    }
    return total;
}

void TIcspHarness::ClearTrace() {
    Trace.str({});
}

void TIcspHarness::CounterAt(std::uint16_t address) {
    [[maybe_unused]] const bool reached = Icsp.MoveCounterTo(address);
    ClearTrace();
}

namespace {

struct TDecoder {
    const std::vector<std::string>& Lines;
    std::uint16_t Base;

    bool Is(std::size_t i, const std::string& text) const {
        return i < Lines.size() && Lines[i] == text;
    }

    std::string Access(const char* kind, unsigned offset, unsigned value) const {
        char text[32];
        std::snprintf(text, sizeof text, "%s 0x%04x 0x%02x", kind, Base + offset, value);
        return text;
    }
    bool IsWait50(std::size_t i) const { return Is(i, "wait 50"); }
    bool IsData(std::size_t i, unsigned v) const { return Is(i, Access("out", 0, v)); }
    bool IsControl(std::size_t i, unsigned v) const { return Is(i, Access("out", 2, v)); }

    // One host-to-target bit: the level (complement of C0) at the rising edge.
    std::optional<int> Bit(std::size_t i) const {
        if (!IsWait50(i) || !IsWait50(i + 2) || !IsData(i + 3, 0x0B) || !IsWait50(i + 4) ||
            !IsData(i + 5, 0x0A))
            return std::nullopt;
        if (IsControl(i + 1, 0x00))
            return 1;
        if (IsControl(i + 1, 0x01))
            return 0;
        return std::nullopt;
    }

    std::optional<unsigned> Bits(std::size_t i, int count) const {
        unsigned value = 0;
        for (int b = 0; b < count; ++b) {
            const auto bit = Bit(i + 6 * static_cast<std::size_t>(b));
            if (!bit)
                return std::nullopt;
            value |= static_cast<unsigned>(*bit) << b;
        }
        return value;
    }

    // A command, and a data word if one follows; returns the lines used.
    std::size_t Command(std::size_t i, std::string& event) const {
        const auto command = Bits(i, 6);
        if (!command)
            return 0;
        char text[48];
        const std::size_t after = i + 36;
        if (IsWait50(after) && IsWait50(after + 1)) {
            if (const auto frame = Bits(after + 2, 16); frame && IsWait50(after + 2 + 96)) {
                if ((*frame & 0x8001) == 0)
                    std::snprintf(text, sizeof text, "cmd %02x %04x", *command,
                                  (*frame >> 1) & 0x3FFF);
                else
                    std::snprintf(text, sizeof text, "cmd %02x frame %04x", *command, *frame);
                event = text;
                return 36 + 2 + 96 + 1;
            }
        }
        if (!IsWait50(after))
            return 0;
        std::snprintf(text, sizeof text, "cmd %02x", *command);
        event = text;
        return 37;
    }

    // A word read: released data line, start slot, 14 sampled slots, stop slot.
    std::size_t Read(std::size_t i, std::string& event) const {
        if (!IsControl(i, 0x00) || !IsWait50(i + 1) || !IsData(i + 2, 0x0B) || !IsWait50(i + 3) ||
            !IsData(i + 4, 0x0A) || !IsWait50(i + 5))
            return 0;
        std::size_t j = i + 6;
        unsigned word = 0;
        for (int b = 0; b < 14; ++b, j += 7) {
            unsigned address = 0;
            unsigned status = 0;
            if (!IsWait50(j) || !IsData(j + 1, 0x0B) || !IsWait50(j + 2) || !IsData(j + 3, 0x0A) ||
                !IsWait50(j + 4) || j + 5 >= Lines.size() ||
                std::sscanf(Lines[j + 5].c_str(), "in 0x%x 0x%x", &address, &status) != 2 ||
                address != Base + 1u || !IsWait50(j + 6))
                return 0;
            if ((status & 0x40) != 0)
                word |= 1u << b;
        }
        if (!IsData(j, 0x0B) || !IsWait50(j + 1) || !IsData(j + 2, 0x0A))
            return 0;
        char text[16];
        std::snprintf(text, sizeof text, "read %04x", word);
        event = text;
        return j + 3 - i;
    }
};

} // namespace

std::vector<std::string> DecodeTrace(const std::vector<std::string>& lines, std::uint16_t base) {
    const TDecoder decoder{lines, base};
    std::vector<std::string> events;
    for (std::size_t i = 0; i < lines.size();) {
        std::string event;
        std::size_t used = decoder.Command(i, event);
        if (used == 0)
            used = decoder.Read(i, event);
        if (used == 0) {
            event = lines[i];
            used = 1;
        }
        events.push_back(event);
        i += used;
    }
    return events;
}

std::vector<std::string> EnterProgramModeLines() {
    return {"wait 2000", "out 0x037a 0x01", "out 0x0378 0x00", "wait 2000",       "out 0x0378 0x02",
            "wait 2000", "out 0x0378 0x0a", "wait 2000",       "out 0x037a 0x01", "wait 2000"};
}

std::vector<std::string> ExitProgramModeLines() {
    return {"out 0x0378 0x08", "wait 2000", "out 0x0378 0x00", "wait 2000", "out 0x0378 0x02"};
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

std::vector<std::string> Repeat(const std::string& line, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), line);
}

} // namespace tolvik::test
