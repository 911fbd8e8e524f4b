// The runner's parts that are the same on every system.
#include "tests/cli/CliRunner.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvik::test {

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input) {
    return WaitProgram(StartProgram(program, args, dir, input), dir);
}

// A file that cannot be opened reads as an empty string, the same as an empty file;
// BadWiringExitsTwoBeforeThePort relies on this for a trace that was never created.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TTempDir::~TTempDir() {
    // The overload taking an error code reports a failed removal here instead of throwing out of
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

std::string Record(std::uint16_t byteAddress, const std::vector<std::uint8_t>& bytes) {
    unsigned sum = static_cast<unsigned>(bytes.size()) + (byteAddress >> 8) + (byteAddress & 0xFF);
    char text[80];
    std::snprintf(text, sizeof text, ":%02X%04X00", static_cast<unsigned>(bytes.size()),
                  byteAddress);
    std::string line = text;
    for (const std::uint8_t b : bytes) {
        std::snprintf(text, sizeof text, "%02X", b);
        line += text;
        sum += b;
    }
    // The checksum brings the sum of all record bytes to zero modulo 256: bytes 01 02 at address 0
    // sum to 5 with the count, giving FB. The outer mask turns 0x100 into 00 when the low byte is
    // already zero.
    std::snprintf(text, sizeof text, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + text;
}

} // namespace tolvik::test
