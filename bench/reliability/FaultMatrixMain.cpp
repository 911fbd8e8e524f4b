// fault_matrix N [FIRST_SEED] [spec|fast|both]: runs N cases of the fault
// matrix (seeds FIRST_SEED.., default 1) on each path: under the window's
// timing (spec) the window's run and the whole-chip job (images with IDs
// and data EEPROM), under the fast timing the whole-chip job as tolvik-cli
// runs it (the 87XA's program memory in blocks of eight); both timings by
// default. Prints for each path
//   cases=N false_success=F crashes=C hangs=H
// then how the other cases ended. Each case runs in a child process with a
// time limit, so a crash or a hang is counted and the matrix goes on.
// Exit status 1 when any case was a false success, a crash or a hang.
// With TOLVIK_FAULT_MATRIX_VERBOSE=1 in the environment every case is listed.

#include "tests/reliability/FaultMatrix.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace tolvik::reliability;

namespace {

constexpr int CaseTimeLimitMs = 60'000; // virtual time: a full image takes well under a second

enum TCaseEnd : char {
    Good = 'G',
    Stopped = 'S',
    FalseSuccess = 'F',
    Stale = 'O',
    Unexplained = 'U',
    FalseFailure = 'X',
};

// In the child: the verdict as one letter, then the case's description.
[[noreturn]] void RunChild(std::uint64_t seed, bool wholeChip, bool fast, int out) {
    const TFaultCase fault = wholeChip ? MakeWholeChipCase(seed) : MakeFaultCase(seed);
    const TCaseVerdict v =
        RunFaultCase(fault, fast ? tolvik::FastTimingProfile() : tolvik::SpecTimingProfile);
    char end = v.Completed ? Good : Stopped;
    if (v.FalseSuccess)
        end = FalseSuccess;
    else if (v.StaleOutsideFile)
        end = Stale;
    else if (v.Unexplained)
        end = Unexplained;
    else if (v.FalseFailure)
        end = FalseFailure;
    // Built by appending: string + string here trips a false -Wrestrict
    // inside libstdc++ with GCC 12 at -O3.
    std::string line(1, end);
    line += Describe(fault, v);
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(out, line.data() + done, line.size() - done);
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
}

struct TTally {
    long stale = 0, falseSuccess = 0, crashes = 0, hangs = 0, completed = 0, stopped = 0,
         unexplained = 0, falseFailure = 0;
};

TTally RunPath(long cases, std::uint64_t first, bool wholeChip, bool fast, bool verbose) {
    TTally t;
    for (long i = 0; i < cases; ++i) {
        const std::uint64_t seed = first + static_cast<std::uint64_t>(i);
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            std::exit(2);
        std::fflush(stdout);
        const pid_t child = ::fork();
        if (child < 0)
            std::exit(2);
        if (child == 0) {
            ::close(pipeFds[0]);
            RunChild(seed, wholeChip, fast, pipeFds[1]);
        }
        ::close(pipeFds[1]);

        std::string report;
        bool timedOut = false;
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(CaseTimeLimitMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                timedOut = true;
                break;
            }
            pollfd p{pipeFds[0], POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
            if (n <= 0)
                break; // the child closed its end: it has finished
            report.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipeFds[0]);
        if (timedOut)
            ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);

        if (timedOut) {
            ++t.hangs;
            std::printf("hang: seed %llu\n", static_cast<unsigned long long>(seed));
            continue;
        }
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || report.empty()) {
            ++t.crashes;
            std::printf("crash: seed %llu (status %d)\n", static_cast<unsigned long long>(seed),
                        status);
            continue;
        }
        const std::string line = report.substr(1);
        if (verbose)
            std::printf("case: %s\n", line.c_str());
        switch (report[0]) {
        case Good:
            ++t.completed;
            break;
        case FalseSuccess:
            ++t.falseSuccess;
            std::printf("false success: %s\n", line.c_str());
            break;
        case Stale:
            ++t.completed;
            ++t.stale;
            std::printf("old content left outside the file: %s\n", line.c_str());
            break;
        case Unexplained:
            ++t.unexplained;
            std::printf("stopped without a reason: %s\n", line.c_str());
            break;
        case FalseFailure:
            ++t.falseFailure;
            ++t.stopped;
            std::printf("good chip failed: %s\n", line.c_str());
            break;
        default:
            ++t.stopped;
            break;
        }
    }

    return t;
}

void Print(const char* path, long cases, const TTally& t, double seconds) {
    std::printf("%s:\ncases=%ld false_success=%ld crashes=%ld hangs=%ld\n", path, cases,
                t.falseSuccess, t.crashes, t.hangs);
    std::printf("completed=%ld (old_content_outside_file=%ld) stopped_with_reason=%ld "
                "stopped_without_reason=%ld good_chip_failed=%ld seconds=%.1f\n",
                t.completed, t.stale, t.stopped, t.unexplained, t.falseFailure, seconds);
}

} // namespace

int main(int argc, char** argv) {
    const std::string timing = argc > 3 ? argv[3] : "both";
    if (argc < 2 || (timing != "spec" && timing != "fast" && timing != "both")) {
        std::fprintf(stderr, "usage: fault_matrix N [FIRST_SEED] [spec|fast|both]\n");
        return 2;
    }
    const long cases = std::strtol(argv[1], nullptr, 10);
    const std::uint64_t first = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const char* verboseSetting = std::getenv("TOLVIK_FAULT_MATRIX_VERBOSE");
    const bool verbose = verboseSetting != nullptr && std::string(verboseSetting) == "1";
    struct TPath {
        bool WholeChip;
        bool Fast;
        const char* Name;
    };
    const TPath paths[] = {
        {false, false, "the window's run (timing spec)"},
        {true, false, "whole-chip job (IDs and data EEPROM in the images, timing spec)"},
        {true, true,
         "whole-chip job (IDs and data EEPROM in the images, timing fast, block writes)"},
    };
    long failures = 0;
    for (const TPath& path : paths) {
        if ((path.Fast && timing == "spec") || (!path.Fast && timing == "fast"))
            continue;
        const auto started = std::chrono::steady_clock::now();
        const TTally t = RunPath(cases, first, path.WholeChip, path.Fast, verbose);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        Print(path.Name, cases, t, seconds);
        failures += t.falseSuccess + t.crashes + t.hangs;
    }
    return failures > 0 ? 1 : 0;
}
