#pragma once

#include "host/PortBackend.h"

#include <string>
#include <utility>
#include <vector>

// The stand-in of libgpiod: the library's functions that the GPIO host
// calls, built against the real gpiod.h, over GPIO chips that exist only
// here. The board between those lines and the chip is a table of its own,
// written from each board's published circuit, and the chip is a simulated
// one on the default parallel-port wiring: the stand-in turns the levels on
// the chip's pins into that port's register writes, so the simulated chip
// decodes them with its own code.
namespace tolvik::gpiod_standin {

// A GPIO chip as the kernel would show it.
struct TChip {
    std::string Name;  // gpiochipN
    std::string Label; // the driver's label
    std::vector<std::string> LineNames;
    // Lines another consumer holds: (offset, consumer).
    std::vector<std::pair<unsigned, std::string>> Used;
    // The lines the chip pulls up while nobody drives them (the others it
    // pulls down), by offset.
    std::vector<bool> PulledUp;
};

// The chip's programming pins, as a board's circuit reaches them.
enum class TTargetPin { Clock, Data, DataIn, Mclr, Vdd, Pgm };

// One GPIO line wired to a pin of the chip; Inverted where a transistor
// turns the level over.
struct TWire {
    TTargetPin Pin;
    std::string Chip;
    unsigned Offset;
    bool Inverted;
};

// A board as its circuit shows it. Data: a line both ways is pulled up
// where the circuit pulls it up. MCLR reaches the programming level only
// while PGM (where the board has it) is high.
struct TBoard {
    std::string Name;
    std::string Circuit; // where the circuit is published
    std::vector<TWire> Wires;
    bool DataPulledUp = true;
};

// The boards, one for each GPIO preset, each written from its circuit.
const std::vector<TBoard>& Boards();
const TBoard* BoardNamed(const std::string& name);

// A Raspberry Pi 4's header chip: gpiochip0, "pinctrl-bcm2711", 58 lines
// with the device tree's line names, GPIO0-8 pulled up and the others down
// as the BCM2711 leaves them at reset.
TChip RaspberryPiChip();

// Lines from now on reach target (a simulated chip on the default wiring at
// 0x378) through board. Replaces an earlier connection; the chips' lines
// start free and as inputs.
void Connect(std::vector<TChip> chips, const TBoard& board, TPortBackend& target);
void Disconnect();

// A line as the stand-in holds it, for tests that check the host let go:
// a line handed back as an output goes on driving, as the kernel leaves it.
struct TLineState {
    bool Requested = false;
    bool Output = false;
};
TLineState LineState(const std::string& chip, unsigned offset);

} // namespace tolvik::gpiod_standin
