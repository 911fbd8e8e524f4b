#pragma once

#include "job/ChipJob.h"
#include "job/DeviceText.h"

#include <cstdint>
#include <string>

namespace tolvik {

// Every sentence a chip command's result is told in, made from the
// structured result. Both front ends show these; each adds only its own
// framing (the command line's "interrupted: " and option names, the
// window's capital letter and "LPT n in Options").

// "0x0E20", as every word and byte address is written.
std::string WordText(std::uint32_t value);

// "code protection (program memory from 0x1F00 reads as 0) and data
// protection (data EEPROM reads as 0)"
std::string ProtectionText(const TProtection& protection);
// "the chip is protected (configuration word 0x0000): code protection (...)"
std::string ProtectedChipText(const TChipProtection& protection);

// "Verify error ! at Address 0000H: chip 0x3FFF, file 0x2805", "... at ID
// 2001H ...", "... at EEPROM address 3AH ...", or the configuration word's
// mismatch on its implemented bits.
std::string CellMismatchText(const TImageCell& cell, std::uint16_t chip, std::uint16_t file,
                             const TPart& part);
// The same for a cell by the reader's keys.
std::string KeyMismatchText(std::uint16_t key, std::uint16_t chip, std::uint16_t file,
                            const TPart& part);
// "byte address 0x3FFE (program word 0x1FFF; the PIC16F873 has 4096
// program words, 0x0000-0x0FFF) is beyond the chip"; part null: no part has it.
std::string CellOutsideText(std::uint32_t byteAddress, const TPart* part, TMemoryReach reach);

// "36 program words, 4 ID words, 15 data EEPROM bytes and the
// configuration word", of cells by the reader's keys.
std::string FileCellsText(const TWordImage& cells);
// "8453 cells (8197 words and 256 data EEPROM bytes)", of a blank check.
std::string CellsCountedText(const TBlankCheck& check);
// "the file's 15 data EEPROM bytes and 4 ID words", what the window's run
// does not write; empty when the file has none.
std::string LeftOutText(const TChipImage& image);
// "the file's 4 ID words are not written"; empty when the file has none.
std::string LeftOutSentence(const TChipImage& image);

// Why a file is refused before the chip is touched, "; nothing was
// written" (or compared, or erased) included. part: the part to measure a
// cell outside by, when one is known.
std::string ImageProblemText(const TImageCheck& check, TImageUse use, const TPart* part);
// Why the erase cannot spare data EEPROM ("the PIC16F877A's erase always
// clears data EEPROM"); empty when it can.
std::string KeepEepromText(const TKeepEepromCheck& check, const TPart& part);

// The configuration word's protection on the part programmed, "the file's
// configuration word 0x3F3A turns on code protection (...) (PIC16F877);
// it is written last, after everything else is verified"; empty when it
// protects nothing there.
std::string ProtectionNoteText(const TJobResult& result);
// The file leaves the configuration word out: the chip keeps it erased.
std::string NoConfigWordText();

// The sentence of each command's result, whatever the outcome but a device
// refusal (DeviceProblemText) and a file refusal (ImageProblemText).
// command: the command's name as the user knows it, for a stop ("erase").
std::string ProgramText(const TJobResult& result, const TChipImage& image,
                        const std::string& command);
// program --only: what was written alone, or why it was refused.
std::string RegionsText(const TJobResult& result, const TChipImage& image,
                        const std::string& command);
// file: how the user named the file compared ("blink.hex").
std::string VerifyText(const TVerifyResult& result, const std::string& file,
                       const std::string& command);
// where: the file written ("chip.hex").
std::string ReadText(const TReadResult& result, const std::string& where,
                     const std::string& command);
std::string BlankText(const TBlankResult& result, const std::string& command);
std::string EraseText(const TEraseCommandResult& result, const std::string& command);
// "PIC16F877A rev 0 (device ID 0x0E20)", or the stop.
std::string IdText(const TIdResult& result, const std::string& command);

// "Configuration word 0x3F72 (PIC16F877A):" and its fields, one a line.
std::string ConfigWordReport(const TPart& part, std::uint16_t word);
// The chip's configuration word decoded, or the stop.
std::string ConfigText(const TConfigResult& result, const std::string& command);

// "34 program words (0x0000-0x0021), 4 ID words, the configuration word
// 0x3F72 and 15 data EEPROM bytes (0x00-0x0E)": a file's cells by region.
std::string ImageRegionsText(const TChipImage& image);
// What a check without a chip found: "Fits 873, 874, ..." or "Fits the
// PIC16F877A", then the configuration word decoded for the first fitting
// part of each family (the named part's alone when one is named).
std::string FileFitText(const TFileFit& fit, const TChipImage& image, const TPart* named);
// Why the file fits no part, or not the named one; empty when it fits.
std::string FileMisfitText(const TFileFit& fit, const TChipImage& image, const TPart* named);
// After a cell read back wrong just after its write: the waits can be
// lengthened for a chip slower than its data sheet; empty once they are
// twice the data sheet's. The front end names its own way to do it.
std::string SlowChipHintText(double waitScale);

// The window's record-by-record run (and --exact) ended by a stop: before
// the erase, or after it with the words written so far.
std::string RunStoppedText(const std::string& command, bool erased, long done, long total);

// A few words for a status bar: "Verify OK", "Not blank", "Stopped".
std::string ShortResultText(TChipCommand command, TCommandOutcome outcome);

// The file a read was to go into cannot be opened ("chip.hex: Permission
// denied; the chip was not read"), or its writing failed ("chip.hex: No
// space left on device; the file was not written, chip.hex is as it was").
// "-" is standard output.
std::string OutputRefusedText(const std::string& path, const std::string& error);
std::string OutputFailedText(const std::string& path, const std::string& error);

// "erase", "program memory", "read-back", "ID locations", "data EEPROM",
// "configuration word": a programming run's step, for a progress display.
const char* ImageStepText(TImageStep step);

// "read stopped after 389 of 8453 words read"
std::string ReadStoppedText(const std::string& command, const TReadStop& stop);

} // namespace tolvik
