#pragma once

#include "cli/Options.h"

#include <span>
#include <string>
#include <vector>

namespace tolvik {

// What a shell offers for a command's argument or an option's value.
enum class TCompletion {
    None,    // a flag: no value
    Free,    // a number, a list: nothing to offer
    Words,   // the words listed with the option
    Parts,   // the parts table's names, as users type them
    Boards,  // every host's board presets, the user's board files, and paths
    Hosts,   // the hosts of this build
    File,    // any file
    HexFile, // HEX files and folders
};

// One command: its name, what follows it and its help.
struct TCommandSpec {
    const char* Name;
    TCliCommand Command;
    const char* Arguments; // as the help shows them: "FILE.hex", "[LINE=LEVEL ...]"; "" for none
    TCommandArgs Takes;
    TCompletion Complete; // the argument
    const char* Words;    // the argument's words for TCompletion::Words
    const char* Help;     // paragraphs split by '\n'; wrapped to the help's width
};

enum class TOptionSection { General, SimulatedChip };

// The command line as far as it is read.
struct TParseState {
    TCliOptions Options;
    bool Help = false;
    bool Version = false;
    bool TimingGiven = false;
    int QuietCount = 0;   // -q given, -qq twice
    int VerboseCount = 0; // -v given, -vv twice
};

// One option: its names, its value, how it is completed, its help, and what
// it does to the options being parsed (an error text, or empty).
struct TOptionSpec {
    const char* Long;  // "--device"
    const char* Short; // "-F", or nullptr
    const char* Value; // as the help shows it: "auto|PART"; nullptr for a flag
    TCompletion Complete;
    const char* Words; // the values for TCompletion::Words, separated by spaces
    TOptionSection Section;
    const char* Help;
    std::string (*Apply)(TParseState& state, const std::string& value);
};

std::span<const TCommandSpec> CommandSpecs();
std::span<const TOptionSpec> OptionSpecs();

// The values a shell offers for an option, in order: its words, or the
// parts (after "auto" for --device), or the board presets.
std::vector<std::string> CompletionWords(const TOptionSpec& option);

// The whole help text, from the tables and the prose between them.
std::string HelpText();

// The completion scripts, made from the same tables.
std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

} // namespace tolvik
