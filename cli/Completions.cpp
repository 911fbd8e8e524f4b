// The shells' completion scripts, written from the option table so that
// they offer what the parser takes and the help lists.
#include "cli/OptionTable.h"

#include <string_view>

namespace tolvik {
namespace {

std::string Joined(const std::vector<std::string>& words, std::string_view between = " ") {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : std::string(between)) + word;
    return text;
}

std::vector<std::string> CommandWords(const TCommandSpec& command) {
    std::vector<std::string> words;
    std::string_view rest = command.Words != nullptr ? command.Words : "";
    while (!rest.empty()) {
        const std::size_t space = rest.find(' ');
        words.emplace_back(rest.substr(0, space));
        rest = space == std::string_view::npos ? "" : rest.substr(space + 1);
    }
    return words;
}

// The help's first clause, short enough for a menu: up to the first "; "
// or a " (" that leaves some words.
std::string Summary(const char* help) {
    constexpr std::size_t FewestLetters = 10;
    std::string text(help);
    text = text.substr(0, text.find('\n'));
    text = text.substr(0, text.find("; "));
    if (const std::size_t at = text.find(" ("); at != std::string::npos && at > FewestLetters)
        text.resize(at);
    if (const std::size_t open = text.find('(');
        open != std::string::npos && text.find(')', open) == std::string::npos)
        text.resize(open);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// A word inside single quotes of a POSIX shell.
std::string SingleQuoted(const std::string& text) {
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// zsh's _arguments reads "[", "]" and ":" in a description.
std::string ZshEscaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> CommandNamesTaking(std::initializer_list<TCompletion> kinds) {
    std::vector<std::string> names;
    for (const TCommandSpec& command : CommandSpecs())
        for (const TCompletion kind : kinds)
            if (command.Complete == kind && command.Takes != TCommandArgs::None)
                names.emplace_back(command.Name);
    return names;
}

} // namespace

std::string BashCompletion() {
    std::vector<std::string> commands;
    for (const TCommandSpec& command : CommandSpecs())
        commands.emplace_back(command.Name);
    std::vector<std::string> options;
    std::vector<std::string> valued;
    for (const TOptionSpec& option : OptionSpecs()) {
        if (option.Short != nullptr)
            options.emplace_back(option.Short);
        options.emplace_back(option.Long);
        if (option.Value != nullptr)
            valued.emplace_back(option.Long);
    }

    std::string out = R"(# bash completion for tolvik-cli, made from its option table at build time

_tolvik_cli_add() {
    # Adds the lines that the command "$@" prints to the offers.
    mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <("$@")
}

_tolvik_cli_files() {
    # $1: the word so far; $2: "hex" to offer only HEX files (and folders).
    compopt -o filenames 2>/dev/null
    if [[ ${2-} == hex ]]; then
        _tolvik_cli_add compgen -d -- "$1"
        _tolvik_cli_add compgen -f -X '!*.[hH][eE][xX]' -- "$1"
    else
        _tolvik_cli_add compgen -f -- "$1"
    fi
}

_tolvik_cli_user_boards() {
    # The user's board files, by name.
    local dir=${XDG_CONFIG_HOME:-$HOME/.config}/tolvik/boards file
    [[ -d $dir ]] || return 0
    for file in "$dir"/*; do
        [[ -f $file ]] && printf '%s\n' "${file##*/}"
    done
}

_tolvik_cli_value() {
    # Completes the value of option $1 from the word so far, $2.
    case $1 in
)";
    for (const TOptionSpec& option : OptionSpecs()) {
        if (option.Value == nullptr)
            continue;
        out += "    " + std::string(option.Long) + ")";
        const std::string words = Joined(CompletionWords(option));
        switch (option.Complete) {
        case TCompletion::Words:
        case TCompletion::Parts:
        case TCompletion::Hosts:
            out += " _tolvik_cli_add compgen -W " + SingleQuoted(words) + " -- \"$2\"";
            // A value that goes on after its colon ("slow:") takes no space.
            if (words.find(": ") != std::string::npos || words.back() == ':')
                out += "\n        [[ ${COMPREPLY[*]} == *: ]] && compopt -o nospace 2>/dev/null";
            break;
        case TCompletion::Boards:
            out += "\n        _tolvik_cli_add compgen -W " + SingleQuoted(words) + " -- \"$2\"";
            out += "\n        _tolvik_cli_add compgen -W \"$(_tolvik_cli_user_boards)\" -- \"$2\"";
            out += "\n        _tolvik_cli_files \"$2\"";
            break;
        case TCompletion::HexFile:
            out += " _tolvik_cli_files \"$2\" hex";
            break;
        case TCompletion::File:
            out += " _tolvik_cli_files \"$2\"";
            break;
        case TCompletion::None:
        case TCompletion::Free:
            out += " :"; // nothing to offer
            break;
        }
        out += " ;;\n";
    }
    out += R"(    *) return 1 ;;
    esac
    return 0
}

_tolvik_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=""
    local commands=)" +
           SingleQuoted(Joined(commands)) +
           R"(
    local options=)" +
           SingleQuoted(Joined(options)) + R"(
    COMPREPLY=()
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    # bash splits "--device=877a" into "--device", "=" and "877a".
    if [[ $cur == = ]]; then
        _tolvik_cli_value "$prev" "" && return 0
    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        _tolvik_cli_value "${COMP_WORDS[COMP_CWORD - 2]}" "$cur" && return 0
    elif _tolvik_cli_value "$prev" "$cur"; then
        return 0
    fi

    # The command, and how many words have followed it, skipping options
    # and their values.
    local i word command="" after=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
        )" +
           Joined(valued, " | ") +
           R"()
            if [[ ${COMP_WORDS[i + 1]-} == = ]]; then i=$((i + 2)); else i=$((i + 1)); fi
            ;;
        -*) ;;
        *) if [[ -z $command ]]; then command=$word; else after=$((after + 1)); fi ;;
        esac
    done

    if [[ $cur == -* ]]; then
        _tolvik_cli_add compgen -W "$options" -- "$cur"
    elif [[ -z $command ]]; then
        _tolvik_cli_add compgen -W "$commands" -- "$cur"
)";
    for (const TCommandSpec& command : CommandSpecs())
        if (command.Takes == TCommandArgs::Settings)
            out += "    elif [[ $command == " + std::string(command.Name) +
                   " ]]; then\n        _tolvik_cli_add compgen -W " +
                   SingleQuoted(Joined(CommandWords(command))) + " -- \"$cur\"\n";
    out += "    elif ((after == 0)); then\n        case $command in\n";
    if (const auto hex = CommandNamesTaking({TCompletion::HexFile}); !hex.empty())
        out += "        " + Joined(hex, " | ") + ") _tolvik_cli_files \"$cur\" hex ;;\n";
    if (const auto any = CommandNamesTaking({TCompletion::File}); !any.empty())
        out += "        " + Joined(any, " | ") + ") _tolvik_cli_files \"$cur\" ;;\n";
    out += R"(        esac
    fi
    return 0
}

