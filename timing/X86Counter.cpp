#include "timing/X86Counter.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define TOLVIK_X86 1 // NOLINT(cppcoreguidelines-macro-usage)
#else
#define TOLVIK_X86 0 // NOLINT(cppcoreguidelines-macro-usage)
#endif

namespace tolvik {

bool X86HasCpuid() {
#if TOLVIK_X86
    // Bit 21 of EFLAGS is the ID flag: software can invert it exactly when
    // the processor implements CPUID.
    constexpr std::uint64_t IdFlag = std::uint64_t{1} << 21;
    const std::uint64_t before = __readeflags();
    __writeeflags(before ^ IdFlag);
    const std::uint64_t after = __readeflags();
    __writeeflags(before);
    return ((before ^ after) & IdFlag) != 0;
#else
    return false;
#endif
}

bool X86HasTimeStampCounter() {
#if TOLVIK_X86
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    __cpuid(0, eax, ebx, ecx, edx);
    // EAX of leaf 0 is the highest standard leaf.
    if (static_cast<std::int32_t>(eax) <= 0) {
        return false;
    }
    __cpuid(1, eax, ebx, ecx, edx);
    // EDX bit 4 of leaf 1: time-stamp counter present.
    return (edx & 0x10U) != 0;
#else
    return false;
#endif
}

std::int64_t X86ReadTimeStampCounter() {
#if TOLVIK_X86
    return static_cast<std::int64_t>(__rdtsc());
#else
    return 0;
#endif
}

} // namespace tolvik
