#pragma once

#include "hex/ChipImage.h"
#include "icsp/ChipReader.h"
#include "icsp/Icsp.h"
#include "job/ImageProgrammer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace tolvik {

// Which part the job takes the chip for.
enum class TDevicePolicy {
    Auto,  // the part the device ID names
    Named, // the named part, and only when the device ID names it
    Force, // the named part whatever part the device ID names, but never
           // without a chip that answers
};

struct TDeviceRequest {
    TDevicePolicy Policy = TDevicePolicy::Auto;
    const TPart* Part = nullptr; // Named and Force: the part
};

enum class TDeviceVerdict {
    Accepted,  // the device ID names the part the job goes on with
    NoChip,    // the ID reads 0x3FFF or 0: nothing drives the data line, or it stays low
    Unknown,   // the ID names no part of the table
    OtherPart, // the ID names another part than the named one
    // The part enters programming mode Vpp first and the board does not
    // switch the target's power: nothing is written.
    CannotEnter,
};

struct TDeviceCheck {
    bool Checked = false; // the device ID was read
    TDeviceVerdict Verdict = TDeviceVerdict::Accepted;
    std::uint16_t DeviceId = 0;
    std::optional<TDeviceIdentity> Identity; // what the ID names, if anything
    // The part to go on with: the identified one under Auto, the named one
    // when accepted or forced; null when the job must not go on.
    const TPart* Part = nullptr;
    bool Forced = false; // the verdict is OtherPart or Unknown, and Force goes on anyway
    const TPart* Unenterable = nullptr; // CannotEnter: the part the board cannot enter
};

// Whether the erase can spare data EEPROM on this chip.
enum class TKeepEepromVerdict {
    Possible,
    EraseTakesEeprom, // the part's erase always clears it (Chip Erase)
    ChipProtected,    // the erase that clears protection clears data EEPROM too
    Stopped,          // a stop request ended the read of the configuration word
};

struct TKeepEepromCheck {
    TKeepEepromVerdict Verdict = TKeepEepromVerdict::Possible;
    std::uint16_t ConfigWord = 0; // as read, for ChipProtected
    long WordsRead = 0;           // for Stopped
    long WordsPlanned = 0;
};

// Which memories read as 0 because the configuration word protects them.
struct TProtection {
    bool Code = false;
    std::uint16_t FirstProtectedWord = 0; // Code: from here to the end of program memory
    bool Data = false;
    bool Any() const { return Code || Data; }
};

// The regions of a chip that `program --only` writes alone; none for the
// whole chip.
struct TRegionSet {
    bool Program = false;
    bool Ids = false;
    bool Eeprom = false;
    bool Config = false;
    bool Any() const { return Program || Ids || Eeprom || Config; }
};

// "eeprom" or "eeprom,config": the regions named (program, ids, eeprom,
// config), nothing for an empty or unknown name.
std::optional<TRegionSet> ParseRegions(std::string_view names);

// The file's ID words (ids) and configuration word (config) among the
// regions, by word address.
TWordImage RegionWords(const TChipImage& image, const TRegionSet& regions);
// Whether the file holds a program-memory word.
bool HasProgramWords(const TChipImage& image);

// Why a region cannot be written alone, found before anything is written.
enum class TRegionRefusal {
    None,
    FamilyNotAlone,   // this family's program memory, IDs and configuration words: only with
                      // the whole chip
    CodeProtected,    // the chip's code protection is on: program memory reads 0, takes no writes
    EepromNeedsErase, // the part's byte cycle only clears bits: it needs an erase first
    DataProtected,    // the chip's data protection is on: only a chip erase clears it
    NothingInFile,    // the file holds no cell of the regions
    // A word of the file sets a bit the chip's word has cleared: programming
    // only clears bits, so it needs a chip erase.
    NeedsSetBit,
    // The file's configuration word turns on protection the chip does not
    // have: the cells it hides could not be read back unchanged.
    TurnsOnProtection,
};

struct TJobRequest {
    TDeviceRequest Device;
    // Leave data EEPROM the file does not fill as the chip holds it.
    bool KeepEeprom = false;
    // Only these regions of the file, without an erase of the chip.
    TRegionSet Only;
};

enum class TJobOutcome {
    Completed,
    CellOutsideChip,  // a cell of the file beyond the part's memory, or beyond the chip
                      // that answered when forced: nothing written
    NothingToProgram, // no cell of the file goes into a chip: nothing touched
    DeviceRefused,    // the device ID check said no: nothing written
    KeepEepromRefused,
    RegionRefused, // --only: nothing written
    // --only: a region the job did not write read back other than before
    OtherRegionChanged,
    VerifyError,
    Interrupted,
};

// What a whole-chip job did, for each front end to print in its own way.
struct TJobResult {
    TJobOutcome Outcome = TJobOutcome::Completed;
    std::optional<std::uint32_t> OutsideByte; // CellOutsideChip: the cell's byte address
    TMemoryReach OutsideReach{};              // CellOutsideChip: what the chip holds
    TDeviceCheck Device;
    TKeepEepromCheck KeepEeprom;
    TRegionSet Only; // the regions written alone, if any
    TRegionRefusal RegionRefusal = TRegionRefusal::None;
    std::uint16_t ChipConfigWord = 0; // DataProtected: as read
    // OtherRegionChanged and NeedsSetBit: the cell, by the reader's keys,
    // with the chip's value (Image.ChipValue) and the file's or the earlier one
    // (Image.FileValue).
    std::uint16_t CellKey = 0;
    // Erase, counts written and verified, the first cell that read back wrong.
    TImageResult Image;
    // Cells of the file the job does not write (the read-only device ID).
    long CellsLeftOut = 0;
    const TPart* Part = nullptr; // the part programmed
    // What the file's configuration word protects on that part; nothing
    // when the file has none or it protects nothing there.
    std::optional<std::uint16_t> ConfigWord;
    TProtection Protection;
};

