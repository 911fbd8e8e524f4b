#pragma once

#include "hex/HexProgrammer.h"
#include "icsp/LineStack.h"
#include "sim/SimulatedTarget.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvik::reliability {

// A front end that records every call the core makes of it.
class TRecordingFrontEnd final : public TFrontEndServices {
public:
    std::optional<std::string> ChooseHexFile() override { return NextFile; }
    void SetCaption(const std::string& caption) override { Caption = caption; }
    void SetWordCountText(const std::string& text) override { WordCountText = text; }
    void SetRunCommandEnabled(bool enabled) override { RunEnabled = enabled; }
    void SetGauge(int percent) override;
    void ShowMessage(TMessageKind kind, const std::string& text) override {
        Messages.emplace_back(kind, text);
    }
    void ProcessPendingEvents() override { ++PendingEventPasses; }
    int SelectedPort() const override { return Port; }
    void SetPortStatusText(const std::string& text) override { PortStatusText = text; }
    const TPart& SelectedPart() const override { return *Variant; }

    std::optional<std::string> NextFile;
    int Port = 1;
    const TPart* Variant = &PartNamed("PIC16F877");

    std::string Caption;
    std::string WordCountText;
    std::optional<bool> RunEnabled;
    int LastGauge = -1;
    bool GaugeOutOfRange = false; // a value outside 0..100 was ever set
    std::vector<std::pair<TMessageKind, std::string>> Messages;
    int PendingEventPasses = 0;
    std::string PortStatusText;
};

// Passes every access on and remembers what the lines were last set to.
class TPortWatch final : public TPortBackend {
public:
    explicit TPortWatch(TPortBackend& inner) : Inner(inner) {}
    void Out(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t In(std::uint16_t address) override { return Inner.In(address); }
    bool DriverStarted() const override { return Inner.DriverStarted(); }
    std::string RefusalReason() const override { return Inner.RefusalReason(); }
    std::string Name() const override { return Inner.Name(); }

    void Forget() { Writes = 0; }

    struct TWrite {
        std::uint16_t Address = 0;
        std::uint8_t Value = 0;
    };
    long Writes = 0;
    // The last three writes, the latest at index 0.
    std::array<TWrite, 3> Last{};
    std::optional<std::uint8_t> LastData, LastControl;
    std::uint16_t Base = 0x378;

private:
    TPortBackend& Inner;
};

// The state the programming lines are left in when a run returns.
enum class TLineEnd {
    Untouched, // no port write at all: the run was refused before the erase
    Stopped,   // ResetTarget: the target left programming mode and runs
    Released,  // ReleaseDataLine only: still in programming mode, data line released
    Other,
};
TLineEnd ClassifyLineEnd(const TPortWatch& watch);
const char* LineEndName(TLineEnd end);

struct TRigOptions {
    const TPart* Variant = &PartNamed("PIC16F877");
    TSimSettings Sim{};
    TTimingProfile Timing = SpecTimingProfile;
    // The board the host drives; the chip's side is Sim.Wiring.
    TWiring Board = DefaultWiring;
};

// The whole stack as a front end holds it: state, recording front end,
// simulated chip on the virtual clock behind a port watch, the ICSP layer
// and the HEX programmer. The chip's variant follows Options.Variant.
class TRunRig {
public:
    explicit TRunRig(const TRigOptions& options);
    ~TRunRig();
    TRunRig(const TRunRig&) = delete;
    TRunRig& operator=(const TRunRig&) = delete;

    // The Open command on a file holding exactly these bytes (an anonymous
    // memory file, so nothing touches the disk).
    bool Load(std::string_view bytes);
    // Erase + Program + Verify, with the watch cleared first.
    TRunOutcome Run();

    std::unique_ptr<ProgrammerState> State;
    TRecordingFrontEnd FrontEnd;
    TVirtualClock Clock;
    std::unique_ptr<TSimulatedTarget> Chip;
    std::unique_ptr<TPortWatch> Watch;
    std::unique_ptr<TLineStack> Stack;
    TIcsp* Icsp = nullptr;
    std::unique_ptr<THexProgrammer> Programmer;

private:
    int FileFd = -1;
};

} // namespace tolvik::reliability
