#pragma once

#include "hex/ChipImage.h"
#include "icsp/Icsp.h"

#include <functional>
#include <optional>
#include <string>

namespace tolvik {

// The part of the chip a cell belongs to.
enum class TImageRegion { Program, Id, Config, Eeprom };

struct TImageCell {
    TImageRegion Region;
    std::uint16_t Address; // word address; for EEPROM the byte address 0..255
};

// Why an image cannot go into a chip whose memories reach that far: the
// first of its cells the chip has no place for (program memory or EEPROM
// past the chip's, reserved words 0x2004-0x2005, configuration space past
// 0x2007, or anything between the regions), as a byte address of the file.
// The device ID at 0x2006 is read-only and ignored, so a file that `read`
// wrote goes back in.
std::optional<std::uint32_t> FirstCellOutsideChip(const TChipImage& image, TMemoryReach reach);

struct TImageOptions {
    // Leave data EEPROM the file does not fill as the chip holds it. Only a
    // part that can (TPart::CanKeepEeprom): the caller refuses it for the
    // others, whose erase always takes the EEPROM.
    bool KeepEeprom = false;
    // Program memory at the chip's own granularity, as the fast timing wants
    // it: a block of write latches per programming cycle, read back in a
    // second pass (TProgramMemoryWriter).
    bool BlockWrites = false;
    // Cells whose value is the erased one are not written, only read back:
    // the erase has made them so (data EEPROM only when it was erased).
    bool SkipErased = false;
};

enum class TImageOutcome { Completed, VerifyError, Interrupted };

struct TImageResult {
    TImageOutcome Outcome = TImageOutcome::Completed;
    bool Erased = false;
    long Done = 0;    // cells of the file written and verified
    long Written = 0; // cells of the file in the chip, verified or not yet
    long Total = 0;   // cells the file holds for the chip
    // The cell that read back wrong, with both values.
    std::optional<TImageCell> Mismatch;
    std::uint16_t ChipValue = 0;
    std::uint16_t FileValue = 0;
    bool ExpectedErased = false; // a cell the file leaves out, which the erase did not clear
};

// Writes a chip image into the chip and reads back each cell as it goes:
// erase, program memory, IDs, data EEPROM, and the configuration word
// last, so that code or data protection turns on only after everything it
// protects has been written and verified. The IDs, EEPROM bytes and
// configuration word the file leaves out are read too and must be erased
// (a short erase cycle leaves old or mixed bytes there); program memory
// outside the file is not read. Stops at a cell boundary when the stop
// check says so; the target is reset however it ends.
// The steps of a programming run, in order, for a progress display.
enum class TImageStep { Erase, ProgramMemory, ReadBack, Ids, Eeprom, ConfigWord };

class TImageProgrammer {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;
    using TStepStart = std::function<void(TImageStep step)>;

    TImageProgrammer(TIcsp& icsp, TProgress progress, TStopCheck stop = {},
                     TStepStart stepStart = {})
        : Icsp(icsp), Progress(std::move(progress)), Stop(std::move(stop)),
          StepStart(std::move(stepStart)) {}

    TImageResult Program(const TChipImage& image, const TPart& part, const TImageOptions& options);

private:
    // Program memory through the block writer; false when it ended the run.
    bool WriteProgramMemory(const TChipImage& image, const TPart& part, TImageResult& result);
    // The cell written (or, for a cell the file leaves out, only read) and
    // compared; false with the result filled in on a mismatch.
    bool WriteCell(const TImageCell& cell, std::optional<std::uint16_t> value, const TPart& part,
                   TImageResult& result);

    void Begin(TImageStep step) const {
        if (StepStart)
            StepStart(step);
    }

    TIcsp& Icsp;
    TProgress Progress;
    TStopCheck Stop;
    TStepStart StepStart;
    bool SkipErased = false; // of the run in hand
    bool KeptEeprom = false;
};

} // namespace tolvik
