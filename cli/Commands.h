#pragma once

#include "cli/HexFile.h"
#include "cli/Session.h"
#include "icsp/ChipReader.h"

#include <optional>
#include <string>

namespace tolvik {

// One function per command; each returns the exit status.
int ProgramCommand(TCliSession& session);
int EraseCommand(TCliSession& session);
int ResetCommand(TCliSession& session);
int ReadCommand(TCliSession& session);
int VerifyCommand(TCliSession& session);
int BlankCheckCommand(TCliSession& session);
int IdCommand(TCliSession& session);

// The chip read by the plan, with the progress bar running; nullopt, with
// the reason printed, when a stop signal ended the read early.
std::optional<TWordImage> ReadChipWithProgress(TCliSession& session, const TReadPlan& plan,
                                               const std::string& label);
// The exit status of a command ended by a stop signal: 128 + its number.
int InterruptedStatus();

// "0x0E20", as the command line prints words.
std::string WordText(std::uint16_t word);

} // namespace tolvik
