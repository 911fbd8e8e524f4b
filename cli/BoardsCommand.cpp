#include "cli/Commands.h"
#include "host/BoardFiles.h"
#include "host/Boards.h"
#include "host/registry/Hosts.h"

#include <cstdio>

namespace tolvik {
namespace {

constexpr int NameWidth = 16;

void PrintBoard(const std::string& name, const std::string& pins, const std::string& note) {
    std::printf("  %-*s %s\n", NameWidth, name.c_str(), pins.c_str());
    if (!note.empty())
        std::printf("      %s\n", note.c_str());
}

} // namespace

// The parallel port's presets, then every other host's (a preset implies
// its host), then the user's own files (each parsed, so a broken one shows
// its reason here rather than at the next run), then the board the options
// choose when they name one.
int BoardsCommand(const TCliOptions& options) {
    std::printf("Board presets (--board NAME; '/': the board inverts the line):\n");
    for (const TBoard& board : BoardPresets())
        PrintBoard(board.Name, WiringText(board.Wiring), board.Note);
    for (const THostEntry* host : BuiltInHosts()) {
        if (host->IsParallelPort())
            continue;
        const std::string name(host->Name());
        std::printf("\nHost %s: %s (--host %s%s%s):\n", name.c_str(),
                    std::string(host->Summary()).c_str(), name.c_str(),
                    host->ArgumentHelp().empty() ? "" : ":",
                    host->ArgumentHelp().empty() ? "" : std::string(host->ArgumentHelp()).c_str());
        const std::vector<THostBoardListing> boards = host->Boards();
        if (!host->Unavailable().empty())
            std::printf("  none in this build: %s\n", std::string(host->Unavailable()).c_str());
        else if (boards.empty())
            std::printf("  none\n");
        for (const THostBoardListing& board : boards)
            PrintBoard(board.Name, board.Pins, board.Note);
    }

    const std::string folder = UserBoardFolder();
    std::printf("\nYour board files (%s):\n",
                folder.empty() ? "no folder: HOME is not set" : folder.c_str());
    const std::vector<std::string> names = UserBoardNames();
    if (names.empty())
        std::printf("  none\n");
    for (const std::string& name : names) {
        // --board NAME takes the preset first: a file of that name is only
        // reached by its path.
        if (FindBoardPreset(name) != nullptr) {
            PrintBoard(name,
                       "hidden by the preset of that name: --board " + folder + "/" + name +
                           " reaches it (or rename the file)",
                       {});
            continue;
        }
        const TBoardLookup lookup = LookUpBoard(folder + "/" + name);
        if (lookup.Board)
            PrintBoard(name, WiringText(lookup.Board->Wiring), {});
        else
            PrintBoard(name, "refused: " + lookup.Error, {});
    }

    if (!options.Wiring.empty() || !options.Board.empty()) {
        TWiringRead read;
        std::string name = options.Board;
        if (!options.Wiring.empty()) {
            read = ParseWiringOption(options.Wiring);
            name = "--wiring";
        } else {
            const TBoardLookup lookup = LookUpBoard(options.Board);
            read = {lookup.Board ? std::optional(lookup.Board->Wiring) : std::nullopt,
                    lookup.Error};
        }
        if (!read.Wiring) {
            std::fflush(stdout);
            std::fprintf(stderr, "tolvik-cli: %s\n", read.Error.c_str());
            return ExitStatus::BadInput;
        }
        std::printf("\nIn use:\n");
        PrintBoard(name, WiringText(*read.Wiring), {});
    }
    return ExitStatus::Done;
}

} // namespace tolvik
