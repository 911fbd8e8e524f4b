#pragma once

#include "host/Wiring.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvik {

// A wiring read from text, or why it was refused. Error names the place
// ("boards/mine:3: ", "--wiring 'vcc=4': ") and the reason, ready to print.
struct TWiringRead {
    std::optional<TWiring> Wiring;
    std::string Error;
};

// A board file: one signal a line, "SIGNAL PIN" or "SIGNAL = PIN", '#'
// starting a comment. Signals: vpp, vdd, clock, data, data-in, and hold for
// an extra pin held at a fixed level while programming. PIN is a connector
// pin number, '/' before it when the board inverts the line (for hold: the
// pin is held low); an output line may name a second pin tied to the first
// ("data 14+17"). vpp, clock, data and data-in are needed; vdd is left out
// when the board does not switch the target's power. "bit-delay US" (1 to
// 1000) names the board's own bit delay for fast runs (TWiring::BitDelayUs).
// source names the file in messages.
TWiringRead ParseWiringFile(std::string_view text, const std::string& source);

// The same entries in one line, separated by commas:
// "vpp=/5,vdd=/4,clock=3,data=2,data-in=10".
TWiringRead ParseWiringOption(std::string_view text);

// The folder of the user's own board files: $XDG_CONFIG_HOME/tolvik/boards,
// or ~/.config/tolvik/boards; empty when neither is set.
std::string UserBoardFolder();
// The names of the files in that folder, sorted.
std::vector<std::string> UserBoardNames();

// A board chosen by the user, as the front ends show it.
struct TBoardChoice {
    std::string Name; // the preset's or the file's name, or the path given
    std::string Note; // the preset's note, or where the file was found
    TWiring Wiring;
};

struct TBoardLookup {
    std::optional<TBoardChoice> Board;
    std::string Error;
};

// A board file by the name of a file in the user's folder, or by a path
// (anything with a '/' in it, or an existing file): where it was found and
// its text, or why not (kind names what was asked for: "unknown KIND 'x'").
struct TBoardFileText {
    std::string Path;
    std::string Text;
    std::string Error;
};
TBoardFileText ReadBoardFile(const std::string& nameOrPath, std::string_view kind);

// A board by preset name, by the name of a file in the user's folder, or by
// a path (anything with a '/' in it, or an existing file). A file that does
// not parse is refused with the line and the reason.
TBoardLookup LookUpBoard(const std::string& nameOrPath);

} // namespace tolvik
