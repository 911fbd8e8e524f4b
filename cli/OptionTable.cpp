#include "cli/OptionTable.h"

#include "host/BitDelay.h"
#include "host/registry/Hosts.h"

#include <array>
#include <cctype>
#include <sstream>

namespace tolvik {
namespace {

// Ten times the data sheet's waits is far beyond any chip that still works.
constexpr double MaxWaitScale = 10.0;

// A millisecond per half clock is slower than any cable needs. The waits
// are the only time the data holds around a clock edge: a port access is
// taken as instant, so 0 would give the chip none of the 100 ns of setup and
// hold it needs.
std::string ApplyBitDelay(TParseState& state, const std::string& text) {
    const std::uint32_t us = ParseBitDelay(text);
    if (us == 0)
        return "--bit-delay " + BitDelayRule() +
               " (the chip needs 100 ns of setup and hold around each clock edge, and the bit "
               "delay is all the port gives it)";
    state.Options.BitDelayUs = us;
    return {};
}

std::string ApplyWaitScale(TParseState& state, const std::string& text) {
    // Read by hand: from_chars for double is missing from older toolchains,
    // and a locale must not turn "1.5" into something else.
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double scale = 0;
    in >> scale;
    if (text.empty() || !in || !in.eof() || !(scale >= 1.0 && scale <= MaxWaitScale))
        return "--wait-scale takes a factor from 1 to 10, as 1.5 (every programming and erase "
               "wait times it)";
    state.Options.WaitScale = scale;
    return {};
}

std::string ApplyPart(TParseState& state, const std::string& value, bool device) {
    if (device && value == "auto") {
        state.Options.DeviceAuto = true;
        return {};
    }
    const TPart* part = ParsePartName(value);
    if (part == nullptr)
        return std::string(device ? "--device takes auto, " : "--sim-chip takes ") +
               PartNamesText(true) + " (with or without PIC16F, in any case); see tolvik-cli parts";
    if (device) {
        state.Options.Device = part;
        state.Options.DeviceAuto = false;
    } else {
        state.Options.SimChip = part;
    }
    return {};
}

std::string ApplyBackend(TParseState& state, const std::string& value) {
    const auto kind = ParseBackendKind(value);
    if (!kind)
        return "--backend takes auto, ppdev, direct, sim or none";
    state.Options.Backend = *kind;
    return {};
}

// Standard output is the command's (read -, the messages): a file named
// "-" would be a surprise.
std::string WrittenFile(std::string& field, const char* option, const std::string& value) {
    if (value.empty())
        return std::string(option) + " needs a value";
    if (value == "-")
        return std::string(option) + " writes a file; \"-\" (standard output) is not one";
    field = value;
    return {};
}

std::string NonEmpty(std::string& field, const char* option, const std::string& value) {
    if (value.empty())
        return std::string(option) + " needs a value";
    field = value;
    return {};
}

constexpr std::array Commands{
    TCommandSpec{"program", TCliCommand::Program, "FILE.hex", TCommandArgs::File,
                 TCompletion::HexFile, nullptr,
                 "erase the whole chip, write program memory, ID locations, data EEPROM and the "
                 "configuration word (last), and read every cell back; cells the file leaves "
                 "erased (0x3FFF, 0xFF) are only read back"},
    TCommandSpec{"erase", TCliCommand::Erase, "", TCommandArgs::None, TCompletion::None, nullptr,
                 "erase program memory, IDs, configuration word and data EEPROM, then read them "
                 "back blank (exit 1 naming the first cell that is not)"},
    TCommandSpec{"reset", TCliCommand::Reset, "", TCommandArgs::None, TCompletion::None, nullptr,
                 "take the chip out of programming mode and let it run"},
    TCommandSpec{"read", TCliCommand::Read, "OUT.hex", TCommandArgs::File, TCompletion::File,
                 nullptr,
                 "read program memory, IDs, device ID, configuration word and data EEPROM into "
                 "a HEX file (erased cells left out); OUT.hex is replaced only when the read "
                 "succeeds, and a protected chip (read as 0) is refused unless --force"},
    TCommandSpec{"verify", TCliCommand::Verify, "FILE.hex", TCommandArgs::File,
                 TCompletion::HexFile, nullptr,
                 "compare the chip with the file without writing it: the file's program words, "
                 "IDs, data EEPROM bytes and its configuration word (on its implemented bits); a "
                 "file program would refuse, or one with nothing to compare, is refused"},
    TCommandSpec{"blank-check", TCliCommand::BlankCheck, "", TCommandArgs::None, TCompletion::None,
                 nullptr, "report whether every word and EEPROM byte is erased"},
    TCommandSpec{"id", TCliCommand::Id, "", TCommandArgs::None, TCompletion::None, nullptr,
                 "print the device ID as a name and revision; exit 1 when it names another chip "
                 "than --device, or no chip"},
    TCommandSpec{"config", TCliCommand::Config, "[FILE.hex]", TCommandArgs::OptionalFile,
                 TCompletion::HexFile, nullptr,
                 "print the configuration word field by field (oscillator, watchdog, power-up "
                 "timer, brown-out, low-voltage programming, data and code protection, write "
                 "protection, debugger): the chip's, or with FILE.hex the file's, for the part "
                 "named with --device (no port is opened)"},
    TCommandSpec{"check", TCliCommand::Check, "FILE.hex", TCommandArgs::File, TCompletion::HexFile,
                 nullptr,
                 "check a HEX file without a chip (no port is opened): every doubt about it, its "
                 "cells by region, which parts it fits (or whether it fits --device), and its "
                 "configuration word decoded; exit 0 or 2"},
    TCommandSpec{"boards", TCliCommand::Boards, "", TCommandArgs::None, TCompletion::None, nullptr,
                 "list the board presets with their pins, and the user's board files"},
    TCommandSpec{"pins", TCliCommand::Pins, "[LINE=LEVEL ...]", TCommandArgs::Settings,
                 TCompletion::Words, "vpp=on vpp=off vdd=on vdd=off clock=1 clock=0 data=1 data=0",
                 "the pin test, for a multimeter: without arguments walk the lines one at a time "
                 "(Enter for the next); with arguments set them (vpp=on, vdd=on, clock=1, data=0 "
                 "...; lines not named stay low, Vpp off) and hold them until Enter, end of input "
                 "or a signal; every exit says the state the lines are left in (the board's idle "
                 "state, as every command leaves them)"},
    TCommandSpec{"parts", TCliCommand::Parts, "", TCommandArgs::None, TCompletion::None, nullptr,
                 "list the parts with their memory sizes and device IDs"},
};

using TSection = TOptionSection;

const std::array Options{
    TOptionSpec{"--device", nullptr, "auto|PART", TCompletion::Parts, nullptr, TSection::General,
                "the part (default auto: as the device ID says)",
                [](TParseState& s, const std::string& v) { return ApplyPart(s, v, true); }},
    TOptionSpec{"--force", "-F", nullptr, TCompletion::None, nullptr, TSection::General,
                "go on when the device ID names another chip than --device; read: write the "
                "file of a protected chip",
                [](TParseState& s, const std::string&) {
                    s.Options.Force = true;
                    return std::string();
                }},
    TOptionSpec{"--exact", nullptr, nullptr, TCompletion::None, nullptr, TSection::General,
                "program/erase: the window's Erase + Program + Verify and nothing else (no "
                "device-ID check, no IDs or EEPROM); needs a part named with --device",
                [](TParseState& s, const std::string&) {
                    s.Options.Exact = true;
                    return std::string();
                }},
    TOptionSpec{"--only", nullptr, "REGION[,REGION]", TCompletion::Words,
                "program ids eeprom config", TSection::General,
                "program: write only these regions of the file (program, ids, eeprom, config) "
                "without a chip erase, and read the rest of the chip back unchanged: eeprom, "
                "and on the 87X and 87XA program (87XA blocks rewritten whole) and ids and "
                "config where they only clear bits",
                [](TParseState& s, const std::string& v) {
                    const std::optional<TRegionSet> regions = ParseRegions(v);
                    if (!regions)
                        return "--only takes program, ids, eeprom or config, separated by "
                               "commas, not '" +
                               v + "'";
                    s.Options.Only = *regions;
                    return std::string();
                }},
    TOptionSpec{"--keep-eeprom", nullptr, nullptr, TCompletion::None, nullptr, TSection::General,
                "program/erase: keep the chip's data EEPROM where the file has none (87X, 88x and "
                "62xA parts: the others' erase clears it)",
                [](TParseState& s, const std::string&) {
                    s.Options.KeepEeprom = true;
                    return std::string();
                }},
    TOptionSpec{
        "--host", nullptr, "lpt|gpio|ftdi[:ARG]", TCompletion::Hosts, nullptr, TSection::General,
        "what drives the lines: the parallel port (lpt), GPIO lines (gpio:CHIP) or an "
        "FTDI adapter (ftdi:ADAPTER); default: the host of the --board preset, else lpt",
        [](TParseState& s, const std::string& v) { return NonEmpty(s.Options.Host, "--host", v); }},
    TOptionSpec{"--port", nullptr, "1|2", TCompletion::Words, "1 2", TSection::General,
                "LPT1 at 0x378 or LPT2 at 0x278 (default 1)",
                [](TParseState& s, const std::string& v) {
                    if (v != "1" && v != "2")
                        return std::string("--port takes 1 or 2");
                    s.Options.Port = v == "1" ? 1 : 2;
                    return std::string();
                }},
    TOptionSpec{
        "--board", nullptr, "NAME|FILE", TCompletion::Boards, nullptr, TSection::General,
        "the programming board: a preset (see boards; a preset implies its host), a file in "
        "$XDG_CONFIG_HOME/tolvik/boards (~/.config/tolvik/boards), or a path (default "
        "tolvik, the window's board)",
        [](TParseState& s, const std::string& v) {
            return NonEmpty(s.Options.Board, "--board", v);
        }},
    TOptionSpec{"--wiring", nullptr, "LIST", TCompletion::Free, nullptr, TSection::General,
                "the board as one line instead of a file, as in "
                "\"vpp=/5,vdd=/4,clock=3,data=2,data-in=10\"",
                [](TParseState& s, const std::string& v) {
                    return NonEmpty(s.Options.Wiring, "--wiring", v);
                }},
    TOptionSpec{"--backend", nullptr, "KIND", TCompletion::Words, "auto ppdev direct sim none",
                TSection::General, "auto, ppdev, direct, sim or none (default auto)", ApplyBackend},
    TOptionSpec{"--timing", nullptr, "fast|spec", TCompletion::Words, "fast spec",
                TSection::General,
                "the line timing (default fast; --exact keeps spec)\n"
                "fast: the waits the chips document plus a margin; an 87XA part takes eight "
                "words per cycle, and program memory is read back in a second pass; erase reads "
                "the chip back blank\n"
                "spec: the window's waits and line sequences, word by word, each read back as "
                "it is written (no read-back after erase), for slow boards",
                [](TParseState& s, const std::string& v) {
                    if (v != "spec" && v != "fast")
                        return std::string("--timing takes spec or fast");
                    s.Options.Timing = v == "fast" ? TTimingChoice::Fast : TTimingChoice::Spec;
                    s.TimingGiven = true;
                    return std::string();
                }},
    TOptionSpec{"--bit-delay", nullptr, "US", TCompletion::Free, nullptr, TSection::General,
                "with --timing fast: each half of the serial clock, in microseconds, 1 to 1000, "
                "for long or slow cables (default: the board's; 10 where clock or data out is "
                "on a control pin, 1, 14, 16 or 17, as on tolvik, whose rising edges are slow; "
                "else 1: a bit in 1 us, its clock high and the low before a changed bit 500 ns "
                "each, as the chip needs 100 ns of setup and hold and the port's own access "
                "time is not counted on); the programming and erase waits stay as they are",
                ApplyBitDelay},
    TOptionSpec{"--wait-scale", nullptr, "X", TCompletion::Free, nullptr, TSection::General,
                "every programming and erase wait times X, from 1 to 10 (default 1), for a chip "
                "slower than its data sheet: when a cell reads back wrong just after it was "
                "written, try 2",
                ApplyWaitScale},
    TOptionSpec{"--trace", nullptr, "FILE", TCompletion::File, nullptr, TSection::General,
                "write a line trace: every port access and every wait",
                [](TParseState& s, const std::string& v) {
                    return WrittenFile(s.Options.TracePath, "--trace", v);
                }},
    TOptionSpec{"--vcd", nullptr, "FILE", TCompletion::File, nullptr, TSection::General,
                "write the programming lines as a VCD file (neither takes - : standard output "
                "is the command's)",
                [](TParseState& s, const std::string& v) {
                    return WrittenFile(s.Options.VcdPath, "--vcd", v);
                }},
    TOptionSpec{"--quiet", "-q", nullptr, TCompletion::None, nullptr, TSection::General,
                "print only errors and what id and config were asked for; -qq only errors",
                [](TParseState& s, const std::string&) {
                    ++s.QuietCount;
                    return std::string();
                }},
    TOptionSpec{"--verbose", "-v", nullptr, TCompletion::None, nullptr, TSection::General,
                "print start-up details (the file, the board, the waits) and the simulated "
                "chip's report; -vv also every wait of the timing profile (-q and -v do not go "
                "together)",
                [](TParseState& s, const std::string&) {
                    ++s.VerboseCount;
                    return std::string();
                }},
    TOptionSpec{"--help", "-h", nullptr, TCompletion::None, nullptr, TSection::General,
                "show this text",
                [](TParseState& s, const std::string&) {
                    s.Help = true;
                    return std::string();
                }},
    TOptionSpec{"--version", nullptr, nullptr, TCompletion::None, nullptr, TSection::General,
                "show the version",
                [](TParseState& s, const std::string&) {
                    s.Version = true;
                    return std::string();
                }},
    TOptionSpec{"--sim-load", nullptr, "FILE.hex", TCompletion::HexFile, nullptr,
                TSection::SimulatedChip, "start from this content (default: an erased chip)",
                [](TParseState& s, const std::string& v) {
                    return NonEmpty(s.Options.SimLoad, "--sim-load", v);
                }},
    TOptionSpec{"--sim-dump", nullptr, "FILE.hex", TCompletion::File, nullptr,
                TSection::SimulatedChip,
                "write the chip's content at the end (checked writable before the chip is "
                "touched)",
                [](TParseState& s, const std::string& v) {
                    return WrittenFile(s.Options.SimDump, "--sim-dump", v);
                }},
    TOptionSpec{"--sim-fault", nullptr, "FAULT", TCompletion::Words,
                "absent1 absent0 stuck: noise: slow: protected mix", TSection::SimulatedChip,
                "absent1, absent0, stuck:ADDR:MASK, noise:P, slow:K, protected or mix; may be "
                "given more than once",
                [](TParseState& s, const std::string& v) {
                    if (v.empty())
                        return std::string("--sim-fault needs a value");
                    s.Options.SimFaults.push_back(v);
                    return std::string();
                }},
    TOptionSpec{"--sim-chip", nullptr, "PART", TCompletion::Parts, nullptr, TSection::SimulatedChip,
                "the chip behind the port, named as --device names it (default: as --device; "
                "877 when that is auto)",
                [](TParseState& s, const std::string& v) { return ApplyPart(s, v, false); }},
    TOptionSpec{"--virtual-time", nullptr, nullptr, TCompletion::None, nullptr,
                TSection::SimulatedChip, "a virtual clock: no real waiting",
                [](TParseState& s, const std::string&) {
                    s.Options.VirtualTime = true;
                    return std::string();
                }},
};

constexpr std::size_t HelpWidth = 78;
constexpr std::size_t HelpColumn = 23;

// The words of text wrapped from column `first` to HelpWidth, continuation
// lines starting at `indent`.
std::string Wrapped(const std::string& text, std::size_t first, std::size_t indent) {
    std::istringstream words(text);
    std::string word;
    std::string out;
    std::size_t column = first;
    bool lineStart = true;
    while (words >> word) {
        if (!lineStart && column + 1 + word.size() > HelpWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
            lineStart = true;
        }
        if (!lineStart) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineStart = false;
    }
    return out;
}

// "  --device auto|PART  the part ...": the name in the left column, the
// help paragraphs in the right one, each on a line of its own. A later
// paragraph is not indented further: help2man would read that as an entry.
std::string HelpEntry(const std::string& name, const std::string& help) {
    std::string out = "  " + name;
    if (out.size() + 2 > HelpColumn) // two spaces at least: help2man reads them as the gap
        out += "\n" + std::string(HelpColumn, ' ');
    else
        out += std::string(HelpColumn - out.size(), ' ');
    std::istringstream paragraphs(help);
    std::string paragraph;
    bool first = true;
    while (std::getline(paragraphs, paragraph)) {
        if (!first)
            out += "\n" + std::string(HelpColumn, ' ');
        out += Wrapped(paragraph, HelpColumn, HelpColumn);
        first = false;
    }
    return out + "\n";
}

std::string OptionName(const TOptionSpec& option) {
    std::string name = option.Short != nullptr ? std::string(option.Short) + ", " : "";
    name += option.Long;
    if (option.Value != nullptr)
        name += std::string(" ") + option.Value;
    return name;
}

std::string OptionsHelp(TOptionSection section) {
    std::string text;
    for (const TOptionSpec& option : Options)
        if (option.Section == section)
            text += HelpEntry(OptionName(option), option.Help);
    return text;
}

std::string PartsWrapped() {
    std::string names;
    for (const TPart& part : Parts())
        names += std::string(names.empty() ? "" : ", ") + std::string(ShortPartName(part));
    return "  " + Wrapped(names, 2, 2) + "\n";
}

constexpr const char* Intro = R"(Usage: tolvik-cli [OPTIONS] COMMAND [FILE]

Every command on a chip but reset reads the device ID first and stops
before touching the chip when it names another chip than --device, or no
chip (id says which chip it is, and exits 1 the same way).
Every cell written is read back; erase reads the chip back blank (not
under --timing spec, which keeps the window's line sequences). A command
that takes a file reads and checks it before it opens the port.
)";

constexpr const char* Files = R"(Files:
  FILE.hex may be - for standard input (program, verify, check, config),
  OUT.hex - for standard output (read); -- ends the options. IDs sit at byte
  0x4000, the configuration word at 0x400E and data EEPROM byte n at
  0x4200 + 2n, as gpasm and MPASM place them. A file larger than 4 MiB is
  refused (no chip's HEX file comes near it); so is one that gives an
  address two values, or starts a record at an odd address in a word the
  file does not complete. A word above 0x3FFF, or a file without a
  configuration word, is warned of.
)";

constexpr const char* ExitStatus = R"(Exit status:
  0  done
  1  the chip disagrees: verify error, configuration mismatch, not blank
     (after erase too), device ID not the selected device, no chip answers,
     read of a protected chip
  2  bad input: usage, file not found or not writable, not Intel HEX,
     checksum error, file too large, a file without an end record, addresses
     the chip does not have, an address given two values, nothing to verify,
     --keep-eeprom on an 87XA, 87/88 or 84A part or on a protected chip, a
     --only region refused, a Vpp-first part on a board that does not switch
     Vdd, an unknown board or a wiring refused (the line and the reason are printed; the port is not
     touched)
  3  no port access: no parallel port, GPIO chip or FTDI adapter to drive,
     or one this build does not carry
  129, 130, 143  stopped by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: the command
     ends after the word in hand, resets the target and releases the lines;
     a second signal releases the lines at once
)";

} // namespace

