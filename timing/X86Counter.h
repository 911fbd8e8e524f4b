#pragma once

#include <cstdint>

namespace tolvik {

// The processor's own counter, the same on every system: CPUID and RDTSC.
// On a processor other than x86 there is neither, and the readings are 0.

// Whether the identification flag (bit 21 of the flags register) can be
// inverted, that is whether CPUID exists.
bool X86HasCpuid();
// Asked only when X86HasCpuid is true.
bool X86HasTimeStampCounter();
std::int64_t X86ReadTimeStampCounter();

} // namespace tolvik
