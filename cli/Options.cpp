#include "cli/Options.h"

#include "cli/OptionTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <map>
#include <vector>

namespace tolvik {
namespace {

const TCommandSpec* FindCommand(const std::string& name) {
    for (const TCommandSpec& command : CommandSpecs())
        if (name == command.Name)
            return &command;
    return nullptr;
}

const TOptionSpec* FindOption(const std::string& name) {
    for (const TOptionSpec& option : OptionSpecs())
        if (name == option.Long || (option.Short != nullptr && name == option.Short))
            return &option;
    return nullptr;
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

// "; did you mean 'verify'?" for a word a slip away from one of the names.
std::string DidYouMean(const std::string& typed, const std::vector<std::string>& names) {
    constexpr std::size_t MostEdits = 2;
    std::string best;
    std::size_t bestEdits = MostEdits + 1;
    for (const std::string& name : names) {
        const std::size_t edits = EditDistance(typed, name);
        if (edits < bestEdits || (typed.size() >= 3 && name.starts_with(typed))) {
            best = name;
            bestEdits = std::min(edits, bestEdits);
        }
    }
    return best.empty() ? "" : "; did you mean '" + best + "'?";
}

std::vector<std::string> CommandNames() {
    std::vector<std::string> names;
    for (const TCommandSpec& command : CommandSpecs())
        names.emplace_back(command.Name);
    return names;
}

std::vector<std::string> LongOptionNames() {
    std::vector<std::string> names;
    for (const TOptionSpec& option : OptionSpecs())
        names.emplace_back(option.Long);
    return names;
}

// "-vv", "-qF": flags of one letter given together, each as its own word.
std::vector<std::string> SplitShortFlags(const std::string& arg) {
    std::vector<std::string> flags;
    for (std::size_t k = 1; k < arg.size(); ++k) {
        const std::string flag = std::string("-") + arg[k];
        const TOptionSpec* option = FindOption(flag);
        if (option == nullptr || option->Value != nullptr)
            return {};
        flags.push_back(flag);
    }
    return flags;
}

TVerbosity VerbosityOf(const TParseState& state) {
    if (state.QuietCount > 0)
        return state.QuietCount > 1 ? TVerbosity::Silent : TVerbosity::Quiet;
    if (state.VerboseCount > 0)
        return state.VerboseCount > 1 ? TVerbosity::Debug : TVerbosity::Verbose;
    return TVerbosity::Normal;
}

// The rules between options, once the whole line is read: an error text,
// or empty.
std::string CombinationProblem(const TParseState& state) {
    const TCliOptions& options = state.Options;
    if (state.QuietCount > 0 && state.VerboseCount > 0)
        return "-q and -v do not go together (-q prints less, -v more)";
    const bool simOptions = !options.SimLoad.empty() || !options.SimDump.empty() ||
                            !options.SimFaults.empty() || options.SimChip || options.VirtualTime;
    // Virtual time never waits: on a real chip that would break every timing limit.
    if (simOptions && options.Backend != TBackendKind::Sim)
        return "--sim-* options and --virtual-time need --backend sim";
    if (!options.Board.empty() && !options.Wiring.empty())
        return "--board and --wiring do not go together";
    if (options.BitDelayUs && options.Exact)
        return "--bit-delay does not go with --exact (the window's run keeps its timing)";
    if (options.BitDelayUs && options.Timing != TTimingChoice::Fast)
        return "--bit-delay needs --timing fast";
    if (options.WaitScale != 1.0 && options.Exact)
        return "--wait-scale does not go with --exact (the window's run keeps its timing)";
    const bool writes =
        options.Command == TCliCommand::Program || options.Command == TCliCommand::Erase;
    if ((options.Exact || options.KeepEeprom) && !writes)
        return "--exact and --keep-eeprom go with program and erase";
    if (options.Only.Any() && options.Command != TCliCommand::Program)
        return "--only goes with program";
    if (options.Only.Any() && options.Exact)
        return "--only does not go with --exact (the window's run writes the whole chip)";
    if (options.Only.Any() && options.KeepEeprom)
        return "--only does not go with --keep-eeprom (--only erases nothing)";
    if (options.Exact && options.KeepEeprom)
        return "--keep-eeprom does not go with --exact (the window's run erases as it always has)";
    // The window's run reads no device ID, so it cannot take the variant from one.
    if (options.Exact && options.DeviceAuto)
        return "--exact needs a part named with --device (see tolvik-cli parts)";
    if (options.Exact && options.File == "-")
        return "--exact reads a named file, not standard input";
    // --exact is the window's run, and the window's run keeps the window's timing.
    if (options.Exact && state.TimingGiven && options.Timing == TTimingChoice::Fast)
        return "--exact does not go with --timing fast (the window's run keeps its timing)";
    // A file's configuration word means nothing without the part it is for.
    if (options.Command == TCliCommand::Config && !options.File.empty() && options.DeviceAuto)
        return "config FILE needs a part named with --device (the fields differ by part)";
    return {};
}

// The words after the command: its file, or the pins' settings.
std::string TakeArguments(const TCommandSpec& command, const std::vector<std::string>& positional,
                          TCliOptions& options) {
    if (command.Takes == TCommandArgs::Settings) {
        for (std::size_t k = 1; k < positional.size(); ++k) {
            const std::optional<TLineLevel> level = ParsePinSetting(positional[k]);
            if (!level)
                return "pins takes LINE=LEVEL: vpp, vdd, clock or data, and on, off, 1, 0, high "
                       "or low, not " +
                       positional[k];
            for (const TLineLevel& earlier : options.PinLevels)
                if (earlier.Line == level->Line)
                    return "pins: " + positional[k].substr(0, positional[k].find('=')) +
                           " named twice";
            options.PinLevels.push_back(*level);
        }
        return {};
    }
    const std::size_t most = command.Takes == TCommandArgs::None ? 1 : 2;
    if (command.Takes == TCommandArgs::File && positional.size() < 2)
        return positional[0] + " needs a file name";
    if (positional.size() > most)
        return "unexpected argument " + positional[most];
    if (positional.size() == 2)
        options.File = positional[1];
    return {};
}

} // namespace

std::string UsageText() {
    return HelpText();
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
    TParseState state;
    std::vector<std::string> positional;
    std::vector<std::string> words(argv + 1, argv + argc);
    auto error = [&parsed](std::string text) {
        parsed.Error = std::move(text);
        parsed.Options.reset();
        return parsed;
    };
    bool optionsEnded = false; // after "--" every word is a command or a file
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::string arg = words[i];
        // A lone '-' is standard input or output.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg[1] != '-' && arg.size() > 2) {
            const std::vector<std::string> flags = SplitShortFlags(arg);
            if (flags.empty())
                return error("unknown option " + arg);
            words.erase(words.begin() + static_cast<std::ptrdiff_t>(i));
            words.insert(words.begin() + static_cast<std::ptrdiff_t>(i), flags.begin(),
                         flags.end());
            arg = words[i];
        }
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
        }
        const TOptionSpec* option = FindOption(arg);
        if (option == nullptr)
            return error("unknown option " + arg +
                         (arg.starts_with("--") ? DidYouMean(arg, LongOptionNames()) : ""));
        if (option->Value == nullptr && value)
            return error(arg + " takes no value");
        if (option->Value != nullptr && !value) {
            if (i + 1 == words.size())
                return error(arg + " needs a value");
            value = words[++i];
        }
        if (const std::string problem = option->Apply(state, value.value_or("")); !problem.empty())
            return error(problem);
    }
    parsed.Help = state.Help;
    parsed.Version = state.Version;
    if (parsed.Help || parsed.Version)
        return parsed;
    if (positional.empty())
        return error("no command given");
    const TCommandSpec* command = FindCommand(positional[0]);
    if (command == nullptr)
        return error("unknown command " + positional[0] +
                     DidYouMean(positional[0], CommandNames()));
    TCliOptions& options = state.Options;
    options.Command = command->Command;
    if (const std::string problem = TakeArguments(*command, positional, options); !problem.empty())
        return error(problem);
    options.Verbosity = VerbosityOf(state);
    if (const std::string problem = CombinationProblem(state); !problem.empty())
        return error(problem);
    if (options.Exact)
        options.Timing = TTimingChoice::Spec;
    parsed.Options = options;
    return parsed;
}

