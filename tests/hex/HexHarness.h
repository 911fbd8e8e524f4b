#pragma once

#include "hex/HexProgrammer.h"
#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"

#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace tolvik::test {

// A front end that records every call the core makes of it.
class TRecordingFrontEnd final : public TFrontEndServices {
public:
    std::optional<std::string> ChooseHexFile() override { return NextFile; }
    void SetCaption(const std::string& caption) override { Captions.push_back(caption); }
    void SetWordCountText(const std::string& text) override { WordCountTexts.push_back(text); }
    void SetRunCommandEnabled(bool enabled) override { RunEnabled.push_back(enabled); }
    void SetGauge(int percent) override { Gauges.push_back(percent); }
    void ShowRunProgress(const TRunProgress& progress) override {
        Reports.push_back({progress, Clock != nullptr ? Clock->NowNanoseconds() : 0});
        TFrontEndServices::ShowRunProgress(progress);
    }
    void ShowMessage(TMessageKind kind, const std::string& text) override {
        Messages.emplace_back(kind, text);
    }
    void ProcessPendingEvents() override { ++PendingEventPasses; }
    int SelectedPort() const override { return Port; }
    void SetPortStatusText(const std::string& text) override { PortStatusTexts.push_back(text); }
    const TPart& SelectedPart() const override { return *Variant; }
    bool StopRequested() const override {
        return (StopAfterWords && Gauges.size() > *StopAfterWords) ||
               (StopAfterReports && Reports.size() >= *StopAfterReports);
    }

    // What the user picks
    std::optional<std::string> NextFile;
    int Port = 1;
    const TPart* Variant = &PartNamed("PIC16F877");
    // Asks the run to stop once this many words have had their gauge step
    // (the run's own first gauge of 0 counts as none); never when unset.
    std::optional<std::size_t> StopAfterWords;
    // Asks it once this many progress reports came (a long move's among them).
    std::optional<std::size_t> StopAfterReports;

    // The clock the reports are timed by, when set.
    TClock* Clock = nullptr;

    // What the core did
    struct TReport {
        TRunProgress Progress;
        std::int64_t AtNs;
    };
    std::vector<TReport> Reports;
    std::vector<std::string> Captions;
    std::vector<std::string> WordCountTexts;
    std::vector<bool> RunEnabled;
    std::vector<int> Gauges;
    std::vector<std::pair<TMessageKind, std::string>> Messages;
    int PendingEventPasses = 0;
    std::vector<std::string> PortStatusTexts;
};

struct TBenchOptions {
    const TPart* Variant = &PartNamed("PIC16F877");
    int Port = 1;
    TSimSettings Sim{};
};

// The whole stack as a front end holds it: state, simulated chip on the
// virtual clock, the line trace, the ICSP layer and the HEX programmer.
class THexBench {
public:
    explicit THexBench(TBenchOptions options = {});

    // Puts text into the buffer as a load would, with its word count.
    void SetText(const std::string& text, std::optional<std::int32_t> wordTotal = {});
    // The trace since the last call, then cleared.
    std::string TakeTrace();

    std::unique_ptr<ProgrammerState> State;
    TRecordingFrontEnd FrontEnd;
    TVirtualClock Clock;
    std::ostringstream Trace;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::unique_ptr<TLineStack> Stack;
    TIcsp* Icsp = nullptr;
    std::unique_ptr<THexProgrammer> Programmer;
};

// Program-memory words and the configuration word of an Intel HEX text, read
// independently of the code under test (type 00 records only).
struct THexImage {
    std::map<std::uint16_t, std::uint16_t> Program; // word address -> word
    std::optional<std::uint16_t> Config;
};
THexImage ReadImage(const std::string& text);

std::string ReadFile(const std::string& path);

// A record with its checksum: ":" count address 00 data sum.
std::string DataRecord(std::uint16_t byteAddress, const std::vector<std::uint8_t>& bytes);
std::string WordsRecord(std::uint16_t wordAddress, const std::vector<std::uint16_t>& words);

} // namespace tolvik::test
