#include "cli/Console.h"

#include "cli/Interrupt.h"

#include <cstdio>
#include <unistd.h>

namespace tolvik {
namespace {

void PrintLine(std::FILE* stream, const std::string& text) {
    std::string out = WithUnixLineBreaks(text);
    if (out.empty() || out.back() != '\n')
        out += '\n';
    std::fputs(out.c_str(), stream);
    std::fflush(stream);
}

} // namespace

std::string WithUnixLineBreaks(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            out += c;
            continue;
        }
        out += '\n';
        const char partner = c == '\n' ? '\r' : '\n';
        if (i + 1 < text.size() && text[i + 1] == partner)
            ++i;
    }
    return out;
}

void TProgressBar::Start(const std::string& label, TClock* clock) {
    if (!Enabled)
        return;
    Running = true;
    Label = label;
    Clock = clock;
    StartNs = clock != nullptr ? clock->NowNanoseconds() : 0;
    Percent = 0;
    Done = 0;
    Total = 0;
    ByWork = false;
    Left.Start(StartNs);
    DrawnPercent = -1;
}

std::int64_t TProgressBar::NowNs() const {
    return Clock != nullptr ? Clock->NowNanoseconds() : 0;
}

void TProgressBar::SetWork(std::int64_t doneNs, std::int64_t totalNs) {
    ByWork = true;
    Left.Count(static_cast<long>(doneNs / 1000), static_cast<long>(totalNs / 1000), NowNs());
}

void TProgressBar::Move(int sent, int planned) {
    if (!Running)
        return;
    Left.Move(sent, planned, NowNs());
    Tick();
}

void TProgressBar::Update(int percent, long done, long total) {
    if (!Running)
        return;
    Percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    Done = done;
    Total = total;
    if (!ByWork)
        Left.Count(done, total, NowNs());
    // A redraw costs a terminal write: only when the figure moved or a
    // tenth of a second has passed (the time shown moves on).
    const auto now = std::chrono::steady_clock::now();
    if (Percent != DrawnPercent || now - LastDraw >= std::chrono::milliseconds(100))
        Draw();
}

void TProgressBar::Relabel(const std::string& label) {
    if (!Running)
        return;
    Label = label;
    if (DrawnPercent >= 0)
        Draw();
}

void TProgressBar::Tick() {
    if (Running && std::chrono::steady_clock::now() - LastDraw >= std::chrono::milliseconds(100))
        Draw();
}

void TProgressBar::Finish() {
    if (!Running)
        return;
    Running = false;
    if (DrawnPercent < 0)
        return; // never shown
    Draw();
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

void TProgressBar::Draw() {
    constexpr int Width = 30;
    const int filled = Percent * Width / 100;
    std::string bar(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(Width - filled), '.');
    const std::int64_t nowNs = NowNs();
    const double seconds = static_cast<double>(nowNs - StartNs) / 1e9;
    // At the pace so far; nothing until a cell is done and while the last is.
    char left[32] = "";
    if (const std::optional<std::int64_t> leftNs = Clock != nullptr ? Left.LeftNs(nowNs) : std::nullopt)
        std::snprintf(left, sizeof left, ", %.1f s left", static_cast<double>(*leftNs) / 1e9);
    std::fprintf(stderr, "\r%s [%s] %3d%%  %ld/%ld cells  %.1f s%s\033[K", Label.c_str(),
                 bar.c_str(), Percent, Done, Total, seconds, left);
    std::fflush(stderr);
    DrawnPercent = Percent;
    LastDraw = std::chrono::steady_clock::now();
}

TConsole::TConsole(const TCliOptions& options, const ProgrammerState& state)
    : Options(options), State(state),
      Bar(options.Verbosity >= TVerbosity::Normal && isatty(STDERR_FILENO) == 1),
      Part(options.Device) {}

void TConsole::SetCaption(const std::string& caption) {
    Detail(caption);
}

void TConsole::SetWordCountText(const std::string& text) {
    // The window's box shows the count after two spaces.
    const auto first = text.find_first_not_of(' ');
    Detail("Words to program: " + (first == std::string::npos ? text : text.substr(first)));
}

void TConsole::SetGauge(int percent) {
    if (!Bar.Active() && percent == 0)
        Bar.Start("program", Clock);
    // The count includes the configuration word (and any other record the
    // load counted), which the run does not count as written: at the end
    // the whole count is done.
    const long total = State.WordTotal;
    Bar.Update(percent, percent >= 100 ? total : long{State.WordsWritten}, total);
}

void TConsole::ShowRunProgress(const TRunProgress& progress) {
    Bar.SetWork(progress.WorkDoneNs, progress.WorkTotalNs);
    SetGauge(progress.Percent);
}

void TConsole::ShowMessage(TMessageKind kind, const std::string& text) {
    LastKind = kind;
    Bar.Finish();
    if (kind == TMessageKind::Completion)
        Result(text);
    else if (kind == TMessageKind::FileError)
        Error(Options.File + ": " + text); // the window names the file in its caption
    else
        Error(text);
}

void TConsole::SetPortStatusText(const std::string& text) {
    Detail(text);
}

bool TConsole::StopRequested() const {
    return StopSignal() != 0;
}

void TConsole::Result(const std::string& text) {
    if (Options.Verbosity < TVerbosity::Normal)
        return;
    Bar.Finish();
    PrintLine(stdout, text);
}

void TConsole::Answer(const std::string& text) {
    if (Options.Verbosity == TVerbosity::Silent)
        return;
    Bar.Finish();
    PrintLine(stdout, text);
}

void TConsole::Detail(const std::string& text) {
    if (Options.Verbosity < TVerbosity::Verbose)
        return;
    Bar.Finish();
    // Diagnostics: standard output may be carrying the data (read -).
    PrintLine(stderr, text);
}

void TConsole::Debug(const std::string& text) {
    if (Options.Verbosity < TVerbosity::Debug)
        return;
    Bar.Finish();
    PrintLine(stderr, text);
}

void TConsole::Error(const std::string& text) {
    Bar.Finish();
    PrintLine(stderr, text);
}

} // namespace tolvik
