#pragma once

#include "job/ChipJob.h"
#include "job/DeviceText.h"

#include <functional>
#include <optional>
#include <set>
#include <string>

namespace tolvik {

// What a window command shows: the library's result sentence in a message
// box, a short status-bar line, and the cells for the chip view.
struct TCommandReport {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    std::string Text;                  // for the message box
    std::string Status;                // a short line for the status bar
    TWordImage Chip;                   // the cells read, by TWordImage keys
    std::set<std::uint16_t> Differing; // cells that differ from the file
};

// The window's chip commands over the library's (job/), held to the part
// selected; each result in the library's words, with the window's framing.
class TChipCommands {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;
    // Asked before a protected chip's read is saved: the reason, and
    // whether to save what the chip shows all the same.
    using TSaveProtected = std::function<bool(const std::string& reason)>;

    // portHint names the lines' host and where it is chosen, in the advice
    // for a chip that does not answer ("the port (LPT 1 in Options)").
    TChipCommands(TIcsp& icsp, const TPart& selected, std::string portHint, TProgress progress,
                  TStopCheck stop);

    TCommandReport ProgramWholeChip(const TChipImage& image);
    // Everything into the HEX file at path: the file is replaced only once
    // the read succeeded (and, for a protected chip, the user said so).
    TCommandReport ReadChip(const std::string& path, const TSaveProtected& saveProtected);
    TCommandReport Verify(const TChipImage& image);
    TCommandReport BlankCheck();
    TCommandReport DeviceId();

private:
    TChipJob Job();
    TDeviceRequest Request() const { return {TDevicePolicy::Named, &Selected}; }
    // The device refusal as the window shows it, or nullopt for an accepted chip.
    std::optional<TCommandReport> Refusal(const TDeviceCheck& check, TChipCommand command) const;

    TIcsp& Icsp;
    const TPart& Selected;
    std::string PortHint;
    TProgress Progress;
    TStopCheck Stop;
};

} // namespace tolvik
