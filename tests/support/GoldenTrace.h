#pragma once

// Line traces checked in under tests/golden. A run's trace must equal its
// golden file line for line; a trace too long to keep (a whole-chip read) is
// kept as its line count and a hash of its text. Setting TOLVIK_UPDATE_GOLDEN=1
// in the environment writes the files instead of comparing, for a change that
// is meant to move the lines.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tolvik::test {

inline std::string GoldenPath(const std::string& name) {
    return std::string(TOLVIK_GOLDEN_DIR) + "/" + name;
}

inline bool UpdatingGolden() {
    const char* update = std::getenv("TOLVIK_UPDATE_GOLDEN");
    return update != nullptr && std::string(update) == "1";
}

inline std::vector<std::string> TraceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

inline ::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& trace) {
    const std::string path = GoldenPath(name);
    if (UpdatingGolden()) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << trace;
        return ::testing::AssertionSuccess() << "written " << path;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return ::testing::AssertionFailure() << "no golden trace " << path;
    const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string> want = TraceLines(golden);
    const std::vector<std::string> got = TraceLines(trace);
    for (std::size_t i = 0; i < want.size() && i < got.size(); ++i) {
        if (want[i] != got[i])
            return ::testing::AssertionFailure() << name << " line " << i + 1 << ": golden \""
                                                 << want[i] << "\", run \"" << got[i] << "\"";
    }
    if (want.size() != got.size())
        return ::testing::AssertionFailure()
               << name << ": golden has " << want.size() << " lines, the run " << got.size();
    return ::testing::AssertionSuccess();
}

// "lines N" and the FNV-1a hash of the text, as the golden file of a trace
// too long to keep.
inline std::string TraceDigest(const std::string& trace) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    for (const char c : trace) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001B3ULL;
    }
    char text[64];
    std::snprintf(text, sizeof text, "lines %zu\nfnv1a64 %016llx\n", TraceLines(trace).size(),
                  static_cast<unsigned long long>(hash));
    return text;
}

} // namespace tolvik::test
