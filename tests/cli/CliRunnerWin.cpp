// The runner on Windows: CreateProcess with the standard handles on files.
#include "tests/cli/CliRunner.h"

#include "timing/WindowsApi.h"

#include <filesystem>
#include <map>
#include <random>
#include <stdexcept>

namespace tolvik::test {

namespace {

// The running programs' process handles, by process id.
std::map<int, HANDLE>& Running() {
    // Shared by StartProgram, which adds an entry, and WaitProgram, which closes the handle and
    // removes it.
    static std::map<int, HANDLE> running;
    return running;
}

// One argument as the C runtime's command-line parser reads it back.
std::string Quoted(const std::string& arg) {
    // An empty argument must be quoted too, or it would vanish from the command line.
    if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos)
        return arg;
    std::string text = "\"";
    std::size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are special only before a quote: one backslash and a quote become three
        // backslashes and a quote, while the one in a\b stays single.
        text.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        text += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled to keep them from escaping
    // it.
    text.append(2 * backslashes, '\\');
    return text + "\"";
}

// The handle is marked inheritable so the child can use it. Writing empties a file left by an
// earlier run; reading needs the file to exist.
HANDLE InheritableFile(const std::string& path, bool write) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileA(
        path.c_str(), write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return file;
}

// Drops a CR only right before an LF: "a\r\r\n" becomes "a\r\n", and a lone CR stays for the tests
// to see.
std::string WithoutCarriageReturns(const std::string& text) {
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            lines += text[i];
    return lines;
}

} // namespace

int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& input) {
    // Written even when input is empty, since the open below fails on a missing file.
    WriteFile(dir + "/.stdin", input);
    HANDLE in = InheritableFile(dir + "/.stdin", false);
    HANDLE out = InheritableFile(dir + "/.stdout", true);
    HANDLE err = InheritableFile(dir + "/.stderr", true);

    std::string commandLine = Quoted(program);
    for (const std::string& arg : args)
        commandLine += " " + Quoted(arg);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // Inheritance must be TRUE for the standard handles to reach the child. It runs in the
    // caller's current directory; dir only holds the stream files.
    const BOOL started = CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                        0, nullptr, nullptr, &startup, &process);
    // The child has its own copies by now. Closing before the check releases them on failure too.
    for (HANDLE file : {in, out, err})
        CloseHandle(file);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    CloseHandle(process.hThread);
    const int pid = static_cast<int>(process.dwProcessId);
    // The open handle keeps the exit code readable after the process ends.
    Running()[pid] = process.hProcess;
    return pid;
}

TRunResult WaitProgram(int pid, const std::string& dir) {
    TRunResult result;
    const auto found = Running().find(pid);
    // An unknown pid skips the wait and leaves Status as TRunResult sets it.
    if (found != Running().end()) {
        // Before the process ends, its exit code would read as STILL_ACTIVE and its output could
        // be incomplete.
        WaitForSingleObject(found->second, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(found->second, &code))
            result.Status = static_cast<int>(code);
        CloseHandle(found->second);
        Running().erase(found);
    }
    // Console output in text mode ends its lines with CR LF on Windows: the
    // tests compare the text, line ends aside.
    result.Out = WithoutCarriageReturns(ReadFile(dir + "/.stdout"));
    result.Err = WithoutCarriageReturns(ReadFile(dir + "/.stderr"));
    return result;
}

TTempDir::TTempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() /
            ("tolvik-cli-" + std::to_string(random() % 1'000'000'000));
        std::error_code error;
        // False for a name already taken as well as for an error, so an existing directory is
        // never adopted; another name is tried.
        if (std::filesystem::create_directory(dir, error)) {
            Dir = dir.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

} // namespace tolvik::test
