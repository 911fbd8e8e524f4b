#pragma once

#include <algorithm>
#include <cstdint>

namespace tolvik {

// Which of a family's two sets of cycle waits a profile takes (TPartFamily):
// the window's, as the programming operations have always waited, or the
// chips' documented limits plus a margin.
enum class TCycleWaitSet { Window, Fast };

// Every wait of the line and device operations, one field per purpose: the
// serial transfer's in nanoseconds (the chips' setup and hold are 100 ns),
// the rest in microseconds. TIcsp reads them at each wait, so a profile with
// other numbers changes the timing and nothing else. A zero field is no wait
// at all (no call to the clock); a serial wait of whole microseconds is
// asked of the host as microseconds. The cycles' own waits belong to each part's
// family; the profile says which set of them it takes.
struct TTimingProfile {
    // Serial transfer, in ns
    std::uint32_t HalfBitNs;         // clock low before each bit: the hold of the bit before
    std::uint32_t DataSetupNs;       // a bit's data line before its clock rises
    std::uint32_t ClockHighNs;       // clock high: with DataSetupNs, the setup before the fall
    std::uint32_t ReadSampleNs;      // a read bit: its falling edge to the sample of the line
    std::uint32_t ReadAfterSampleNs; // a read bit: the sample to the next clock edge
    std::uint32_t ReadBitLeadNs;     // a read bit: more clock low before it rises
    std::uint32_t AfterFrameNs;      // after the last bit of a command or data frame
    std::uint32_t CommandToDataNs;   // between a command and its data frame, after AfterFrameNs
    std::uint32_t AfterReadNs;       // after the last bit of a read frame

    // Programming-mode entry and the line sequences
    std::uint32_t PowerSettleUs;        // each step of power, enable and reset
    std::uint32_t VppToClockUs;         // after Vpp rises, and again before the first clock
    std::uint32_t DataLowBeforeEntryUs; // 87X erase: data held low before the entry
    std::uint32_t BeforeChipEraseUs;    // 87XA: from the entry to Chip Erase

    // Erase sequences
    std::uint32_t BulkEraseSettleUs; // 87X: after the closing set-up commands
    std::uint32_t EraseOffUs;        // 87X: power off after the bulk erase
    std::uint32_t EraseReentryUs;    // 87X: after the entry that follows the erase

    std::uint32_t EndProgrammingRecoveryUs; // after End Programming, before the next command
    TCycleWaitSet Cycles;                   // the families' cycle waits this profile takes
    // Every programming and erase cycle wait of the family times this, for
    // a chip slower than its data sheet (WithScaledCycles).
    double CycleScale = 1.0;

    // A bit's data set in the step that raises its clock, and only where it
    // changes; the low half-bit before it held only where the bit before
    // needs its hold (the data changes) or a frame starts. Where no hold is
    // needed the clock's low time is then one step of the host (the chips
    // give no limit for it).
    bool DataWithClockRise = false;

