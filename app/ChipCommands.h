#pragma once

#include "hex/ChipImage.h"
#include "icsp/ChipReader.h"
#include "icsp/Icsp.h"
#include "icsp/Parts.h"
#include "job/WholeChipJob.h"

#include <functional>
#include <set>
#include <string>

namespace tolvik {

// The window's commands on the whole chip: the whole-chip job (for the run
// and for the device-ID check every command makes first, held to the part
// selected) and the chip reader, with progress and a stop check; each
// result said in the window's words.
enum class TCommandOutcome {
    Done,
    ChipRefused, // no chip, or not the selected one: nothing else was done
    BadFile,     // the file cannot go into the chip: nothing was done
    Disagrees,   // a verify mismatch, a cell not blank
    Stopped,     // the stop check ended it at a cell boundary
};

struct TCommandReport {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    std::string Text;                  // for the message box
    std::string Status;                // a short line for the status bar
    TWordImage Chip;                   // the cells read, by TWordImage keys
    std::set<std::uint16_t> Differing; // cells that differ from the file
};

// The file's cells by the keys the chip reader uses: program memory and
// configuration space by word address, data EEPROM byte n at
// EepromWordBase + n; values masked as the chip holds them.
TWordImage FileCells(const TChipImage& image);

// "0x0E20"
std::string HexWord(std::uint16_t word);

class TChipCommands {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;

    // portNumber names the port in the advice for a chip that does not answer.
    TChipCommands(TIcsp& icsp, const TPart& selected, int portNumber, TProgress progress,
                  TStopCheck stop);

    // Erase, program memory, IDs, data EEPROM, the configuration word last,
    // each read back; refused before the erase for a file with cells the
    // chip lacks or a chip that is not the selected one.
    // Block writes whenever the line timing is not the window's.
    TCommandReport ProgramWholeChip(const TChipImage& image);
    // Everything into the HEX file at path (opened before the chip is read).
    TCommandReport ReadChip(const std::string& path);
    // The cells the file holds, read and compared.
    TCommandReport Verify(const TChipImage& image);
    TCommandReport BlankCheck();
    TCommandReport DeviceId();

private:
    // The problem with the chip that answers, or empty for the selected one.
    std::string CheckDevice();
    std::string DeviceProblem(const TDeviceCheck& check) const;
    // The cells of the plan, or Stopped in report.
    bool ReadPlan(const TReadPlan& plan, TCommandReport& report);

    TIcsp& Icsp;
    const TPart& Selected;
    int PortNumber;
    TProgress Progress;
    TStopCheck Stop;
};

} // namespace tolvik
