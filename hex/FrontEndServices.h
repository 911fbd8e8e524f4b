#pragma once

#include "icsp/Icsp.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tolvik {

// What a message box is about; the window shows every kind the same way,
// the command line maps kinds to its exit status.
enum class TMessageKind {
    Completion,    // "Down load data N words complete"
    VerifyError,   // the verify message with its hints
    ChecksumError, // "Check sum error !"
    NotIntelHex,   // "ERROR  ! \n\rThis file not Intel hex file"
    FileError,     // the system's text for a failed open/read/close
    FileTooLong,   // a file longer than the text buffer
};

// How far the run has got. At each of the gauge's steps Percent is the
// step's value; between two steps, while the run moves the chip's address
// counter far (to a word near the end of program memory), it goes from the
// value shown toward the next step's, never past it. The work is the run's
// line time on a host that adds none of its own: what is done and what the
// whole run takes, words and counter moves alike, for a clock's time left.
struct TRunProgress {
    int Percent = 0;
    bool GaugeStep = true; // false: during a counter move
    std::int64_t WorkDoneNs = 0;
    std::int64_t WorkTotalNs = 0;
};

// What the programming core asks of whoever drives it: the Qt main window,
// the command line, or a test fake that records every call.
class TFrontEndServices : public TDeviceSelection {
public:
    // The open dialog: the chosen file's full name, or nullopt when cancelled.
    virtual std::optional<std::string> ChooseHexFile() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // The read-only box beside "Word".
    virtual void SetWordCountText(const std::string& text) = 0;
    // Both places of the Erase + Program + Verify command.
    virtual void SetRunCommandEnabled(bool enabled) = 0;
    // The gauge, 0..100; shown at once, without the event loop.
    virtual void SetGauge(int percent) = 0;
    // The run's progress, at each gauge step and during long counter
    // moves; by default the steps set the gauge and nothing else.
    virtual void ShowRunProgress(const TRunProgress& progress) {
        if (progress.GaugeStep)
            SetGauge(progress.Percent);
    }
    // A modal message with one OK button; returns when it is dismissed.
    // Texts are UTF-8 and keep their own line breaks (LF CR, or CR alone).
    virtual void ShowMessage(TMessageKind kind, const std::string& text) = 0;
    // One pass over pending window events (input excluded).
    virtual void ProcessPendingEvents() = 0;
    // The Options window's port choice: 1, 2, or 0 when neither is selected.
    virtual int SelectedPort() const = 0;
    // The first status panel.
    virtual void SetPortStatusText(const std::string& text) = 0;
    // True once the user or the system asked the program to end (the window
    // closed, a signal): a run stops at the next word boundary, the word in
    // hand written and verified, and resets the target.
    virtual bool StopRequested() const { return false; }
};

} // namespace tolvik
