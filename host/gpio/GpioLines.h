#pragma once

#include "host/gpio/GpioAccess.h"
#include "host/gpio/GpioWiring.h"
#include "host/LineHolds.h"
#include "host/ProgrammingLines.h"
#include "timing/Clock.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tolvik {

// The programming lines on GPIO lines through a board's wiring. Each line
// is set by its own call, and only when its level changes; in a step that
// moves the clock, the clock comes last, so the data and the supplies it
// follows have settled. A shared data line is driven low or let go (the
// board's pull-up makes the high level, and the chip can drive it), so the
// host never drives it high against the chip. Holds wait on the clock,
// counted from the return of the set before them; samples are read at once.
class TGpioLines final : public TProgrammingLines {
public:
    // The lines, taken, idling as a board at rest: clock low, target off, no
    // Vpp, data out high, held lines at their levels. The error names the
    // line, the chip and the kernel's reason; nothing is driven then.
    static std::unique_ptr<TGpioLines> Open(const TGpioWiring& wiring, TClock& clock,
                                            std::string* error);

    void Set(std::span<const TLineLevel> levels) override;
    void Hold(std::uint32_t us) override;
    void HoldNanoseconds(std::uint32_t ns) override;
    void Sample() override;
    const TSamples& Flush() override;
    bool Switches(TLine line) const override {
        return Index[static_cast<std::size_t>(line)].has_value();
    }
    bool DataIn();
    // Every line back to an input and handed back (also done on destruction).
    void Release() noexcept;
    // What a second stop signal does: every line back to an input, from
    // the handler, before the process ends.
    const TEmergencyRelease& EmergencyRelease() const { return Emergency; }
    const TGpioWiring& Wiring() const { return Wiring_; }

private:
    TGpioLines(const TGpioWiring& wiring, TClock& clock, std::unique_ptr<TGpioLineSet> lines,
               const std::array<std::optional<std::size_t>, LineCount>& index,
               const std::array<bool, LineCount>& levels);
    void SetLine(TLine line, bool high);

    class TToInputs final : public TEmergencyRelease {
    public:
        explicit TToInputs(const TGpioLineSet& lines) : Lines(lines) {}
        void ReleaseNow() const noexcept override { Lines.ToInputs(); }

    private:
        const TGpioLineSet& Lines;
    };

    TGpioWiring Wiring_;
    std::unique_ptr<TGpioLineSet> Lines;
    std::array<std::optional<std::size_t>, LineCount> Index; // by TLine: the line set's index
    std::array<bool, LineCount> Level;                       // by TLine: as last set
    TLineHolds Holds; // counted from the return of the last set
    TSampleHandover Samples;
    TToInputs Emergency;
};

} // namespace tolvik
