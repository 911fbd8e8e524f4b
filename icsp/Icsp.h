#pragma once

#include "host/ParallelPortLines.h"
#include "host/PortBackend.h"
#include "icsp/CounterCursor.h"
#include "icsp/DeviceFacts.h"
#include "icsp/IcspCommands.h"
#include "icsp/Parts.h"
#include "icsp/ProgrammerState.h"
#include "icsp/TimingProfile.h"
#include "timing/Clock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace tolvik {

// Whoever drives the programmer says which part is selected now. The
// device operations ask at every erase and every word, and never keep the
// answer: the user may change it between two operations.
class TDeviceSelection {
public:
    virtual ~TDeviceSelection() = default;
    virtual const TPart& SelectedPart() const = 0;
};

// One part for good: for benches and tests that drive a single chip.
class TFixedDevice final : public TDeviceSelection {
public:
    explicit TFixedDevice(const TPart& part) : Part(part) {}
    const TPart& SelectedPart() const override { return Part; }

private:
    const TPart& Part;
};

// The mode argument of IcspSend: a command followed by a 16-bit data frame,
// or the command alone.
namespace IcspFrame {
constexpr int WithData = 1;
constexpr int CommandOnly = 2;
} // namespace IcspFrame

// The ICSP protocol over the lines it is given: the line sequences, the
// serial transfer and the device operations. Every operation drives the lines
// through Drive and holds them for as long as the timing profile says; the
// host decides how (see TProgrammingLines). TIcsp keeps its own state: the
// levels the mode sequences last gave the target enable and Vpp, and the
// counter cursor, which every command that moves the chip's address counter
// moves with it.
class TIcsp {
public:
    TIcsp(TProgrammingLines& lines, const TDeviceSelection& device,
          const TTimingProfile& timing = SpecTimingProfile)
        : Lines_(lines), Device(device), Timing(timing) {}

    const TTimingProfile& GetTiming() const { return Timing; }
    void SetTiming(const TTimingProfile& timing) { Timing = timing; }

    // Lines
    // Sets the lines in one step (see TProgrammingLines::Set).
    void Drive(std::initializer_list<TLineLevel> levels);
    void Drive(std::span<const TLineLevel> levels);
    // Has the host carry out whatever it has queued. TIcsp flushes after
    // each read and at the end of the sequences that hand the chip back
    // (ExitProgramMode, ResetTarget, ReleaseLines).
    void Flush();
    // The data line as the chip drives it back (or the board loops it),
    // sampled now: a flush.
    bool DataIn();
    void ShortDelay(); // a half-bit
    void LongDelay();  // a power-settling step
    // A wait of the profile's; none for a zero field.
    void Pause(std::uint32_t us);
    // A serial wait of the profile's, in ns: whole microseconds are held as
    // such, anything finer as nanoseconds.
    void PauseNs(std::uint32_t ns);
    void EnterProgramMode(); // the counter at 0
    void ExitProgramMode();
    void ResetTarget();
    void ReleaseLines();
    void ReleaseDataLine();
    void DriveDataLow();
    // The board changed under the lines: no level is known until set again.
    void ForgetLineLevels() { Known.fill(-1); }
    // The levels the mode sequences last gave the target enable and Vpp.
    bool ModeVdd() const { return ModeVdd_; }
    bool ModeVpp() const { return ModeVpp_; }

    // Serial transfer
    void SendBit(int bit);
    void IcspSend(std::uint8_t command, std::uint16_t data, int mode);
    std::uint16_t IcspReadWord();
    // IcspReadWord without its flush: the word's fourteen samples are
    // queued, bit 0 first, for the caller to decode after a flush
    // (WordFromSamples).
    void QueueReadWord();
    static std::uint16_t WordFromSamples(const TSamples& samples, std::size_t first);
    static constexpr std::size_t SamplesPerWord = 14;

