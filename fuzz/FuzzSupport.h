#pragma once

#include "fuzz/FuzzCheck.h"
#include "icsp/ProgrammerState.h"
#include "sim/SimulatedTarget.h"
#include "tests/reliability/ExpectedRun.h"

#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#define TOLVIK_FUZZ_POISON 1
#endif
#endif

namespace tolvik::fuzz {

// Marks the buffer from HexLast + 1 to the end of the state as unreadable
// while it lives: AddressSanitizer then stops at any read past the loaded
// text. HexBuffer is the state's last field, and the state is on the heap.
class TPoisonBeyondText {
public:
    explicit TPoisonBeyondText(ProgrammerState& state) {
#ifdef TOLVIK_FUZZ_POISON
        const std::int32_t keep = state.HexLast < 0 ? 0 : state.HexLast + 1;
        From = state.HexBuffer.data() + keep;
        Size = static_cast<std::size_t>(reinterpret_cast<char*>(&state + 1) - From);
        ASAN_POISON_MEMORY_REGION(From, Size);
#else
        (void)state;
#endif
    }
    ~TPoisonBeyondText() {
#ifdef TOLVIK_FUZZ_POISON
        ASAN_UNPOISON_MEMORY_REGION(From, Size);
#endif
    }
    TPoisonBeyondText(const TPoisonBeyondText&) = delete;
    TPoisonBeyondText& operator=(const TPoisonBeyondText&) = delete;

private:
    [[maybe_unused]] char* From = nullptr;
    [[maybe_unused]] std::size_t Size = 0;
};

// The configuration bits each variant implements (the others read 1):
// the 877 lacks bit 10, the 877A bits 12, 5 and 4.
inline std::uint16_t ImplementedConfigBits(TSimChip chip) {
    return chip == TSimChip::PIC16F877 ? 0x3BFF : 0x2FCF;
}

// True when program memory holds exactly the words expected (blank
// elsewhere) and the configuration word matches on its implemented bits.
inline bool ChipHolds(const TSimulatedTarget& chip, TSimChip kind,
                      const reliability::TExpectedRun& expected) {
    for (std::uint16_t a = 0; a < 0x2000; ++a) {
        const std::int32_t want = expected.Program[a] < 0 ? 0x3FFF : expected.Program[a];
        if (chip.ProgramWord(a) != want)
            return false;
    }
    const std::uint16_t mask = ImplementedConfigBits(kind);
    const std::uint16_t want = expected.Config.value_or(0x3FFF);
    return (chip.ConfigurationWord() & mask) == (want & mask);
}

} // namespace tolvik::fuzz
