#pragma once

#include <cstdint>

namespace tolvik {

// Every wait of the line and device operations, one field per purpose, in
// microseconds. TIcsp reads them at each wait, so a profile with other
// numbers changes the timing and nothing else. A zero field is no wait at
// all (no call to the clock).
struct TTimingProfile {
    // Serial transfer
    std::uint32_t HalfBitUs;       // each half of a clock period, and data setup before it
    std::uint32_t AfterFrameUs;    // after the last bit of a command or data frame
    std::uint32_t CommandToDataUs; // between a command and its data frame, after AfterFrameUs

    // Programming-mode entry and the line sequences
    std::uint32_t PowerSettleUs;        // each step of power, enable and reset
    std::uint32_t VppToClockUs;         // after Vpp rises, and again before the first clock
    std::uint32_t DataLowBeforeEntryUs; // 87X erase: data held low before the entry
    std::uint32_t BeforeChipEraseUs;    // 87XA: from the entry to Chip Erase

    // Erase cycles
    std::uint32_t BulkEraseCycleUs;  // 87X: the erase cycle of Bulk Erase Setup
    std::uint32_t BulkEraseSettleUs; // 87X: after the closing set-up commands
    std::uint32_t EraseOffUs;        // 87X: power off after the bulk erase
    std::uint32_t EraseReentryUs;    // 87X: after the entry that follows the erase
    std::uint32_t ChipEraseCycleUs;  // 87XA: Chip Erase

    // Write cycles
    std::uint32_t ProgramCycle877Us;  // a program word, 87X (internally timed)
    std::uint32_t ProgramCycle877AUs; // a program word, 87XA, ended by End Programming
    std::uint32_t ConfigCycle877Us;   // the configuration word, 87X
    std::uint32_t ConfigLoad877AUs;   // 87XA: after Load Configuration of the configuration word
    std::uint32_t ConfigCycle877AUs;  // the configuration word, 87XA (erase + program)
    std::uint32_t EndProgrammingRecoveryUs; // after End Programming, before the next command
};

// The window's timing: every number as the programming operations have
// always waited.
constexpr TTimingProfile SpecTimingProfile{
    .HalfBitUs = 50,
    .AfterFrameUs = 50,
    .CommandToDataUs = 50,
    .PowerSettleUs = 2000,
    .VppToClockUs = 2000,
    .DataLowBeforeEntryUs = 90,
    .BeforeChipEraseUs = 2000,
    .BulkEraseCycleUs = 10000,
    .BulkEraseSettleUs = 10000,
    .EraseOffUs = 10000,
    .EraseReentryUs = 900,
    .ChipEraseCycleUs = 9000,
    .ProgramCycle877Us = 5000,
    .ProgramCycle877AUs = 2000,
    .ConfigCycle877Us = 9000,
    .ConfigLoad877AUs = 10000,
    .ConfigCycle877AUs = 10000,
    .EndProgrammingRecoveryUs = 0,
};

} // namespace tolvik