complete -F _tolvik_cli tolvik-cli
)";
    return out;
}

std::string ZshCompletion() {
    std::string out = R"(#compdef tolvik-cli
# zsh completion for tolvik-cli, made from its option table at build time

_tolvik-cli_boards() {
    local dir=${XDG_CONFIG_HOME:-$HOME/.config}/tolvik/boards
    local -a presets users
    presets=()";
    for (const TOptionSpec& option : OptionSpecs())
        if (option.Complete == TCompletion::Boards)
            out += Joined(CompletionWords(option));
    out += R"()
    users=($dir/*(N.:t))
    _alternative 'presets:board preset:compadd -a presets' 'users:board file:compadd -a users' \
        'files:board file:_files'
}

_tolvik-cli() {
    local -a commands
    commands=(
)";
    for (const TCommandSpec& command : CommandSpecs())
        out += "        " +
               SingleQuoted(std::string(command.Name) + ":" + ZshEscaped(Summary(command.Help))) +
               "\n";
    out += "    )\n    local context state state_descr line\n    typeset -A opt_args\n"
           "    _arguments -s -S \\\n";
    for (const TOptionSpec& option : OptionSpecs()) {
        const std::string summary = "[" + ZshEscaped(Summary(option.Help)) + "]";
        // -q and -v stack (-vv, -qq); the others count once.
        const bool stacks = std::string_view(option.Long) == "--quiet" ||
                            std::string_view(option.Long) == "--verbose";
        std::string names;
        if (option.Short != nullptr)
            names =
                std::string(stacks ? "'*'"
                                   : "'(" + std::string(option.Short) + " " + option.Long + ")'") +
                "{" + option.Short + "," + option.Long + "}";
        else
            names = option.Long;
        std::string spec = option.Value != nullptr ? "=" + summary : summary;
        if (option.Value != nullptr) {
            spec += ":" + ZshEscaped(option.Value) + ":";
            switch (option.Complete) {
            case TCompletion::Words:
            case TCompletion::Parts:
            case TCompletion::Hosts:
                spec += "(" + Joined(CompletionWords(option)) + ")";
                break;
            case TCompletion::Boards:
                spec += "_tolvik-cli_boards";
                break;
            case TCompletion::HexFile:
                spec += "_files -g \"*.(#i)hex(-.)\"";
                break;
            case TCompletion::File:
                spec += "_files";
                break;
            case TCompletion::None:
            case TCompletion::Free:
                spec += " ";
                break;
            }
        }
        const std::string sim = std::string_view(option.Long).starts_with("--sim-fault") ? "*" : "";
        if (option.Short != nullptr)
            out += "        " + names + SingleQuoted(spec) + " \\\n";
        else
            out += "        " + SingleQuoted(sim + names + spec) + " \\\n";
    }
    out += R"(        '1:command:->command' \
        '*::argument:->argument' && return
    case $state in
    command) _describe -t commands 'tolvik-cli command' commands ;;
    argument)
        case $words[1] in
)";
    for (const TCommandSpec& command : CommandSpecs())
        if (command.Takes == TCommandArgs::Settings)
            out += "        " + std::string(command.Name) + ") compadd -- " +
                   Joined(CommandWords(command)) + " ;;\n";
    if (const auto hex = CommandNamesTaking({TCompletion::HexFile}); !hex.empty())
        out += "        " + Joined(hex, "|") +
               ") (( CURRENT == 2 )) && _files -g \"*.(#i)hex(-.)\" ;;\n";
    if (const auto any = CommandNamesTaking({TCompletion::File}); !any.empty())
        out += "        " + Joined(any, "|") + ") (( CURRENT == 2 )) && _files ;;\n";
    out += R"(        esac
        ;;
    esac
}

_tolvik-cli "$@"
)";
    return out;
}

std::string FishCompletion() {
    std::vector<std::string> commands;
    for (const TCommandSpec& command : CommandSpecs())
        commands.emplace_back(command.Name);
    const std::string all = Joined(commands);
    std::string out = R"(# fish completion for tolvik-cli, made from its option table at build time
function __tolvik_cli_user_boards
    set -l dir ~/.config/tolvik/boards
    set -q XDG_CONFIG_HOME; and set dir $XDG_CONFIG_HOME/tolvik/boards
    set -l files $dir/*
    for file in $files
        test -f $file; and string replace -r '.*/' '' -- $file
    end
end
complete -c tolvik-cli -f
)";
    for (const TCommandSpec& command : CommandSpecs())
        out += "complete -c tolvik-cli -n " +
               SingleQuoted("not __fish_seen_subcommand_from " + all) + " -a " + command.Name +
               " -d " + SingleQuoted(Summary(command.Help)) + "\n";
    for (const TOptionSpec& option : OptionSpecs()) {
        out += "complete -c tolvik-cli";
        if (option.Short != nullptr)
            out += std::string(" -s ") + (option.Short + 1);
        out += std::string(" -l ") + (option.Long + 2);
        if (option.Value != nullptr) {
            const std::string words = Joined(CompletionWords(option));
            switch (option.Complete) {
            case TCompletion::Words:
            case TCompletion::Parts:
            case TCompletion::Hosts:
                out += " -x -a " + SingleQuoted(words);
                break;
            case TCompletion::Boards:
                out += " -r -F -a " + SingleQuoted(words + " (__tolvik_cli_user_boards)");
                break;
            case TCompletion::HexFile:
                out += " -r -k -a " + SingleQuoted("(__fish_complete_suffix .hex)");
                break;
            case TCompletion::File:
                out += " -r -F";
                break;
            case TCompletion::None:
            case TCompletion::Free:
                out += " -x";
                break;
            }
        }
        out += " -d " + SingleQuoted(Summary(option.Help)) + "\n";
    }
    for (const TCommandSpec& command : CommandSpecs()) {
        if (command.Takes == TCommandArgs::None)
            continue;
        const std::string when =
            SingleQuoted("__fish_seen_subcommand_from " + std::string(command.Name));
        switch (command.Complete) {
        case TCompletion::HexFile:
            out += "complete -c tolvik-cli -n " + when + " -k -a " +
                   SingleQuoted("(__fish_complete_suffix .hex)") + "\n";
            break;
        case TCompletion::File:
            out += "complete -c tolvik-cli -n " + when + " -F\n";
            break;
        case TCompletion::Words:
            out += "complete -c tolvik-cli -n " + when + " -a " +
                   SingleQuoted(Joined(CommandWords(command))) + "\n";
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace tolvik
