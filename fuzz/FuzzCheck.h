#pragma once

#include <cstdio>
#include <cstdlib>

namespace tolvik::fuzz {

// A broken invariant ends the process, so that libFuzzer keeps the input.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::fflush(stderr);
    std::abort();
}

inline void Require(bool holds, const char* what) {
    if (!holds)
        Broken(what);
}

} // namespace tolvik::fuzz
