#include "cli/Options.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

namespace tolvik {
namespace {

struct TCommandInfo {
    TCliCommand Command;
    bool TakesFile;
    bool TakesSettings = false; // any number of arguments after the command
};

const std::map<std::string, TCommandInfo>& Commands() {
    static const std::map<std::string, TCommandInfo> commands{
        {"program", {TCliCommand::Program, true}},
        {"erase", {TCliCommand::Erase, false}},
        {"reset", {TCliCommand::Reset, false}},
        {"read", {TCliCommand::Read, true}},
        {"verify", {TCliCommand::Verify, true}},
        {"blank-check", {TCliCommand::BlankCheck, false}},
        {"id", {TCliCommand::Id, false}},
        {"boards", {TCliCommand::Boards, false}},
        {"pins", {TCliCommand::Pins, false, true}},
        {"parts", {TCliCommand::Parts, false}},
    };
    return commands;
}

// A millisecond per half clock is slower than any cable needs. The waits
// are the only time the data holds around a clock edge: a port access is
// taken as instant, so 0 would give the chip none of the 100 ns of setup and
// hold it needs.
constexpr std::uint32_t MinBitDelayUs = 1;
constexpr std::uint32_t MaxBitDelayUs = 1000;

std::optional<std::uint32_t> ParseBitDelay(const std::string& text) {
    std::uint32_t us = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, us);
    if (text.empty() || ec != std::errc() || ptr != end || us < MinBitDelayUs || us > MaxBitDelayUs)
        return std::nullopt;
    return us;
}

// "clock=1", "vpp=on": a driven line and its level.
std::optional<TLineLevel> ParsePinSetting(const std::string& text) {
    static const std::map<std::string, TLine, std::less<>> lines{{"vpp", TLine::Vpp},
                                                                 {"vdd", TLine::Vdd},
                                                                 {"clock", TLine::Clock},
                                                                 {"data", TLine::DataOut}};
    static const std::map<std::string, bool, std::less<>> levels{
        {"1", true}, {"on", true}, {"high", true}, {"0", false}, {"off", false}, {"low", false}};
    const auto eq = text.find('=');
    if (eq == std::string::npos)
        return std::nullopt;
    const auto line = lines.find(text.substr(0, eq));
    const auto level = levels.find(text.substr(eq + 1));
    if (line == lines.end() || level == levels.end())
        return std::nullopt;
    return TLineLevel{line->second, level->second};
}

// The short part names for the help text, wrapped under its option column.
std::string PartsWrapped() {
    constexpr std::size_t Width = 78;
    const std::string indent(2, ' ');
    std::string text;
    std::size_t column = indent.size();
    bool first = true;
    for (const TPart& part : Parts()) {
        const std::string name = std::string(ShortPartName(part)) + ",";
        if (!first && column + 1 + name.size() > Width) {
            text += "\n" + indent;
            column = indent.size();
        } else if (!first) {
            text += ' ';
            ++column;
        }
        text += name;
        column += name.size();
        first = false;
    }
    text.pop_back(); // the last comma
    return text;
}

// The edits that turn one word into the other (insertions, deletions,
// substitutions), for "did you mean".
std::size_t EditDistance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] =
                std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// "; did you mean 'verify'?" for a command a slip away from one of ours.
std::string DidYouMean(const std::string& typed) {
    constexpr std::size_t MostEdits = 2;
    std::string best;
    std::size_t bestEdits = MostEdits + 1;
    for (const auto& [name, info] : Commands()) {
        const std::size_t edits = EditDistance(typed, name);
        if (edits < bestEdits || (typed.size() >= 3 && name.starts_with(typed))) {
            best = name;
            bestEdits = std::min(edits, bestEdits);
        }
    }
    return best.empty() ? "" : "; did you mean '" + best + "'?";
}

} // namespace