std::span<const TCommandSpec> CommandSpecs() {
    return Commands;
}

std::span<const TOptionSpec> OptionSpecs() {
    return Options;
}

std::vector<std::string> CompletionWords(const TOptionSpec& option) {
    std::vector<std::string> words;
    switch (option.Complete) {
    case TCompletion::Words: {
        std::istringstream in(option.Words);
        for (std::string word; in >> word;)
            words.push_back(word);
        break;
    }
    case TCompletion::Parts:
        if (std::string_view(option.Long) == "--device")
            words.emplace_back("auto");
        for (const TPart& part : Parts()) {
            std::string name(ShortPartName(part));
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            words.push_back(name);
        }
        break;
    case TCompletion::Boards:
        for (const THostEntry* host : BuiltInHosts())
            for (const THostBoardListing& board : host->Boards())
                words.push_back(board.Name);
        break;
    case TCompletion::Hosts:
        for (const THostEntry* host : BuiltInHosts())
            words.emplace_back(host->Name());
        break;
    default:
        break;
    }
    return words;
}

std::string HelpText() {
    std::string text = Intro;
    text += "\nCommands:\n";
    for (const TCommandSpec& command : Commands)
        text +=
            HelpEntry(std::string(command.Name) +
                          (*command.Arguments != '\0' ? " " + std::string(command.Arguments) : ""),
                      command.Help);
    text += std::string("\n") + Files;
    text += "\nOptions:\n" + OptionsHelp(TOptionSection::General);
    text += "\nParts (PART above; with or without PIC16F, in any case: 876a, PIC16F876A):\n" +
            PartsWrapped();
    text += "\nSimulated chip (with --backend sim):\n" + OptionsHelp(TOptionSection::SimulatedChip);
    text += std::string("\n") + ExitStatus;
    return text;
}

} // namespace tolvik
