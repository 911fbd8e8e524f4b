#include "cli/Commands.h"
#include "cli/Interrupt.h"
#include "cli/Options.h"
#include "cli/Session.h"

#include <cstdio>

using namespace tolvik;

namespace {

int RunCommand(TCliSession& session) {
    switch (session.Options().Command) {
    case TCliCommand::Program:
        return ProgramCommand(session);
    case TCliCommand::Erase:
        return EraseCommand(session);
    case TCliCommand::Reset:
        return ResetCommand(session);
    case TCliCommand::Read:
        return ReadCommand(session);
    case TCliCommand::Verify:
        return VerifyCommand(session);
    case TCliCommand::BlankCheck:
        return BlankCheckCommand(session);
    case TCliCommand::Id:
        return IdCommand(session);
    case TCliCommand::Pins:
        return PinsCommand(session);
    case TCliCommand::Config:
        return ConfigCommand(session);
    case TCliCommand::Check:
        break; // needs no port: run before the session starts
    case TCliCommand::Boards:
        break; // needs no port: run before the session
    case TCliCommand::Parts:
        break; // needs no port: answered before the session starts
    }
    return ExitStatus::BadInput;
}

} // namespace

int main(int argc, char** argv) {
    const TParsedCommandLine parsed = ParseCliCommandLine(argc, argv);
    if (parsed.Help) {
        std::fputs(UsageText().c_str(), stdout);
        return ExitStatus::Done;
    }
    if (parsed.Version) {
        std::puts("tolvik-cli " TOLVIK_VERSION);
        return ExitStatus::Done;
    }
    if (!parsed.Options) {
        std::fprintf(stderr, "tolvik-cli: %s\nTry 'tolvik-cli --help'.\n", parsed.Error.c_str());
        return ExitStatus::BadInput;
    }
    if (parsed.Options->Command == TCliCommand::Boards)
        return BoardsCommand(*parsed.Options);
    if (parsed.Options->Command == TCliCommand::Parts) {
        std::fputs(PartsListText().c_str(), stdout);
        return ExitStatus::Done;
    }
    const TCliOptions& options = *parsed.Options;
    TCliSession session(options);
    // What needs only a file is answered without a port.
    if (options.Command == TCliCommand::Check)
        return CheckCommand(session);
    if (options.Command == TCliCommand::Config && !options.File.empty())
        return ConfigCommand(session);
    // The file is checked before the port is opened; the window's run
    // (--exact) reads its file as the window does.
    const bool readsFile =
        options.Command == TCliCommand::Program || options.Command == TCliCommand::Verify;
    if (readsFile && !options.Exact) {
        const TImageUse use =
            options.Command == TCliCommand::Program ? TImageUse::Program : TImageUse::Verify;
        if (const int status = CheckFileBeforePort(session, use); status != ExitStatus::Done)
            return status;
    }
    InstallStopSignals();
    if (const int status = session.Start(); status != ExitStatus::Done)
        return StopSignal() != 0 ? InterruptedStatus() : status;
    // A stop asked during start-up (the timer's calibration) ends the run
    // before the command touches the chip.
    int status = InterruptedStatus();
    if (StopSignal() == 0)
        status = RunCommand(session);
    else
        session.Console().Error("interrupted: before the command started; nothing was done");
    const int finish = session.Finish();
    if (StopSignal() != 0) {
        if (status != InterruptedStatus())
            session.Console().Error(
                "interrupted: the command had finished; the lines are released");
        return InterruptedStatus();
    }
    return status != ExitStatus::Done ? status : finish;
}