    // Commands, each one frame (or a frame and the word read back)
    void LoadConfiguration(std::uint16_t word); // the counter to 0x2000
    void LoadProgramWord(std::uint16_t word);
    void IncrementAddress();
    std::uint16_t ReadProgramWord();
    void LoadDataByte(std::uint8_t byte);
    std::uint8_t ReadDataByte(); // the data EEPROM cell at the counter's low bits
    void BeginProgrammingOnly();
    void BeginEraseProgramming();
    // End Programming and the recovery after it.
    void EndProgramming();
    // A family's End command and the recovery after it.
    void EndCycle(std::uint8_t endCommand);
    // Whether the lines can enter the part's programming mode: a Vpp-first
    // entry needs a board that switches the target's power.
    bool CanEnter(const TPart& part) const;

    // Device operations with explicit inputs
    // One program word at the counter: load, the programming cycle and,
    // where the chip needs it, End Programming. The counter does not move.
    void ProgramCycle(const TPart& part, std::uint16_t word);
    // A part with write latches: the words of the block whose first word the counter is on,
    // loaded into the write latches and programmed by one programming-only
    // cycle, one word per latch. A latch given 0x3FFF programs nothing (a
    // cell only loses ones), so words outside the file are passed as blank.
    // The counter ends on the block's last word.
    void ProgramBlock(const TPart& part, std::span<const std::uint16_t> words);
    // Begin Erase/Programming of the words at the counter from the latches
    // filled before it: on the 87X the one word, on the 87XA the block of
    // eight, each erased and then programmed. Only for a block whose every
    // latch was loaded: an unloaded latch would erase its cell.
    void EraseProgramBlock(const TPart& part, std::span<const std::uint16_t> words);
    // A configuration word (0x2007, or 0x2008 on a part with two): leaves
    // the counter on it.
    void WriteConfigurationWord(const TPart& part, std::uint16_t word, std::uint16_t address);
    // Told during a long move of the counter, between two of its Increment
    // Address commands: how many were sent so far and how many the move
    // sends. Never a line event: a front end keeps its window and clock
    // going while a run steps the counter thousands of times.
    using TMoveReport = std::function<void(int sent, int planned)>;
    // A move of more increments than this reports as it starts (0 sent)
    // and after every so many.
    static constexpr int MoveReportEvery = 64;
    // The counter to an address of program memory or configuration space,
    // by the fewest of the commands the cursor plans. A long move reports
    // to `report`, or when none is given to the watcher, if one is set.
    // False when a stop request (TMoveStop) ended a long move at one of its
    // report points, short of the address: the counter stands where the
    // chip's does, and the caller ends as it ends on a stop between words,
    // writing nothing at the counter.
    [[nodiscard]] bool MoveCounterTo(std::uint16_t address, const TMoveReport& report = {});
    // Whoever watches every long move that is not reported to its caller
    // (a front end during a chip command: the jobs' reads and writes move
    // the counter far to a file's word at 0x1FFF); empty: nobody.
    void WatchMoves(TMoveReport watcher) { MoveWatcher = std::move(watcher); }
    // While it lives, a long move asks `stop` at each of its report points
    // and ends there when it says so: a stop asked during thousands of
    // increments answers within MoveReportEvery of them, not after the
    // whole move. A job holds one over its work with its own stop check;
    // the check it replaces comes back when it ends.
    using TStopCheck = std::function<bool()>;
    class TMoveStop {
    public:
        TMoveStop(TIcsp& icsp, TStopCheck stop)
            : Icsp(icsp), Replaced(std::exchange(icsp.MoveStop, std::move(stop))) {}
        ~TMoveStop() { Icsp.MoveStop = std::move(Replaced); }
        TMoveStop(const TMoveStop&) = delete;
        TMoveStop& operator=(const TMoveStop&) = delete;