// The shortest bit delay is the profile's own, with its data set on the
// clock's rising edge.
static_assert(DataPinsBitDelayUs == FastBitDelayUs);

TTimingProfile TimingProfileOf(const TCliOptions& options, const TBitDelay& bitDelay) {
    const TTimingProfile base = options.Timing == TTimingChoice::Spec
                                    ? SpecTimingProfile
                                    : FastTimingProfile(bitDelay.Us);
    return options.WaitScale == 1.0 ? base : WithScaledCycles(base, options.WaitScale);
}

std::string TimingText(const TCliOptions& options, const TBitDelay& bitDelay) {
    char scale[32];
    std::snprintf(scale, sizeof scale, "%g", options.WaitScale);
    std::string text = options.Timing == TTimingChoice::Spec ? "spec (the window's waits)" : "fast";
    if (options.Timing == TTimingChoice::Fast) {
        text += ", bit delay " + std::to_string(bitDelay.Us) + " us";
        if (!bitDelay.Reason.empty())
            text += " (" + bitDelay.Reason + ")";
    }
    return text + ", programming and erase waits x" + scale;
}

std::string TimingWaitsText(const TCliOptions& options, const TBitDelay& bitDelay) {
    struct TNamedWait {
        const char* Name;
        std::uint32_t TTimingProfile::*Field;
        bool Nanoseconds; // a serial wait, kept in ns
    };
    static constexpr TNamedWait Waits[] = {
        {"half bit", &TTimingProfile::HalfBitNs, true},
        {"data setup", &TTimingProfile::DataSetupNs, true},
        {"clock high", &TTimingProfile::ClockHighNs, true},
        {"read sample", &TTimingProfile::ReadSampleNs, true},
        {"read after sample", &TTimingProfile::ReadAfterSampleNs, true},
        {"read bit lead", &TTimingProfile::ReadBitLeadNs, true},
        {"after frame", &TTimingProfile::AfterFrameNs, true},
        {"command to data", &TTimingProfile::CommandToDataNs, true},
        {"after read", &TTimingProfile::AfterReadNs, true},
        {"power settle", &TTimingProfile::PowerSettleUs, false},
        {"Vpp to clock", &TTimingProfile::VppToClockUs, false},
        {"data low before entry", &TTimingProfile::DataLowBeforeEntryUs, false},
        {"before Chip Erase", &TTimingProfile::BeforeChipEraseUs, false},
        {"bulk erase settle", &TTimingProfile::BulkEraseSettleUs, false},
        {"erase power off", &TTimingProfile::EraseOffUs, false},
        {"erase re-entry", &TTimingProfile::EraseReentryUs, false},
        {"after End Programming", &TTimingProfile::EndProgrammingRecoveryUs, false},
    };
    const TTimingProfile profile = TimingProfileOf(options, bitDelay);
    // Whole microseconds as such, a serial wait finer than that in ns.
    const auto duration = [](std::uint32_t value, bool nanoseconds) {
        if (!nanoseconds)
            return std::to_string(value) + " us";
        return value % 1000 == 0 ? std::to_string(value / 1000) + " us"
                                 : std::to_string(value) + " ns";
    };
    std::string text;
    for (const TNamedWait& wait : Waits)
        text += std::string(text.empty() ? "" : "\n") + "  wait " + wait.Name + ": " +
                duration(profile.*wait.Field, wait.Nanoseconds);
    // Each family's cycles, as the profile takes and scales them.
    std::vector<const TPartFamily*> families;
    for (const TPart& part : Parts()) {
        if (std::find(families.begin(), families.end(), part.Family) != families.end())
            continue;
        families.push_back(part.Family);
        const TCycleWaits& waits = part.Family->Waits(profile.Cycles);
        const auto us = [&profile](std::uint32_t wait) {
            return std::to_string(ScaledWaitUs(wait, profile.CycleScale)) + " us";
        };
        text += std::string("\n  wait ") + part.Family->Name + " cycles: program word " +
                us(waits.ProgramWord) + ", configuration word " + us(waits.ConfigWord) +
                ", data EEPROM byte " + us(waits.EepromByte) + ", erase " + us(waits.EraseCycle);
    }
    return text;
}

} // namespace tolvik
