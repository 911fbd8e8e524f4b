#pragma once

#include "job/WholeChipJob.h"

#include <string>

namespace tolvik {

// The window's own result texts, beside those both front ends share. Line
// breaks are LF CR, as in the window's other messages.

// The window's Erase + Program + Verify refused before the erase: why, and
// how to find the chip's part (Run, Device ID, the parts under SELECT).
// linesHint names what carries the lines and where they are chosen
// ("the port (LPT 1 in Options)").
std::string RunRefusalText(const TDeviceCheck& check, const TPart& selected,
                           const std::string& linesHint);

// The status after the window's Erase and Reset, and the question Erase asks.
std::string EraseQuestionText(const TPart& selected);
std::string EraseDoneText(const TPart& selected);
std::string ResetDoneText();

// The window's messages begin with a capital, whatever sentence the
// library's text makes ("the chip is a PIC16F873 ..." after Verify).
std::string Capitalised(std::string text);

// After the window's run met a checksum error or a verify mismatch: where,
// what the chip holds now, and what to do next. line is the record's
// place as the file check names it ("line 4: ..."), empty when unknown.
std::string ChecksumFollowUpText(const std::string& line, long written);
std::string VerifyFollowUpText(const TPart& selected, long written);

// A file changed on disk since it was loaded, loaded again before a command.
std::string FileReloadedText(const std::string& name);

// The question asked when the window is closed during a command, and what
// the chip holds once the window's run has stopped: done of total program
// words written, after the erase or before it.
std::string CloseDuringCommandQuestionText();
std::string ChipAfterStopText(bool erased, long done, long total);

} // namespace tolvik
