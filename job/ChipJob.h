#pragma once

#include "job/WholeChipJob.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tolvik {

// How a chip command ended, the same for every command and front end.
enum class TCommandOutcome {
    Done,
    FileRefused,   // the file cannot go into (or be compared with) the chip: chip untouched
    DeviceRefused, // no chip answers, or not the one asked for: nothing else was done
    Protected,     // read: the chip reads its protected memories as 0
    Disagrees,     // a verify mismatch, a cell not blank
    Interrupted,   // a stop request ended it at a cell boundary
};

// Where a read ended when a stop request ended it.
struct TReadStop {
    long WordsRead = 0;
    long WordsPlanned = 0;
};

// What a configuration word read from the chip protects.
struct TChipProtection {
    std::uint16_t ConfigWord = 0;
    TProtection Protection;
};

struct TVerifyResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TImageCheck File;    // FileRefused
    TDeviceCheck Device; // DeviceRefused, or how the part was chosen
    const TPart* Part = nullptr;
    TWordImage Expected; // the file's cells by the reader's keys, as the chip holds them
    TWordImage Chip;     // what the chip holds there
    std::vector<std::uint16_t> Differing; // keys, ascending
    // After a mismatch: the chip's protection, which reads as 0.
    std::optional<TChipProtection> Protection;
    TReadStop Stop; // Interrupted
};

struct TReadResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TDeviceCheck Device;
    const TPart* Part = nullptr;
    TWordImage Chip;            // every cell, by the reader's keys
    TChipImage Image;           // the cells that are not erased, as a file holds them
    // The cells an erase clears that do not hold their erased value, as
    // Blank check counts them: the device ID and a calibration word, which
    // the image keeps, are the chip's own and never erased.
    long NotErased = 0;
    TChipProtection Protection; // Protected: what reads as 0
    TReadStop Stop;
};

struct TBlankResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TDeviceCheck Device;
    const TPart* Part = nullptr;
    TBlankCheck Blank;
    // Disagrees: the chip's protection, when its configuration word protects.
    std::optional<TChipProtection> Protection;
};

struct TEraseCommandResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TDeviceCheck Device;
    const TPart* Part = nullptr;
    bool KeepEeprom = false;
    TKeepEepromCheck KeepEepromCheck; // FileRefused or Interrupted before the erase
    bool Erased = false;
    TEraseResult Erase;
};

struct TIdResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TDeviceCheck Device;
    TReadStop Stop;
};

struct TConfigResult {
    TCommandOutcome Outcome = TCommandOutcome::Done;
    TDeviceCheck Device;
    const TPart* Part = nullptr;
    std::uint16_t Word = BlankWord;     // the chip's configuration word
    std::optional<std::uint16_t> Word2; // the second one, where the part has it
    TReadStop Stop;
};

// Which parts hold every cell of a file, for a check without a chip.
struct TFileFit {
    std::vector<const TPart*> Fitting; // in the parts table's order
    // A part named: why it does not hold the file (Problem None when it does).
    TImageCheck NamedRefusal;
};

// Every chip command as both front ends run it, with no printing of its
// own: the device-ID check first, held to the request; the checks before
// the chip is written; the work with progress and a stop check; a result
// the texts of job/ResultText.h word.
class TChipJob {
public:
    using TProgress = TWholeChipJob::TProgress;
    using TStopCheck = TWholeChipJob::TStopCheck;
    using TStageStart = TWholeChipJob::TStageStart;

    TChipJob(TIcsp& icsp, TProgress progress = {}, TStopCheck stop = {},
             TStageStart stageStart = {}, TImageProgrammer::TStepStart stepStart = {})
        : Icsp(icsp), Progress(std::move(progress)), Stop(std::move(stop)),
          StageStart(std::move(stageStart)), StepStart(std::move(stepStart)) {}

    // The whole chip from an image (TWholeChipJob::Program).
    TJobResult Program(const TChipImage& image, const TJobRequest& request);
    // The file's cells read and compared, the configuration word on the
    // bits the part implements; nothing is written.
    TVerifyResult Verify(const TChipImage& image, bool endRecord, const TDeviceRequest& request);
    // Every cell of the part. A protected chip ends Protected with what it
    // showed; the caller decides whether to keep that.
    TReadResult Read(const TDeviceRequest& request);
    TBlankResult BlankCheck(const TDeviceRequest& request);
    TEraseCommandResult Erase(const TDeviceRequest& request, bool keepEeprom);
    // The device ID alone, read as a cell (no device check before it).
    TIdResult DeviceId(const TDeviceRequest& request, const TPart& readAs);
    // The configuration word, after the device check, to be decoded for the part.
    TConfigResult ConfigWord(const TDeviceRequest& request);

    // The parts a file with an end record fits, or whether the named one
    // does; no chip is needed.
    static TFileFit FitFile(const TChipImage& image, const TPart* named);

    // The file's cells by the reader's keys: program memory and
    // configuration space by word address, data EEPROM byte n at
    // EepromWordBase + n; values masked as the chip holds them.
    static TWordImage FileCells(const TChipImage& image);

private:
    TWholeChipJob Whole();
    // The cells of the plan; nullopt, with stop filled in, when stopped.
    std::optional<TWordImage> ReadPlan(const TReadPlan& plan, TReadStop& stop, TJobStage stage);
    std::optional<TChipProtection> ProtectionRead(const TPart& part, const TWordImage& read);
    // The device check every command but the ID read starts with: the part
    // that answered in result.Part, or false with the refusal in result.
    template <typename TResult>
    bool PartThatAnswered(const TDeviceRequest& request, TResult& result) {
        result.Device = Whole().CheckDevice(request);
        if (result.Device.Part == nullptr) {
            result.Outcome = TCommandOutcome::DeviceRefused;
            return false;
        }
        result.Part = result.Device.Part;
        return true;
    }

    TIcsp& Icsp;
    TProgress Progress;
    TStopCheck Stop;
    TStageStart StageStart;
    TImageProgrammer::TStepStart StepStart;
};

} // namespace tolvik
