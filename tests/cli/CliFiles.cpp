// The runner's parts that are the same on every system.
#include "tests/cli/CliRunner.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace tolvik::test {

TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input) {
    return WaitProgram(StartProgram(program, args, dir, input), dir);
}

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
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
}

} // namespace tolvik::test
