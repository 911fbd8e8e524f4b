#pragma once

#include "icsp/Icsp.h"

#include <bitset>
#include <functional>
#include <map>

namespace tolvik {

// Words read from the chip by word address.
using TWordImage = std::map<std::uint16_t, std::uint16_t>;

// Which words to read: program memory 0x0000-0x1FFF and configuration space
// 0x2000-0x2007.
struct TReadPlan {
    std::bitset<ProgramWords> Program;
    std::bitset<8> Config;

    static TReadPlan Everything();
    long WordCount() const { return static_cast<long>(Program.count() + Config.count()); }
};

// Reads the chip with nothing but Read Data, Increment Address and Load
// Configuration between the entry into programming mode and a reset, at the
// line timing of the programming operations: no command that writes a cell
// is ever sent. Addresses are read in ascending order, program memory first,
// the counter moved by the cursor's plan. Progress is reported as (words
// read, words to read).
class TChipReader {
public:
    using TProgress = std::function<void(long done, long total)>;
    using TStopCheck = std::function<bool()>;

    TChipReader(TIcsp& icsp, TProgress progress, TStopCheck stop = {})
        : Icsp(icsp), Progress(std::move(progress)), Stop(std::move(stop)) {}

    TWordImage Read(const TReadPlan& plan);
    // Stops early, after the word in hand, when the stop check says so; the
    // target is reset either way.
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