    private:
        TIcsp& Icsp;
        TStopCheck Replaced;
    };
    // The cells at these counter addresses, in order, each reached by
    // MoveCounterTo and read with Read Data (data EEPROM bytes when `data`),
    // all in one flush: a host that batches sends the run in one go and
    // decodes it after, instead of a round trip per word. Fewer words than
    // addresses when a stop request ended a move on the way: the words read
    // before it.
    std::vector<std::uint16_t> ReadRun(std::span<const std::uint16_t> addresses, bool data);
    // The words a pass of reads takes in one run: few enough that a stop
    // request and the progress come several times a second on any host.
    static constexpr std::size_t ReadRunWords = 64;
    const TCounterCursor& GetCounter() const { return Counter; }
    // One data EEPROM byte at the counter's low bits, by the family's cycle
    // (erase and program in one on most; on the 87/88 a programming-only
    // cycle onto the erased byte).
    void WriteEepromByte(const TPart& part, std::uint8_t byte);
    // Enters programming mode and reads the device ID at 0x2006; the chip
    // stays in programming mode with the counter there.
    std::uint16_t ReadDeviceId();
    // Everything the user can write, erased: program memory, IDs, the
    // configuration word and, unless keepEeprom, data EEPROM. A part whose
    // erase is Chip Erase (from configuration space, so the IDs go too)
    // always loses its EEPROM; the caller refuses keepEeprom there
    // (TPart::CanKeepEeprom). Ends in programming mode.
    void EraseWholeChip(const TPart& part, bool keepEeprom);
    // Bulk-erase parts: the data-memory bulk erase (not while CPD is on).
    void EraseDataMemory(const TPart& part);

    // The device operations the window's run uses, over the ones above,
    // asking the selected part at every call.
    void EraseDevice();
    void BulkEraseSequence(const TPart& part);
    // configurationWord (the run's ConfigWordMode) chooses the configuration
    // word's path. On a part whose configuration word is written from its own
    // latch it is loaded once more with Load Data after the seventh Increment
    // Address: the chip programs 0x2007 from that address's own write latch.
    void WriteWord(std::uint8_t high, std::uint8_t low, bool configurationWord);
    bool VerifyWord(std::uint8_t high, std::uint8_t low);
    // Steps the chip's counter up to target. A target below the counter, or
    // any record after a configuration word, first re-enters programming
    // mode (counter 0).
    // False as MoveCounterTo says it.
    [[nodiscard]] bool AdvanceAddress(std::uint16_t target, const TMoveReport& report = {});

    TProgrammingLines& Lines() { return Lines_; }
    // The part the operations that take none go by (the entry order, the
    // window's erase and words): the one a job has settled on while it runs,
    // otherwise the one selected now.
    const TPart& SelectedPart() const {
        return PartInUse != nullptr ? *PartInUse : Device.SelectedPart();
    }
    // A job's part for the steps that follow; null gives the selection back.
    // Returns the one it replaces.
    const TPart* UsePart(const TPart* part) { return std::exchange(PartInUse, part); }

private:
    // The counter to a configuration-space address.
    void MoveInConfigSpace(std::uint16_t address);
    // Bulk-erase parts: the set-up steps around an erase cycle; what it erases depends on
    // where the counter stands and what was loaded last.
    void BulkEraseCycle(const TPart& part);
    // 88x, 62xA: Bulk Erase Program Memory from configuration space and,
    // unless keepEeprom, Bulk Erase Data Memory.
    void BulkEraseCommands(const TPart& part, bool keepEeprom);
    // The block's words into the write latches from the counter on; the
    // counter ends on the block's last word.
    void LoadBlockLatches(std::span<const std::uint16_t> words);
    // A write cycle: its Begin, the family's wait and, for a cycle the host
    // times, its End.
    void RunCycle(const TWriteCycle& cycle, std::uint32_t waitUs);
    // The family's cycle waits of the profile's set, times its CycleScale.
    TCycleWaits Waits(const TPart& part) const;
    // The mode sequences' step: clock low, enable and Vpp as last set.
    void DriveModeLines();
    // A frame's bit with its data set as its clock rises (DataWithClockRise).
    void SendBitWithClockRise(bool high, bool firstOfFrame);

    TProgrammingLines& Lines_;
    const TDeviceSelection& Device;
    const TPart* PartInUse = nullptr;
    TMoveReport MoveWatcher;
    TStopCheck MoveStop;
    TTimingProfile Timing;
    TCounterCursor Counter;
    bool ModeVdd_ = false;
    bool ModeVpp_ = false;
    // Each line's level as last set: -1 before the first set (or after the
    // board changed), else 0 or 1.
    std::array<std::int8_t, LineCount> Known{-1, -1, -1, -1, -1};
};

} // namespace tolvik
