/*
 * Starts a program with its standard streams tied to files in a directory, then collects its exit
 * status and output. StartProgram writes the input file and spawns the process; WaitProgram, given
 * the same pid and directory, waits for the end before reading the output files. Their names are
 * fixed, so runs sharing a directory must follow one another.
 */
#include "tests/cli/CliRunner.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace tolvik::test {

int StartProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::string& dir, const std::string& input) {
    const std::string inPath = dir + "/.stdin";
    const std::string outPath = dir + "/.stdout";
    const std::string errPath = dir + "/.stderr";
    WriteFile(inPath, input);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> argvStrings{program};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(argvStrings.size() + 1);
    // These pointers lead into argvStrings, which must stay unchanged until the spawn.
    for (std::string& s : argvStrings)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    // Passing environ lets a variable set by a test, such as XDG_CONFIG_HOME, reach the program.
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + program);
    return pid;
}

TRunResult WaitProgram(int pid, const std::string& dir) {
    const std::string outPath = dir + "/.stdout";
    const std::string errPath = dir + "/.stderr";
    TRunResult result;
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    // A process ended by a signal keeps the initial Status of -1.
    if (WIFEXITED(wstatus))
        result.Status = WEXITSTATUS(wstatus);
    result.Out = ReadFile(outPath);
    result.Err = ReadFile(errPath);
    return result;
}

TTempDir::TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolvik-cli-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
}

} // namespace tolvik::test
