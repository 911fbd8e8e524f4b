#pragma once

#include "host/LineHolds.h"
#include "host/PortBackend.h"
#include "host/ProgrammingLines.h"
#include "timing/Clock.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tolvik {

// The three registers of a parallel port, by their offset from its base.
enum class TPortRegister : std::uint8_t { Data = 0, Status = 1, Control = 2 };
constexpr std::size_t PortRegisterCount = 3;

// One register write.
struct TLineWrite {
    std::uint16_t Address;
    std::uint8_t Value;
};

// The register writes of one step, at most one per register.
struct TLineWrites {
    std::array<TLineWrite, PortRegisterCount> Writes{};
    std::size_t Count = 0;
    const TLineWrite* begin() const { return Writes.data(); }
    const TLineWrite* end() const { return Writes.data() + Count; }
};

// A wiring turned into register bits: for each line the register and bit
// that carry it and whether a set bit means the line high (the port's own
// inversion and the board's taken together), and the bits held pins fix.
class TPortLineMap {
public:
    explicit TPortLineMap(const TWiring& wiring);

    // The level a register value gives the line; none when the line does
    // not sit in that register.
    std::optional<bool> LevelIn(TLine line, TPortRegister reg, std::uint8_t value) const;
    // The register that carries the line; none when the board does not switch it.
    std::optional<TPortRegister> RegisterOf(TLine line) const;
    // The registers as they stand after the levels are set on image. Lines
    // the board does not switch change nothing.
    void Apply(std::array<std::uint8_t, PortRegisterCount>& image,
               std::span<const TLineLevel> levels) const;
    // The registers the levels touch, each once, in the order their lines
    // first appear.
    std::array<std::optional<TPortRegister>, PortRegisterCount>
    Touched(std::span<const TLineLevel> levels) const;
    // The registers before anything is set: clock low, target off, no Vpp,
    // data out high (what the window's board reads from all-zero registers),
    // and the held pins at their levels.
    std::array<std::uint8_t, PortRegisterCount> RestingImage() const;

private:
    struct TBit {
        bool Present = false;
        TPortRegister Register = TPortRegister::Data;
        std::uint8_t Mask = 0;     // every bit that carries the line
        std::uint8_t HighBits = 0; // those bits' values with the line high
        std::uint8_t ReadMask = 0; // the first pin's bit, the one read back
    };
    std::array<TBit, LineCount> Bits{};
    std::array<std::uint8_t, PortRegisterCount> HeldMask{};
    std::array<std::uint8_t, PortRegisterCount> HeldSet{};
};

// The lines on the parallel port at base (read at each step, as the front
// end may change ports between runs), through a wiring. Each Set writes at
// once, each register that holds one of its lines once, in the order the
// lines first appear; each Hold waits on the clock, counted from the write
// before it, so the time a write takes is part of the hold rather than added
// to it (unless the write took longer than the port allows for one: the
// process was held up while writing and may have changed its line late, so
// the hold after it counts from its end instead); each Sample reads the port at once. Remembers what it last wrote to
// each register, so that a step changes only its own lines.
//
// By default every step writes the registers it touches, changed or not (the
// window's traces rest on that). With SkipUnchangedWrites a step writes only
// the registers whose value it changes.
class TParallelPortLines final : public TProgrammingLines {
public:
    TParallelPortLines(TPortBackend& port, const std::uint16_t& base, TClock& clock,
                       const TWiring& wiring);

    void Set(std::span<const TLineLevel> levels) override;
    void Hold(std::uint32_t us) override;
    void HoldNanoseconds(std::uint32_t ns) override;
    void Sample() override;
    const TSamples& Flush() override;
    bool Switches(TLine line) const override { return LineMap.RegisterOf(line).has_value(); }

    void SetSkipUnchangedWrites(bool skip) { SkipUnchanged = skip; }
    const TPortLineMap& Map() const { return LineMap; }
    // Another board from the next step on, starting from its resting
    // registers; the same board changes nothing.
    void SetWiring(const TWiring& wiring);
    const TWiring& Wiring() const { return Wiring_; }
    std::uint16_t Base() const { return Base_; }

private:
    bool DataIn();

    TPortBackend& Port;
    const std::uint16_t& Base_;
    TWiring Wiring_;
    TPortLineMap LineMap;
    std::array<std::uint8_t, PortRegisterCount> Image;
    // Whether each register has been written since the wiring was set: the
    // first write of a register always goes out, whatever the image says.
    std::array<bool, PortRegisterCount> Written{};
    bool SkipUnchanged = false;
    TLineHolds Holds; // counted from the last write
    TSampleHandover Samples;
};

// The writes that release the lines on a port at base, worked out before
// they are needed, for a caller that cannot go through the lines (a signal
// handler ending the process).
TLineWrites ReleaseLinesWrites(const TWiring& wiring, std::uint16_t base);

// The parallel port's emergency release: the release writes, worked out
// when it is made, on a back end whose Out is safe in a signal handler (one
// system call or port instruction); nothing on any other back end.
class TPortEmergencyRelease final : public TEmergencyRelease {
public:
    TPortEmergencyRelease(TPortBackend& port, std::uint16_t base, const TWiring& wiring)
        : Port(port.OutIsSignalSafe() ? &port : nullptr), Writes(ReleaseLinesWrites(wiring, base)) {
    }
    void ReleaseNow() const noexcept override;

private:
    TPortBackend* Port;
    TLineWrites Writes;
};

} // namespace tolvik
