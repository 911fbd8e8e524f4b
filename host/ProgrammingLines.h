#pragma once

#include "host/Wiring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tolvik {

// One line at one level: high is the level the chip sees (Vpp applied, the
// target enabled, the clock or the data line at 1).
struct TLineLevel {
    TLine Line;
    bool High;
};

// Data-in levels in the order they were sampled.
class TSamples {
public:
    void Add(bool high) { Levels.push_back(high ? 1 : 0); }
    void Clear() { Levels.clear(); }
    std::size_t Size() const { return Levels.size(); }
    bool operator[](std::size_t i) const { return Levels[i] != 0; }

private:
    std::vector<std::uint8_t> Levels;
};

// The samples a host has taken since its last flush, and the ones that
// flush handed over, which stay valid until the next.
class TSampleHandover {
public:
    void Add(bool high) { Taken.Add(high); }
    const TSamples& HandOver() {
        std::swap(Taken, Delivered);
        Taken.Clear();
        return Delivered;
    }

private:
    TSamples Taken;
    TSamples Delivered;
};

// The lines as the ICSP protocol drives them, whatever carries them to the
// chip: the one interface between the protocol (TIcsp) and a host.
//
// It is shaped for hosts whose transport batches. A host may act on each
// call at once (a parallel port writes its registers, a GPIO chip sets its
// lines by ioctl), or queue the calls and carry them out together at Flush
// (an FTDI chip in synchronous bit-bang turns holds into bytes at its bit
// rate and returns the samples only after the USB transfer). The protocol
// keeps to these rules so that either works:
// - Set changes several lines in one step; lines the board does not switch
//   are left out. Levels a step does not change need not be written again.
// - Hold keeps the lines as they are for at least `us` microseconds,
//   counted from the last Set; consecutive holds add up. HoldNanoseconds
//   does the same for a hold finer than a microsecond; a host that cannot
//   time one holds the whole microseconds that cover it. Timing belongs to
//   the host: a host's own cost per step (1 us for a port write, a transfer
//   per batch over USB) is its business, never the protocol's.
// - Sample takes the data-in level at that point of the sequence. Its value
//   is known only after the next Flush, which carries out everything queued
//   and returns the samples taken since the flush before, in order. A frame
//   that reads is decoded after its flush, so a pass of reads may queue many
//   frames and flush once.
class TProgrammingLines {
public:
    virtual ~TProgrammingLines() = default;
    virtual void Set(std::span<const TLineLevel> levels) = 0;
    virtual void Hold(std::uint32_t us) = 0;
    virtual void HoldNanoseconds(std::uint32_t ns) { Hold((ns + 999) / 1000); }
    virtual void Sample() = 0;
    // The samples stay valid until the next call on the lines.
    virtual const TSamples& Flush() = 0;
    // Whether the board switches the line at all (an always-powered target
    // has no Vdd line).
    virtual bool Switches(TLine line) const = 0;
};

// The levels that leave the lines released: data out and clock high, the
// target running, no Vpp (the state the window leaves when it closes).
constexpr std::array<TLineLevel, 4> ReleasedLevels{
    {{TLine::DataOut, true}, {TLine::Clock, true}, {TLine::Vdd, true}, {TLine::Vpp, false}}};

// How a host releases its lines while the process is being ended from
// outside (a second stop signal, a console close event). ReleaseNow runs in
// a signal handler or on a console-control thread, while the protocol may
// be in the middle of a step: it does only what is safe there (no lock, no
// allocation), or nothing where the host has no such way; whatever it needs
// is worked out when the object is made.
class TEmergencyRelease {
public:
    virtual ~TEmergencyRelease() = default;
    virtual void ReleaseNow() const noexcept = 0;
};

} // namespace tolvik
