#pragma once

#include "cli/Options.h"
#include "hex/FrontEndServices.h"
#include "icsp/ProgrammerState.h"
#include "job/TimeLeft.h"
#include "timing/Clock.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tolvik {

// A one-line bar redrawn in place on a terminal: label, bar, percentage,
// cells done, the time since the bar started on the run's clock (virtual
// time with --virtual-time) and, once some are done, the time left at that
// rate. Silent when the output is not a terminal.
class TProgressBar {
public:
    explicit TProgressBar(bool enabled) : Enabled(enabled) {}
    void Start(const std::string& label, TClock* clock);
    void Update(int percent, long done, long total);
    // The line time done and in all, when the cells count goes unevenly
    // (a run that steps the chip's counter far between two words): the time
    // left is then told by it.
    void SetWork(std::int64_t doneNs, std::int64_t totalNs);
    // A report of a long move of the chip's counter (TIcsp::TMoveReport),
    // for the time left.
    void Move(int sent, int planned);
    // The bar's label from here on, its count and time going on.
    void Relabel(const std::string& label);
    // Redraws the time (and the time left) during a long wait, at most
    // every tenth of a second.
    void Tick();
    // Draws the last state for good and ends its line.
    void Finish();
    bool Active() const { return Running; }

private:
    void Draw();
    std::int64_t NowNs() const;

    bool Enabled;
    bool Running = false;
    std::string Label;
    TClock* Clock = nullptr;
    std::int64_t StartNs = 0;
    int Percent = 0;
    long Done = 0;
    long Total = 0;
    bool ByWork = false; // the time left told by SetWork's line time
    TTimeLeft Left;
    int DrawnPercent = -1;
    std::chrono::steady_clock::time_point LastDraw{};
};

// The command line's side of the front-end services: the file named on the
// command line stands for the open dialog, messages go to the terminal, the
// gauge becomes the progress bar.
class TConsole final : public TFrontEndServices {
public:
    TConsole(const TCliOptions& options, const ProgrammerState& state);

    const TPart& SelectedPart() const override { return *Part; }
    // The part the device ID named, under --device auto.
    void SetSelectedPart(const TPart& part) { Part = &part; }
    std::optional<std::string> ChooseHexFile() override { return Options.File; }
    void SetCaption(const std::string& caption) override;
    void SetWordCountText(const std::string& text) override;
    void SetRunCommandEnabled(bool) override {}
    void SetGauge(int percent) override;
    void ShowRunProgress(const TRunProgress& progress) override;
    void ShowMessage(TMessageKind kind, const std::string& text) override;
    void ProcessPendingEvents() override {}
    int SelectedPort() const override { return Options.Port; }
    void SetPortStatusText(const std::string& text) override;
    bool StopRequested() const override;

    // What the run last reported, for the exit status.
    std::optional<TMessageKind> LastMessageKind() const { return LastKind; }

    void Result(const std::string& text); // stdout, unless quiet
    void Answer(const std::string& text); // stdout, even -q (not -qq): what the command was asked
    void Detail(const std::string& text); // stderr, -v and -vv
    void Debug(const std::string& text);  // stderr, -vv only
    void Error(const std::string& text);  // stderr, always
    TProgressBar& Progress() { return Bar; }
    void SetClock(TClock* clock) { Clock = clock; }
    TClock* GetClock() const { return Clock; }
    TVerbosity Verbosity() const { return Options.Verbosity; }

private:
    const TCliOptions& Options;
    const ProgrammerState& State;
    TProgressBar Bar;
    const TPart* Part;
    TClock* Clock = nullptr;
    std::optional<TMessageKind> LastKind;
};

// The run's clock as the line operations wait on it, with the progress bar
// told after each wait of a millisecond or more, so that it moves during an
// erase or a slow timing's long waits.
class TTickingClock final : public TClock {
public:
    TTickingClock(TClock& inner, TProgressBar& bar) : Inner(inner), Bar(bar) {}
    void WaitMicroseconds(std::uint32_t us) override {
        Inner.WaitMicroseconds(us);
        Ticked(us);
    }
    std::int64_t NowNanoseconds() override { return Inner.NowNanoseconds(); }
    std::int64_t WaitMark() override { return Inner.WaitMark(); }
    std::int64_t WriteMark(std::int64_t issued, std::int64_t allowanceNs) override {
        return Inner.WriteMark(issued, allowanceNs);
    }
    std::int64_t WaitMicrosecondsFrom(std::int64_t mark, std::uint32_t us) override {
        const std::int64_t next = Inner.WaitMicrosecondsFrom(mark, us);
        Ticked(us);
        return next;
    }

private:
    void Ticked(std::uint32_t us) {
        constexpr std::uint32_t LongWaitUs = 1000;
        if (us >= LongWaitUs && Bar.Active())
            Bar.Tick();
    }
    TClock& Inner;
    TProgressBar& Bar;
};

// The system's texts break lines with LF CR, or CR alone; a terminal and a
// log file want LF.
std::string WithUnixLineBreaks(const std::string& text);

} // namespace tolvik
