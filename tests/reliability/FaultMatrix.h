#pragma once

#include "hex/HexProgrammer.h"
#include "sim/SimulatedTarget.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvik::reliability {

// One case of the fault matrix: a HEX image made from a seed, the text that
// carries it, and a simulated chip with one fault (or none), possibly
// holding other content before the run.
struct TFaultCase {
    std::uint64_t Seed = 0;
    const TPart* Variant = &PartNamed("PIC16F877");
    TSimSettings Sim;
    std::string Fault;                              // "none", "noise:0.001", "absent1", ...
    bool FaultFree = false;                         // no fault that may stop a good run
    std::map<std::uint16_t, std::uint16_t> Program; // word address -> word
    std::optional<std::uint16_t> Config;
    bool ConfigBeforeProgram = false; // the configuration record comes before a program record
    std::map<std::uint16_t, std::uint16_t> Preload; // program words in the chip before the run
    std::optional<std::uint16_t> PreloadConfig;
    std::map<std::uint16_t, std::uint16_t> Ids; // 0x2000.. -> word, as the text holds them
    std::map<int, std::uint8_t> Eeprom;         // byte address -> byte, as the text holds them
    std::map<int, std::uint8_t> PreloadEeprom;
    // Programmed by the image programmer (device-ID check, erase, program
    // memory, IDs, EEPROM, configuration word last), not the window's run.
    bool WholeChip = false;
    std::string Text;
};

// Seeds give the same case on every machine.
TFaultCase MakeFaultCase(std::uint64_t seed);
// The case of the same seed for the whole-chip path: the same program image
// and fault, with IDs and data EEPROM in most files, protection bits in some
// configuration words, and EEPROM content in some chips before the run.
TFaultCase MakeWholeChipCase(std::uint64_t seed);

struct TCaseVerdict {
    bool Loaded = false;
    bool Completed = false;    // the completion message was shown
    bool ChipMatches = false;  // the file's words and configuration word are in the chip
    bool FalseSuccess = false; // completed, but the chip does not hold the file
    // Completed, and a program word the file leaves out is not blank (a
    // cell with a stuck bit aside): the erase did not take.
    bool StaleOutsideFile = false;
    bool Unexplained = false;  // not completed, and no message says why
    bool FalseFailure = false; // a fault-free chip, and the run did not complete
    std::string Message;       // the message shown, if any
    std::string Detail;        // the first difference between chip and file
};

TCaseVerdict RunFaultCase(const TFaultCase& fault,
                          const TTimingProfile& timing = SpecTimingProfile);

// One line for a report: the seed, the variant, the fault and the outcome.
std::string Describe(const TFaultCase& fault, const TCaseVerdict& verdict);

} // namespace tolvik::reliability