    friend bool operator==(const TTimingProfile&, const TTimingProfile&) = default;
};

// The window's timing: every number as the programming operations have
// always waited.
constexpr TTimingProfile SpecTimingProfile{
    .HalfBitNs = 50'000,
    .DataSetupNs = 50'000,
    .ClockHighNs = 50'000,
    .ReadSampleNs = 50'000,
    .ReadAfterSampleNs = 50'000,
    .ReadBitLeadNs = 50'000,
    .AfterFrameNs = 50'000,
    .CommandToDataNs = 50'000,
    .AfterReadNs = 0,
    .PowerSettleUs = 2000,
    .VppToClockUs = 2000,
    .DataLowBeforeEntryUs = 90,
    .BeforeChipEraseUs = 2000,
    .BulkEraseSettleUs = 10000,
    .EraseOffUs = 10000,
    .EraseReentryUs = 900,
    .EndProgrammingRecoveryUs = 0,
    .Cycles = TCycleWaitSet::Window,
};

// The shortest bit delay, the fast profile's own: what a board on push-pull
// pins takes unless the user gives another (host/BitDelay.h: a board with
// clock or data out on a slow control pin takes a longer one).
constexpr std::uint32_t FastBitDelayUs = 1;

// The discharge after End Programming the fast profile waits: 100 us + 10 %.
constexpr std::uint32_t FastEndProgrammingRecoveryUs = 110;

// A wait rounded up after scaling, so that a factor never shortens it.
constexpr std::uint32_t ScaledWaitUs(std::uint32_t us, double factor) {
    const double scaled = static_cast<double>(us) * factor;
    const auto whole = static_cast<std::uint32_t>(scaled);
    return static_cast<double>(whole) < scaled ? whole + 1 : whole;
}

// At the shortest bit delay a bit whose data changes takes the bit delay:
// half of it clock low before the bit (the bit before keeps its hold), half
// clock high (the bit's setup, and the time the chip has to put out a read
// bit), each 5 x the chips' 100 ns (80 ns for a read bit).
constexpr std::uint32_t FastHalfBitNs = FastBitDelayUs * 1000 / 2;

// The chips' own limits (docs/timing.md): the serial clock at the bit delay
// (at the shortest, halves of 500 ns, five times the 100 ns of setup and
// hold), the gaps between frames at their 1 us and the next bit's half bit,
// the families' fast cycle waits (internally timed cycles at their
// documented maximum + 10 %, host-timed ones at their minimum + 10 %) and
// the discharge after End Programming at 100 us + 10 %. The board-side waits
// (power, Vpp) stay as the window's: the chips do not time them.
constexpr TTimingProfile FastTimingProfile(std::uint32_t bitDelayUs = FastBitDelayUs) {
    const bool shortest = bitDelayUs == FastBitDelayUs;
    const std::uint32_t halfNs = shortest ? FastHalfBitNs : bitDelayUs * 1000;
    return TTimingProfile{
        .HalfBitNs = halfNs,
        // Data and the rising clock edge go out back to back: the clock's
        // high time is the setup before the falling edge.
        .DataSetupNs = 0,
        .ClockHighNs = halfNs,
        // The chip's bit is valid 80 ns after the rising edge; the sample
        // comes a high time after it, at the falling edge. The clock then
        // stays low a half bit, or at the shortest bit delay one step of the
        // host (see DataWithClockRise).
        .ReadSampleNs = 0,
        .ReadAfterSampleNs = shortest ? 0 : halfNs,
        .ReadBitLeadNs = 0,
        // With the next frame's leading half bit: 1 us + a half bit.
        .AfterFrameNs = 1000,
        .CommandToDataNs = 0,
        .AfterReadNs = 1000,
        .PowerSettleUs = 2000,
        // Twice, around the control write: 100 us from Vpp to the first clock (5 us).
        .VppToClockUs = 50,
        .DataLowBeforeEntryUs = 90,
        .BeforeChipEraseUs = 0,
        .BulkEraseSettleUs = 0,
        .EraseOffUs = 0,
        .EraseReentryUs = 0,
        .EndProgrammingRecoveryUs = FastEndProgrammingRecoveryUs,
        .Cycles = TCycleWaitSet::Fast,
        // A longer bit delay is for long or slow cables: there each half of
        // the clock keeps it.
        .DataWithClockRise = shortest,
    };
}

// The profile with every programming and erase cycle (and the discharge
// after End Programming) lengthened by the factor, for a chip slower than
// its data sheet; the serial clock and the board's power waits stay as they
// are. The window's profile leaves the discharge to the frames that follow
// (150 us); a lengthened one waits at least the fast profile's discharge
// times the factor.
constexpr TTimingProfile WithScaledCycles(TTimingProfile profile, double factor) {
    profile.CycleScale = factor;
    profile.EndProgrammingRecoveryUs = ScaledWaitUs(profile.EndProgrammingRecoveryUs, factor);
    if (factor > 1.0)
        profile.EndProgrammingRecoveryUs = std::max(
            profile.EndProgrammingRecoveryUs, ScaledWaitUs(FastEndProgrammingRecoveryUs, factor));
    return profile;
}

} // namespace tolvik
