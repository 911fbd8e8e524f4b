#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::test {

struct TRunResult {
    int Status = -1; // exit status; -1 when the program did not exit normally
    std::string Out;
    std::string Err;
};

// Runs a program with the arguments (no shell), input as its standard
// input, stdout and stderr captured through files in dir.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::string& dir, const std::string& input = {});

// The same in two steps, for a test that acts on the process while it runs.
int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& input = {});
TRunResult WaitProgram(int pid, const std::string& dir);

// One Intel HEX data record (type 00) and the end record.
std::string Record(std::uint16_t byteAddress, const std::vector<std::uint8_t>& bytes);
inline const std::string EndRecord = ":00000001FF\n";

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return Dir; }
    std::string operator/(const std::string& name) const { return Dir + "/" + name; }

private:
    std::string Dir;
};

// Whether a program's output holds the text.
inline bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace tolvik::test
