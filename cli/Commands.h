#pragma once

#include "cli/Session.h"
#include "job/ChipJob.h"
#include "job/HexFile.h"

#include <string>

namespace tolvik {

// One function per command; each returns the exit status. The work and
// its sentences are the library's (job/): a command asks, and prints the
// result with the command line's framing.
int ProgramCommand(TCliSession& session);
int EraseCommand(TCliSession& session);
int ResetCommand(TCliSession& session);
int ReadCommand(TCliSession& session);
int VerifyCommand(TCliSession& session);
int BlankCheckCommand(TCliSession& session);
int IdCommand(TCliSession& session);
int PinsCommand(TCliSession& session);
int ConfigCommand(TCliSession& session);
// Needs no port: run on a session that is never started.
int CheckCommand(TCliSession& session);

// Reads and checks the command's file before the port is opened, so that
// a bad file is refused without touching a line: Done, or BadInput with
// the reason printed. The command's own LoadImageFile then takes the same
// reading.
int CheckFileBeforePort(TCliSession& session, TImageUse use);
// Lists the boards; needs no port.
int BoardsCommand(const TCliOptions& options);

// --device and --force as the job's device policy.
TDeviceRequest DeviceRequestOf(const TCliOptions& options);
// Prints what a device-ID check found: Done (under --device auto the
// console takes the part), or ChipDisagrees with the reason printed, unless
// --force goes on past a chip that answers.
int ReportDeviceCheck(TCliSession& session, const TDeviceCheck& check);
// The chip job with the progress bar running, one bar a stage.
TChipJob JobWithProgress(TCliSession& session);
// Ends the bar of the last stage, if one is running.
void FinishProgress(TCliSession& session);

// The part named by --device, or nullptr under --device auto.
const TPart* NamedPart(const TCliOptions& options);

// The file of program or verify (standard input for "-") into an image:
// Done, or BadInput with the reason printed. Read once a run: a second call
// takes the first reading without printing its warnings again.
int LoadImageFile(TCliSession& session, THexReadResult& file);
// Prints a refusal of the file, the file named: BadInput.
int ReportFileRefused(TCliSession& session, const std::string& text);

// "interrupted: " and the library's sentence of the stop: 128 + the signal.
int ReportInterrupted(TCliSession& session, const std::string& text);

// The exit status of a command ended by a stop signal: 128 + its number.
int InterruptedStatus();

} // namespace tolvik