// The stages of a job, for a front end that shows one progress bar each.
enum class TJobStage { KeepEepromCheck, Program, BlankCheck, Read, Verify, DeviceId };

// Why a file cannot be programmed or verified, found before the chip is touched.
enum class TImageProblem {
    None,
    NoEndRecord,      // cut short: what is missing cannot be told
    NothingToCompare, // verify: no cell of any chip in the file
    NothingToProgram, // program: no cell of any chip in the file (the erase would be all)
    CellOutsideChip,  // a cell no part (or not the part) has
};

struct TImageCheck {
    TImageProblem Problem = TImageProblem::None;
    std::optional<std::uint32_t> OutsideByte; // CellOutsideChip: the cell's byte address
    TMemoryReach Reach{};                     // CellOutsideChip: what the chip holds
};

enum class TImageUse { Program, Verify };

// The cells of a plan that do not hold their erased value.
struct TNotErased {
    long Count = 0;
    // The first of them, by the reader's keys, with its value.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> First;
};

// Whether the cells an erase clears read back erased.
struct TBlankCheck {
    bool Stopped = false; // a stop request ended the read
    long WordsRead = 0;
    long WordsPlanned = 0;
    long Cells = 0; // cells read
    long EepromBytes = 0;
    long NotErased = 0;
    TWordImage Read; // every cell read, by the reader's keys
    // The first cell that is not erased, by the reader's keys, with its value.
    std::optional<std::pair<std::uint16_t, std::uint16_t>> First;
};

struct TEraseResult {
    bool ReadBack = false; // the erased cells were read back (not under the window's timing)
    TBlankCheck Blank;
};

// The whole chip from an image: the cells checked against every part before
// the chip is touched, the device ID held to the request, the cells checked
// against the part, the keep-EEPROM policy, then the image programmer
// (erase, program memory, IDs, data EEPROM, the configuration word last),
// with the part's write blocks whenever the line timing is not the
// window's. Never prints; the result says what happened.
class TWholeChipJob {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;
    using TStageStart = std::function<void(TJobStage stage)>;

    TWholeChipJob(TIcsp& icsp, TProgress progress = {}, TStopCheck stop = {},
                  TStageStart stageStart = {}, TImageProgrammer::TStepStart stepStart = {})
        : Icsp(icsp), Progress(std::move(progress)), Stop(std::move(stop)),
          StageStart(std::move(stageStart)), StepStart(std::move(stepStart)) {}

    // Reads the device ID (the chip is reset after it) and holds it to the request.
    TDeviceCheck CheckDevice(const TDeviceRequest& request);
    // Holds a device ID read some other way to the request.
    static TDeviceCheck JudgeDeviceId(std::uint16_t deviceId, const TDeviceRequest& request);
    // Reads the configuration word where the part's erase could spare data
    // EEPROM; nothing is written.
    TKeepEepromCheck CheckKeepEeprom(const TPart& part);
    TJobResult Program(const TChipImage& image, const TJobRequest& request);
    // Erases the chip, then reads back every cell the erase cleared (data
    // EEPROM too unless kept) unless the timing is the window's, whose line
    // sequence stays as it is.
    TEraseResult Erase(const TPart& part, bool keepEeprom);
    // Reads program memory, the IDs, the configuration word and (when asked)
    // data EEPROM, and counts what is not erased.
    TBlankCheck CheckBlank(const TPart& part, bool eeprom);

    // The checks program and verify share, before the chip is touched: the
    // end record, something to compare (verify), every cell within reach.
    static TImageCheck CheckImage(const TChipImage& image, bool endRecord, TImageUse use,
                                  TMemoryReach reach);
    // What a configuration word protects on the part.
    static TProtection ProtectionOf(const TPart& part, std::uint16_t config);
    // What of the plan's cells among those read is not erased, as blank
    // check counts it.
    static TNotErased NotErasedIn(const TWordImage& read, const TReadPlan& plan);

    // Whether a timing lets the job write a block of latches per cycle: any
    // but the window's, whose word-by-word sequence stays as it is.
    static bool AllowsBlockWrites(const TTimingProfile& timing);
    // Whether the image holds a cell to write or compare (the read-only
    // device ID is none).
    static bool HoldsCells(const TChipImage& image);
    // The memories a forced job may reach: the named part's, and no more
    // than the chip that answered has.
    static TMemoryReach ReachOf(const TDeviceCheck& check);

private:
    void Begin(TJobStage stage);
    // The chosen regions of the image into a chip that is not erased: the
    // chip read before and after, every other cell the same both times.
    void ProgramRegions(const TChipImage& image, const TPart& part, TJobResult& result);
    // The file's data EEPROM bytes, each by the part's erase-then-write cycle.
    void WriteEepromBytes(const TChipImage& image, const TPart& part, TJobResult& result);
    // The file's program words, each write block erased and programmed whole:
    // the block's other words from the chip's read before.
    void RewriteProgramBlocks(const TChipImage& image, const TWordImage& chip, const TPart& part,
                              TJobResult& result);
    // The IDs and the configuration word chosen, each programmed alone and read back.
    void WriteWords(const TWordImage& words, const TPart& part, TJobResult& result);

    TIcsp& Icsp;
    TProgress Progress;
    TStopCheck Stop;
    TStageStart StageStart;
    TImageProgrammer::TStepStart StepStart; // the steps of a programming run
};

} // namespace tolvik
