#pragma once

#include "cli/HexFile.h"
#include "cli/Session.h"
#include "hex/ImageProgrammer.h"
#include "icsp/ChipReader.h"
#include "job/WholeChipJob.h"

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
int PinsCommand(TCliSession& session);
int ConfigCommand(TCliSession& session);
// Needs no port: run on a session that is never started.
int CheckCommand(TCliSession& session);

// Reads and checks the command's file before the port is opened, so that
// a bad file is refused without touching a line: Done, or BadInput with
// the reason printed. The command's own LoadImageFile then takes the same
// reading.
int CheckFileBeforePort(TCliSession& session, TImageUse use);

// "34 program words (0x0000-0x0021), 4 ID words, the configuration word
// 0x3F72 and 15 data EEPROM bytes (0x00-0x0E)": a file's cells by region.
std::string ImageRegionsText(const TChipImage& image);
// Lists the boards; needs no port.
int BoardsCommand(const TCliOptions& options);

// The chip read by the plan, with the progress bar running; nullopt, with
// the reason printed, when a stop signal ended the read early.
std::optional<TWordImage> ReadChipWithProgress(TCliSession& session, const TReadPlan& plan,
                                               const std::string& label);
// Reads the device ID before anything else and holds it to --device: Done,
// or ChipDisagrees with the reason printed (no chip answers, another chip,
// not one of ours), unless --force goes on. Under --device auto the console
// takes the variant the ID names.
int CheckDevice(TCliSession& session);

// --device and --force as the job's device policy.
TDeviceRequest DeviceRequestOf(const TCliOptions& options);
// Why a device ID stops a command ("no chip answers: ..."); empty when accepted.
std::string DeviceProblemText(const TCliOptions& options, const TDeviceCheck& check);
// Prints what a device-ID check found: Done (under --device auto the
// console takes the part), or ChipDisagrees with the reason printed, unless
// --force goes on.
int ReportDeviceCheck(TCliSession& session, const TDeviceCheck& check);
// Prints why the erase cannot spare data EEPROM: Done, BadInput, or the
// interrupted status when a stop signal ended the read.
int ReportKeepEeprom(TCliSession& session, const TPart& part, const TKeepEepromCheck& check);
// The whole-chip job with the progress bar running, one bar a stage.
TWholeChipJob JobWithProgress(TCliSession& session);

// "8453 cells (8197 words and 256 data EEPROM bytes)", of a blank check.
std::string CellsCountedText(const TBlankCheck& check);
// Prints what a blank check found, "after" appended to a failure: Done
// (nothing printed), ChipDisagrees naming the first cell not
// erased, or the interrupted status.
int ReportBlankCheck(TCliSession& session, const TBlankCheck& check, const std::string& after);

// Under --keep-eeprom, whether the erase can spare data EEPROM: not on the
// PIC16F877A (Chip Erase takes it), nor on a protected PIC16F877 (the erase
// that clears protection takes it too; the configuration word is read to
// see). Done, or BadInput with the reason printed; nothing is written.
int CheckKeepEeprom(TCliSession& session);

// Prints why a file cannot be programmed or verified: Done, or BadInput
// with the reason printed; nothing was written. A cell outside is measured
// against part when one is known (named or identified), else against the
// widest part.
int ReportImageCheck(TCliSession& session, const TImageCheck& check, const TPart* part = nullptr);

// The part named by --device, or nullptr under --device auto.
const TPart* NamedPart(const TCliOptions& options);

// "code protection (program memory from 0x1F00 reads as 0) and data
// protection (data EEPROM reads as 0)", of what a configuration word protects.
std::string ProtectionText(const TProtection& protection);

// The file of program or verify (standard input for "-") into an image:
// Done, or BadInput with the reason printed. Read once a run: a second call
// takes the first reading without printing its warnings again.
int LoadImageFile(TCliSession& session, THexReadResult& file);

// "Verify error ! at Address 0000H: chip 0x3FFF, file 0x2805", "... at ID
// 2001H ...", "... at EEPROM address 3AH ...", or the configuration word's
// mismatch on its implemented bits.
std::string CellMismatchText(const TImageCell& cell, std::uint16_t chip, std::uint16_t file,
                             const TPart& part);

// "byte address 0x3FFE (program word 0x1FFF; the PIC16F873 has 4096
// program words, 0x0000-0x0FFF) is beyond the chip": where a cell of a file
// lies that the part (null: no part at all) does not have.
std::string CellOutsideText(std::uint32_t byteAddress, const TPart* part, TMemoryReach reach);

// The exit status of a command ended by a stop signal: 128 + its number.
int InterruptedStatus();

// "0x0E20", as the command line prints words.
std::string WordText(std::uint16_t word);

} // namespace tolvik