std::string UsageText() {
    std::string text = R"(Usage: tolvik-cli [OPTIONS] COMMAND [FILE]

Every command but reset and id reads the device ID first and stops before
touching the chip when it names another chip than --device, or no chip.
Every cell written is read back; erase reads the chip back blank (not
under --timing spec, which keeps the window's line sequences).

Commands:
  program FILE.hex   erase the whole chip, write program memory, ID locations,
                     data EEPROM and the configuration word (last), and read
                     every cell back; cells the file leaves erased (0x3FFF,
                     0xFF) are only read back
  erase              erase program memory, IDs, configuration word and data
                     EEPROM, then read them back blank (exit 1 naming the
                     first cell that is not)
  reset              take the chip out of programming mode and let it run
  read OUT.hex       read program memory, IDs, device ID, configuration word
                     and data EEPROM into a HEX file (erased cells left out);
                     OUT.hex is replaced only when the read succeeds, and a
                     protected chip (read as 0) is refused unless --force
  verify FILE.hex    compare the chip with the file without writing it: the
                     file's program words, IDs, data EEPROM bytes and its
                     configuration word (on its implemented bits); a file
                     program would refuse, or one with nothing to compare,
                     is refused
  blank-check        report whether every word and EEPROM byte is erased
  id                 print the device ID as a name and revision
  boards             list the board presets with their pins, and the user's
                     board files
  pins [LINE=LEVEL ...]
                     the pin test, for a multimeter: without arguments walk
                     the lines one at a time (Enter for the next); with
                     arguments set them (vpp=on, vdd=on, clock=1, data=0 ...;
                     lines not named stay low, Vpp off) and hold them until
                     Enter, end of input or a signal; the lines are released
                     at every exit
  parts              list the parts with their memory sizes and device IDs

Files:
  FILE.hex may be - for standard input (program, verify), OUT.hex - for
  standard output (read); -- ends the options. IDs sit at byte 0x4000, the
  configuration word at 0x400E and data EEPROM byte n at 0x4200 + 2n, as
  gpasm and MPASM place them. A file larger than 4 MiB is refused (no chip's
  HEX file comes near it); so is one that gives an address two values, or
  starts a record at an odd address in a word the file does not complete. A
  word above 0x3FFF, or a file without a configuration word, is warned of.

Options:
  --device auto|PART the part (default auto: as the device ID says)
  -F, --force        go on when the device ID names another chip than --device;
                     read: write the file of a protected chip
  --exact            program/erase: the window's Erase + Program + Verify and
                     nothing else (no device-ID check, no IDs or EEPROM);
                     needs a part named with --device
  --keep-eeprom      program/erase: keep the chip's data EEPROM where the file
                     has none (87X parts only: an 87XA's erase clears it)
  --host lpt|gpio|ftdi[:ARG]
                     what drives the lines: the parallel port (lpt), GPIO
                     lines (gpio:CHIP) or an FTDI adapter (ftdi:ADAPTER);
                     default: the host of the --board preset, else lpt
  --port 1|2         LPT1 at 0x378 or LPT2 at 0x278 (default 1)
  --board NAME|FILE  the programming board: a preset (see boards; a preset
                     implies its host), a file in
                     $XDG_CONFIG_HOME/tolvik/boards (~/.config/tolvik/boards),
                     or a path (default tolvik, the window's board)
  --wiring LIST      the board as one line instead of a file, as in
                     "vpp=/5,vdd=/4,clock=3,data=2,data-in=10"
  --backend KIND     auto, ppdev, direct, sim or none (default auto)
  --timing fast|spec the line timing (default fast; --exact keeps spec)
                     fast: the waits the chips document plus a margin; an
                       87XA part takes eight words per cycle, and program
                       memory is read back in a second pass; erase reads
                       the chip back blank
                     spec: the window's waits and line sequences, word by
                       word, each read back as it is written (no read-back
                       after erase), for slow boards
  --bit-delay US     with --timing fast: each half of the serial clock, in
                     microseconds, 1 to 1000, for long or slow cables
                     (default 1: the chip needs 100 ns of setup and hold,
                     and the port's own access time is not counted on)
  --trace FILE       write a line trace: every port access and every wait
  --vcd FILE         write the programming lines as a VCD file (neither
                     takes - : standard output is the command's)
  -q, --quiet        print only errors and what id was asked for
  -v, --verbose      print start-up details and the simulated chip's report
  -h, --help         show this text
  --version          show the version

Parts (PART above; with or without PIC16F, in any case: 876a, PIC16F876A):
  @PARTS@

Simulated chip (with --backend sim):
  --sim-load FILE.hex  start from this content (default: an erased chip)
  --sim-dump FILE.hex  write the chip's content at the end (checked writable
                       before the chip is touched)
  --sim-fault FAULT    absent1, absent0, stuck:ADDR:MASK, noise:P, slow:K,
                       protected or mix; may be given more than once
  --sim-chip PART      the chip behind the port, named as --device names it
                       (default: as --device; 877 when that is auto)
  --virtual-time       a virtual clock: no real waiting

Exit status:
  0  done
  1  the chip disagrees: verify error, configuration mismatch, not blank
     (after erase too), device ID not the selected device, no chip answers,
     read of a protected chip
  2  bad input: usage, file not found or not writable, not Intel HEX,
     checksum error, file too large, a file without an end record, addresses
     the chip does not have, an address given two values, nothing to verify,
     --keep-eeprom on an 87XA part, an unknown board or a wiring refused (the
     line and the reason are printed; the port is not touched)
  3  no port access: no parallel port, GPIO chip or FTDI adapter to drive,
     or one this build does not carry
  129, 130, 143  stopped by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: the command
     ends after the word in hand, resets the target and releases the lines;
     a second signal releases the lines at once
)";
    const std::string mark = "@PARTS@";
    text.replace(text.find(mark), mark.size(), PartsWrapped());
    return text;
}

std::string PartsListText() {
    std::string text = "Part        Family      Program words  Data EEPROM  Device ID\n";
    for (const TPart& part : Parts()) {
        char line[96];
        std::snprintf(line, sizeof line, "%-11s %-11s %13u  %11d  0x%04X (revision mask 0x%02X)\n",
                      part.Name, part.Family->Name, part.ProgramWords, part.EepromBytes,
                      part.DeviceIdBase, part.RevisionMask);
        text += line;
    }
    return text;
}

TParsedCommandLine ParseCliCommandLine(int argc, const char* const* argv) {
    TParsedCommandLine parsed;
    TCliOptions options;
    std::vector<std::string> positional;
    bool timingGiven = false;
    bool optionsEnded = false; // after "--" every word is a command or a file
    auto error = [&parsed](std::string text) {
        parsed.Error = std::move(text);
        parsed.Options.reset();
        return parsed;
    };
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (optionsEnded) {
            positional.push_back(arg);
            continue;
        }
        std::optional<std::string> inlineValue;
        if (arg.starts_with("--")) {
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
        }
        auto value = [&]() -> std::optional<std::string> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 < argc)
                return std::string(argv[++i]);
            return std::nullopt;
        };
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-h" || arg == "--help") {
            parsed.Help = true;
        } else if (arg == "--version") {
            parsed.Version = true;
        } else if (arg == "-q" || arg == "--quiet") {
            options.Verbosity = TVerbosity::Quiet;
        } else if (arg == "-v" || arg == "--verbose") {
            options.Verbosity = TVerbosity::Verbose;
        } else if (arg == "--virtual-time") {
            options.VirtualTime = true;
        } else if (arg == "--timing") {
            const auto v = value();
            if (!v || (*v != "spec" && *v != "fast"))
                return error("--timing takes spec or fast");
            options.Timing = *v == "fast" ? TTimingChoice::Fast : TTimingChoice::Spec;
            timingGiven = true;
        } else if (arg == "--bit-delay") {
            const auto v = value();
            const auto us = v ? ParseBitDelay(*v) : std::nullopt;
            if (!us)
                return error("--bit-delay takes a whole number of microseconds from " +
                             std::to_string(MinBitDelayUs) + " to " +
                             std::to_string(MaxBitDelayUs) +
                             " (the chip needs 100 ns of setup and hold around each clock edge, "
                             "and the bit delay is all the port gives it)");
            options.BitDelayUs = *us;
        } else if (arg == "-F" || arg == "--force") {
            options.Force = true;
        } else if (arg == "--exact") {
            options.Exact = true;
        } else if (arg == "--keep-eeprom") {
            options.KeepEeprom = true;
        } else if (arg == "--device" || arg == "--sim-chip") {
            const auto v = value();
            if (arg == "--device" && v == "auto") {
                options.DeviceAuto = true;
                continue;
            }
            const TPart* device = v ? ParsePartName(*v) : nullptr;
            if (device == nullptr)
                return error(arg + " takes " + (arg == "--device" ? "auto, " : "") +
                             PartNamesText(true) +
                             " (with or without PIC16F, in any case); see tolvik-cli parts");
            if (arg == "--device") {
                options.Device = device;
                options.DeviceAuto = false;
            } else {
                options.SimChip = device;
            }
        } else if (arg == "--port") {
            const auto v = value();
            if (!v || (*v != "1" && *v != "2"))
                return error("--port takes 1 or 2");
            options.Port = *v == "1" ? 1 : 2;
        } else if (arg == "--backend") {
            const auto v = value();
            const auto kind = v ? ParseBackendKind(*v) : std::nullopt;
            if (!kind)
                return error("--backend takes auto, ppdev, direct, sim or none");
            options.Backend = *kind;
        } else if (arg == "--board" || arg == "--wiring" || arg == "--host") {
            const auto v = value();
            if (!v || v->empty())
                return error(arg + " needs a value");
            (arg == "--board" ? options.Board : arg == "--wiring" ? options.Wiring : options.Host) =
                *v;
        } else if (arg == "--trace" || arg == "--vcd" || arg == "--sim-load" ||
                   arg == "--sim-dump" || arg == "--sim-fault") {
            const auto v = value();
            if (!v || v->empty())
                return error(arg + " needs a value");
            // Standard output is the command's (read -, the messages): a
            // file named "-" would be a surprise.
            if (*v == "-" && arg != "--sim-load" && arg != "--sim-fault")
                return error(arg + " writes a file; \"-\" (standard output) is not one");
            if (arg == "--trace")
                options.TracePath = *v;
            else if (arg == "--vcd")
                options.VcdPath = *v;
            else if (arg == "--sim-load")
                options.SimLoad = *v;
            else if (arg == "--sim-dump")
                options.SimDump = *v;
            else
                options.SimFaults.push_back(*v);
        } else if (arg.size() > 1 && arg[0] == '-') { // a lone '-' is standard input or output
            return error("unknown option " + arg);
        } else {
            positional.push_back(arg);
        }
    }
    if (parsed.Help || parsed.Version)
        return parsed;
    if (positional.empty())
        return error("no command given");
    const auto it = Commands().find(positional[0]);
    if (it == Commands().end())
        return error("unknown command " + positional[0] + DidYouMean(positional[0]));
    options.Command = it->second.Command;
    if (it->second.TakesSettings) {
        for (std::size_t k = 1; k < positional.size(); ++k) {
            const std::optional<TLineLevel> level = ParsePinSetting(positional[k]);
            if (!level)
                return error("pins takes LINE=LEVEL: vpp, vdd, clock or data, and on, off, 1, 0, "
                             "high or low, not " +
                             positional[k]);
            for (const TLineLevel& earlier : options.PinLevels)
                if (earlier.Line == level->Line)
                    return error("pins: " + positional[k].substr(0, positional[k].find('=')) +
                                 " named twice");
            options.PinLevels.push_back(*level);
        }
    }
    const std::size_t wanted =
        it->second.TakesSettings ? positional.size() : (it->second.TakesFile ? 2 : 1);
    if (positional.size() < wanted)
        return error(positional[0] + " needs a file name");
    if (positional.size() > wanted)
        return error("unexpected argument " + positional[wanted]);
    if (it->second.TakesFile)
        options.File = positional[1];
    const bool simOptions = !options.SimLoad.empty() || !options.SimDump.empty() ||
                            !options.SimFaults.empty() || options.SimChip || options.VirtualTime;
    // Virtual time never waits: on a real chip that would break every timing limit.
    if (simOptions && options.Backend != TBackendKind::Sim)
        return error("--sim-* options and --virtual-time need --backend sim");
    if (!options.Board.empty() && !options.Wiring.empty())
        return error("--board and --wiring do not go together");
    if (options.BitDelayUs && options.Timing != TTimingChoice::Fast)
        return error("--bit-delay needs --timing fast");
    const bool writes =
        options.Command == TCliCommand::Program || options.Command == TCliCommand::Erase;
    if ((options.Exact || options.KeepEeprom) && !writes)
        return error("--exact and --keep-eeprom go with program and erase");
    if (options.Exact && options.KeepEeprom)
        return error(
            "--keep-eeprom does not go with --exact (the window's run erases as it always has)");
    // The window's run reads no device ID, so it cannot take the variant from one.
    if (options.Exact && options.DeviceAuto)
        return error("--exact needs a part named with --device (see tolvik-cli parts)");
    if (options.Exact && options.File == "-")
        return error("--exact reads a named file, not standard input");
    // --exact is the window's run, and the window's run keeps the window's timing.
    if (options.Exact && timingGiven && options.Timing == TTimingChoice::Fast)
        return error("--exact does not go with --timing fast (the window's run keeps its timing)");
    if (options.Exact)
        options.Timing = TTimingChoice::Spec;
    parsed.Options = options;
    return parsed;
}

TTimingProfile TimingProfileOf(const TCliOptions& options) {
    if (options.Timing == TTimingChoice::Spec)
        return SpecTimingProfile;
    return FastTimingProfile(options.BitDelayUs.value_or(FastBitDelayUs));
}

} // namespace tolvik
