#pragma once

#include "sim/SimulatedTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tolvik::ftdi_standin {

// The stand-in of libftdi1: the functions the FTDI host calls, with a
// simulated chip behind one adapter's bit-bang bus. Loaded in place of the
// real library (linked, or LD_PRELOAD into tolvik-cli), it keeps the rules of
// synchronous bit-bang: one sample per byte, read before the byte is
// applied; the bytes clocked at the rate set (16 bytes per baud on the
// FT232R and FT2232C, 5 on the H chips, libftdi's factor 4 when the rate is
// set after bit-bang is on); no more bytes in flight than the chip's buffer.
//
// The board between bus and chip is described here on its own, bit by bit,
// and decoded by the stand-in's own code, so a host that drives a wiring
// wrongly is caught rather than mirrored.
struct TStandInWire {
    int Bit = -1; // -1: not wired
    bool Inverted = false;
    int Bit2 = -1; // a second bit tied to the first: the line is their AND
    bool Inverted2 = false;
};

enum class TStandInAdapter { FT232R, FT232H, FT2232H, Absent, HeldByDriver, NoPermission };

struct TStandInSetup {
    TStandInAdapter Adapter = TStandInAdapter::FT232R;
    TStandInWire Clock, Data, DataIn, Vpp, Vdd; // Vdd not wired: the target always powered
    // Bits the board needs at a level for the lines to reach the chip.
    std::vector<std::pair<int, bool>> Held;
    TSimSettings Chip; // its Base and Wiring are the stand-in's own
};

// The board as text, for LD_PRELOAD use (TOLVIK_FTDI_STANDIN_BOARD):
// "vpp=0,clock=4,data=1,data-in=1,hold=3" with bus bit numbers, '/' before
// an inverted bit, "6+5" for tied bits, "hold=/2" for a bit held low.
bool ParseStandInBoard(const std::string& text, TStandInSetup& setup, std::string* error);

// Replaces the adapter and chip (tests; the environment is read otherwise).
void SetUpFtdiStandIn(const TStandInSetup& setup);

struct TStandInStats {
    std::uint64_t BytesWritten = 0;
    std::uint64_t Writes = 0;
    std::uint64_t BaudRate = 0;      // as set on the chip
    std::int64_t ByteTimeNs = 0;     // one byte on the bus
    std::int64_t BusTimeNs = 0;      // the bus's virtual time
    std::size_t MostInFlight = 0;    // bytes written and not yet read back, at most
    std::vector<std::string> Faults; // library rules the host broke
};
const TStandInStats& FtdiStandInStats();
// The chip behind the bus; null before the first ftdi_new.
TSimulatedTarget* FtdiStandInChip();

} // namespace tolvik::ftdi_standin
