#pragma once

#include "icsp/Icsp.h"

#include <algorithm>
#include <bitset>
#include <functional>
#include <map>
#include <vector>

namespace tolvik {

// Words read from the chip by word address; data EEPROM byte n at
// EepromWordBase + n, where HEX files put it.
using TWordImage = std::map<std::uint16_t, std::uint16_t>;

// Whether a cell read under the reader's key holds its erased value.
inline bool IsErasedCell(std::uint16_t key, std::uint16_t value) {
    return value == (key >= EepromWordBase ? BlankEepromByte : BlankWord);
}

// Which cells of a part to read: program memory, configuration space
// 0x2000-0x2007 and data EEPROM bytes, each region as large as the part's.
struct TReadPlan {
    explicit TReadPlan(const TPart& part)
        : Program(part.ProgramWords, false), Eeprom(static_cast<std::size_t>(part.EepromBytes)) {}

    std::vector<bool> Program;
    // Configuration space from 0x2000: the IDs, the device ID, the
    // configuration words and a calibration word.
    std::bitset<10> Config;
    std::vector<bool> Eeprom;

    static TReadPlan Everything(const TPart& part);
    // Every cell an erase clears: program memory, the ID locations, the
    // configuration word and, when asked, data EEPROM (the device ID and the
    // reserved words are not the user's).
    static TReadPlan ErasedCells(const TPart& part, bool eeprom);
    void AllProgram() { Program.assign(Program.size(), true); }
    void AllEeprom() { Eeprom.assign(Eeprom.size(), true); }
    // Whether the plan takes the cell under the reader's key.
    bool Holds(std::uint16_t key) const;
    long ProgramCount() const { return std::count(Program.begin(), Program.end(), true); }
    long EepromCount() const { return std::count(Eeprom.begin(), Eeprom.end(), true); }
    long WordCount() const {
        return ProgramCount() + static_cast<long>(Config.count()) + EepromCount();
    }
};

// Reads the chip with nothing but Read Data, Increment Address and Load
// Configuration between the entry into programming mode and a reset, at the
// line timing of the programming operations: no command that writes a cell
// is ever sent. Addresses are read in ascending order, program memory first,
// the counter moved by the cursor's plan, data EEPROM last
// (its cell is the counter's low bits, so the counter starts over from 0). Progress is reported as
// (words read, words to read).
class TChipReader {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;

    TChipReader(TIcsp& icsp, TProgress progress, TStopCheck stop = {})
        : Icsp(icsp), Progress(std::move(progress)), Stop(std::move(stop)) {}

    TWordImage Read(const TReadPlan& plan);
    // Stops early, after the word in hand or inside a long move of the
    // counter, when the stop check says so; the target is reset either way.
    bool Stopped() const { return WasStopped; }
    long WordsRead() const { return Done; }
    long WordsPlanned() const { return Total; }

private:
    void Report();
    bool StopNow();

    TIcsp& Icsp;
    TProgress Progress;
    TStopCheck Stop;
    bool WasStopped = false;
    long Done = 0;
    long Total = 0;
};

} // namespace tolvik
