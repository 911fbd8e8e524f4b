#pragma once

#include "host/BitDelay.h"
#include "host/PortBackend.h"
#include "icsp/Icsp.h"
#include "job/WholeChipJob.h"

#include <optional>
#include <string>
#include <vector>

namespace tolvik {

enum class TCliCommand {
    Program,
    Erase,
    Reset,
    Read,
    Verify,
    BlankCheck,
    Id,
    Config,
    Check,
    Boards,
    Pins,
    Parts
};

// What follows a command on the line.
enum class TCommandArgs { None, File, OptionalFile, Settings };

// -qq, -q, none, -v, -vv: each step says more.
enum class TVerbosity { Silent, Quiet, Normal, Verbose, Debug };

// The window's waits, or the chips' own limits plus a margin.
enum class TTimingChoice { Spec, Fast };

struct TCliOptions {
    TCliCommand Command = TCliCommand::Program;
    std::string File; // FILE.hex of program/verify, OUT.hex of read
    const TPart* Device = &PartNamed("PIC16F877");
    // --device auto (the default): the part the device ID names; Device
    // is then only the simulated chip's default.
    bool DeviceAuto = true;
    bool Force = false;      // go on when the device ID names another chip
    bool Exact = false;      // program/erase: the window's run and nothing else
    bool KeepEeprom = false; // program/erase: keep the chip's data EEPROM where the file has none
    TRegionSet Only;         // program: only these regions of the file, without a chip erase
    int Port = 1;
    // The board between port and chip: a preset, a user's board file or a
    // path (--board), or one line of wiring (--wiring); the default board
    // when neither is given.
    std::string Board;
    std::string Wiring;
    // --host NAME[:ARG]: what drives the lines (lpt, gpio, ftdi); empty for
    // the host whose preset --board names, else the parallel port.
    std::string Host;
    // pins: the lines named (vpp=on clock=1 ...), each once; empty for the walk.
    std::vector<TLineLevel> PinLevels;
    TBackendKind Backend = TBackendKind::Auto;
    std::string TracePath;
    std::string VcdPath;
    TVerbosity Verbosity = TVerbosity::Normal;
    // Fast unless told otherwise; --exact keeps the window's.
    TTimingChoice Timing = TTimingChoice::Fast;
    std::optional<std::uint32_t> BitDelayUs; // fast only; the board's when not given
    // Every programming and erase wait of the profile times this, for a
    // chip slower than its data sheet.
    double WaitScale = 1.0;
    // The simulated chip
    std::string SimLoad;
    std::string SimDump;
    std::vector<std::string> SimFaults;
    const TPart* SimChip = nullptr; // the chip behind the port; --device when not given
    bool VirtualTime = false;
};

struct TParsedCommandLine {
    std::optional<TCliOptions> Options; // set when the line asks for a command
    bool Help = false;
    bool Version = false;
    std::string Error; // set on a usage error
};

// The waits the options ask for, a fast timing at the bit delay given
// (FastBitDelay: --bit-delay, else the board's).
TTimingProfile TimingProfileOf(const TCliOptions& options, const TBitDelay& bitDelay);

// "fast, bit delay 10 us (the board's: ...), programming and erase waits
// x1.5", for -v.
std::string TimingText(const TCliOptions& options, const TBitDelay& bitDelay);
// Every wait of the profile the options ask for, one a line, for -vv.
std::string TimingWaitsText(const TCliOptions& options, const TBitDelay& bitDelay);

TParsedCommandLine ParseCliCommandLine(int argc, const char* const* argv);

// The help text (the option table's).
std::string UsageText();

// The parts table as `tolvik-cli parts` prints it: one line a part.
std::string PartsListText();

} // namespace tolvik
