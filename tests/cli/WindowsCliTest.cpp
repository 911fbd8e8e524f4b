// tolvik-cli.exe on Windows: the port back end end to end, beside a stand-in
// port-I/O DLL that records every Out32 and Inp32 and answers the reads the
// simulated chip gave, and beside no DLL at all; and a whole-chip round trip
// in real time, on the performance counter and the multimedia timer.
#include "tests/cli/CliRunner.h"

#include "timing/WindowsApi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace tolvik::test {
namespace {

const std::string Cli = TOLVIK_CLI_PATH;

// A copy of the program in a folder of its own, with the stand-in DLL when
// asked: the DLL is looked for in the program's folder first.
std::string InstallCli(const TTempDir& dir, bool withDll) {
    const std::filesystem::path bin = dir / "bin";
    std::filesystem::create_directory(bin);
    std::filesystem::copy_file(Cli, bin / "tolvik-cli.exe");
    if (withDll)
        std::filesystem::copy_file(TOLVIK_STANDIN_DLL, bin / "inpoutx64.dll");
    return (bin / "tolvik-cli.exe").string();
}

std::string Lines(const std::string& trace, bool portOnly, bool readsOnly) {
    std::istringstream in(trace);
    std::string kept;
    for (std::string line; std::getline(in, line);) {
        const bool read = line.rfind("in ", 0) == 0;
        const bool port = read || line.rfind("out ", 0) == 0;
        if ((portOnly && !port) || (readsOnly && !read))
            continue;
        kept += (readsOnly ? line.substr(line.rfind(' ') + 1) : line) + "\n";
    }
    return kept;
}

TEST(PortIoDll, ProgramThroughTheDllIsTheSimulatedPortsRun) {
    TTempDir dir;
    const std::vector<std::string> run = {"program", TOLVIK_BLINK877A_HEX, "--device", "877a"};
    std::vector<std::string> sim = run;
    sim.insert(sim.end(), {"--backend", "sim", "--virtual-time", "--trace", dir / "sim.trace"});
    const TRunResult simRun = RunProgram(Cli, sim, dir.Path());
    ASSERT_EQ(simRun.Status, 0) << simRun.Err;
    const std::string simTrace = ReadFile(dir / "sim.trace");
    ASSERT_NE(Lines(simTrace, true, true), "");

    // The DLL answers every read as the simulated chip did; the hardware
    // back end runs in real time.
    WriteFile(dir / "answers.txt", Lines(simTrace, true, true));
    SetEnvironmentVariableA("TOLVIK_PORTIO_LOG", (dir / "dll.log").c_str());
    SetEnvironmentVariableA("TOLVIK_PORTIO_REPLAY", (dir / "answers.txt").c_str());
    std::vector<std::string> direct = run;
    direct.insert(direct.end(), {"--backend", "direct", "--trace", dir / "direct.trace"});
    const TRunResult directRun = RunProgram(InstallCli(dir, true), direct, dir.Path());
    SetEnvironmentVariableA("TOLVIK_PORTIO_LOG", nullptr);
    SetEnvironmentVariableA("TOLVIK_PORTIO_REPLAY", nullptr);

    ASSERT_EQ(directRun.Status, 0) << directRun.Err;
    EXPECT_EQ(ReadFile(dir / "direct.trace"), simTrace);
    // What reached the DLL is exactly the traced port accesses, in order.
    EXPECT_EQ(ReadFile(dir / "dll.log"), Lines(simTrace, true, false));
}

TEST(PortIoDll, WithoutTheDllTheMessageSaysWhichDllGoesWhere) {
    TTempDir dir;
    const std::string cli = InstallCli(dir, false);
    const TRunResult r = RunProgram(cli, {"reset", "--backend", "direct"}, dir.Path());
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("inpoutx64.dll"), std::string::npos) << r.Err;
    const std::string folder = std::filesystem::path(cli).parent_path().filename().string();
    EXPECT_NE(r.Err.find(folder + ", and run its installer"), std::string::npos) << r.Err;
}

TEST(PortIoDll, PpdevIsRefusedOnWindows) {
    TTempDir dir;
    const TRunResult r = RunProgram(Cli, {"reset", "--backend", "ppdev"}, dir.Path());
    EXPECT_EQ(r.Status, 3) << r.Err;
    EXPECT_NE(r.Err.find("on Windows use --backend direct"), std::string::npos) << r.Err;
}

TEST(RealTime, ProgramReadAndVerifyRoundTripOnTheSimulatedChip) {
    TTempDir dir;
    const std::vector<std::string> sim = {"--backend", "sim", "--device", "877a", "-q"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), sim.begin(), sim.end());
        return RunProgram(Cli, args, dir.Path());
    };
    const TRunResult program =
        run({"program", TOLVIK_BLINK877A_HEX, "--sim-dump", dir / "chip.hex"});
    ASSERT_EQ(program.Status, 0) << program.Err;
    const TRunResult read = run({"read", dir / "read.hex", "--sim-load", dir / "chip.hex"});
    ASSERT_EQ(read.Status, 0) << read.Err;
    // The file and what was read back both verify against the chip.
    const TRunResult verifyFile =
        run({"verify", TOLVIK_BLINK877A_HEX, "--sim-load", dir / "chip.hex"});
    const TRunResult verifyRead = run({"verify", dir / "read.hex", "--sim-load", dir / "chip.hex"});
    EXPECT_EQ(verifyFile.Status, 0) << verifyFile.Err;
    EXPECT_EQ(verifyRead.Status, 0) << verifyRead.Err;
    // No wait in real time fell short of what the chip needs.
    for (const TRunResult* r : {&program, &read, &verifyFile, &verifyRead})
        EXPECT_EQ(r->Err.find("Simulated chip:"), std::string::npos) << r->Err;
}

} // namespace
} // namespace tolvik::test
