#pragma once

#include "sim/SimulatedTarget.h"
#include "timing/Clock.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

namespace tolvik::test {

// Drives the chip's lines directly, as the programming specifications'
// timing diagrams show them, at their documented minimums: 100 ns of data
// setup and hold around each falling edge, 1 us between frames, 5 us after
// Vpp before the first clock. No host code of ours is involved.
class TLineDriver {
public:
    static constexpr std::uint16_t Base = 0x378;
    static constexpr std::uint8_t Power = 0x02;
    static constexpr std::uint8_t Vpp = 0x08;
    static constexpr std::uint8_t Clock = 0x01;

    // The serial waits, exactly as the chip measures them; a test may move
    // any of them off its minimum.
    struct TWaits {
        std::int64_t SetupNs = 100; // data level change to the falling edge
        std::int64_t HoldNs = 100;  // falling edge to the next data change or rising edge
        // A frame's last falling edge to the next frame's first rising edge (>= HoldNs).
        std::int64_t FrameGapNs = 1000;
    };
    TWaits Waits;

    explicit TLineDriver(TSimSettings settings = {}) : Settings(std::move(settings)) {
        Settings.Base = Base;
        Chip = std::make_unique<TSimulatedTarget>(Settings, Time);
    }

    TSimulatedTarget& Target() { return *Chip; }
    TVirtualClock& VirtualClock() { return Time; }

    void Ns(std::int64_t ns) { Time.AdvanceNanoseconds(ns); }
    void Us(std::int64_t us) { Time.AdvanceNanoseconds(us * 1000); }
    void Ms(double ms) { Time.AdvanceNanoseconds(static_cast<std::int64_t>(ms * 1e6)); }

    void Data(std::uint8_t value) { Chip->Out(Base, value); }
    // The data line at `level`: control C0 holds its complement.
    void DataLine(int level) { Chip->Out(Base + 2, level != 0 ? 0x00 : 0x01); }
    bool Status6() { return (Chip->In(Base + 1) & 0x40) != 0; }

    // Clock and data low, then power; Vpp stays off.
    void PowerUp() {
        DataLine(0);
        Data(0x00);
        Us(10);
        Data(Power);
        Us(10);
    }
    // High-voltage entry: clock and data low, power, then MCLR to Vpp.
    void Enter() {
        PowerUp();
        Data(Power | Vpp);
        Us(5);
    }
    void Leave() {
        Data(Power);
        Us(10);
    }

    // One host bit: data set up before the falling edge, then held.
    void Bit(int bit) {
        DataLine(bit & 1);
        Data(Power | Vpp | Clock);
        Ns(Waits.SetupNs);
        Data(Power | Vpp);
        Ns(Waits.HoldNs);
    }
    void Clocks(int n, int bit = 0) {
        for (int i = 0; i < n; ++i)
            Bit(bit);
    }

    void Command(std::uint8_t code) { CommandThen(code, Waits.FrameGapNs); }
    // A command, then `waitNs` from its last falling edge (where the chip
    // acts on it) to the next frame's first rising edge.
    void CommandThen(std::uint8_t code, std::int64_t waitNs) {
        for (int i = 0; i < 6; ++i)
            Bit((code >> i) & 1);
        FrameGap(waitNs);
    }
    // Start slot, 14 data bits, stop slot; `clocks` below 16 leaves the frame short.
    void DataWord(std::uint16_t value, int clocks = 16) {
        const std::uint32_t frame = (std::uint32_t{value} << 1) & 0x7FFE;
        for (int i = 0; i < clocks; ++i)
            Bit(static_cast<int>((frame >> i) & 1));
        FrameGap(Waits.FrameGapNs);
    }
    void CommandWithData(std::uint8_t code, std::uint16_t value) {
        Command(code);
        DataWord(value);
    }
    // The host lets the line go; the chip drives it from the 2nd rising edge
    // to the 16th. Each bit is sampled after its falling edge.
    std::uint16_t ReadWord() {
        DataLine(1);
        std::uint16_t value = 0;
        for (int clock = 1; clock <= 16; ++clock) {
            Data(Power | Vpp | Clock);
            Ns(Waits.SetupNs);
            Data(Power | Vpp);
            Ns(Waits.HoldNs);
            if (clock >= 2 && clock <= 15 && Status6())
                value |= static_cast<std::uint16_t>(1U << (clock - 2));
        }
        FrameGap(Waits.FrameGapNs);
        return value;
    }
    std::uint16_t Read(std::uint8_t command = 0x04) {
        Command(command);
        return ReadWord();
    }
    void Increment(int times = 1) {
        for (int i = 0; i < times; ++i)
            Command(0x06);
    }

    std::size_t ViolationCount() const { return Chip->Violations().size(); }
    std::string AllViolations() const {
        std::string all;
        for (const auto& v : Chip->Violations())
            all += std::to_string(v.TimeNs) + " ns: " + v.Reason + "\n";
        return all;
    }

private:
    // The last bit already waited HoldNs after its falling edge.
    void FrameGap(std::int64_t gapNs) { Ns(gapNs - Waits.HoldNs); }

    TSimSettings Settings;
    TVirtualClock Time;
    std::unique_ptr<TSimulatedTarget> Chip;
};

// One Intel HEX record with its checksum.
inline std::string HexLine(std::uint16_t address, std::uint8_t type,
                           std::initializer_list<std::uint8_t> bytes) {
    char field[16];
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(field, sizeof field, ":%02X%04X%02X", static_cast<unsigned>(bytes.size()),
                  static_cast<unsigned>(address), type);
    std::string line = field;
    for (std::uint8_t b : bytes) {
        std::snprintf(field, sizeof field, "%02X", b);
        line += field;
        sum += b;
    }
    std::snprintf(field, sizeof field, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    return line + field;
}
inline const char* HexEnd = ":00000001FF\n";

inline TSimSettings Settings877A() {
    TSimSettings s;
    s.Chip = TSimChip::PIC16F877A;
    return s;
}

} // namespace tolvik::test
