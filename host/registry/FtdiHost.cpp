#include "host/ftdi/FtdiHost.h"
#include "host/BoardFiles.h"
#include "host/ftdi/FtdiBoards.h"
#include "host/registry/Hosts.h"

#include <fstream>
#include <sstream>

namespace tolvik {
namespace {

// A board for the FTDI host: one of its presets, or a file holding its
// wiring (the --wiring text, one entry a line or several separated by
// commas, '#' starting a comment).
struct TFtdiBoardChoice {
    std::string Name;
    std::optional<TFtdiWiring> Wiring;
    std::string Error;
};

// A file of the FTDI host's wiring; the error names the file.
TFtdiWiringRead ReadFtdiBoardFile(const std::string& path) {
    std::ifstream file(path);
    if (!file)
        return {std::nullopt, "--board " + path +
                                  ": no FTDI preset of that name (tolvik-cli boards lists "
                                  "them) and no file there"};
    std::string text;
    std::string line;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        text += (text.empty() ? "" : ",") + line;
    }
    TFtdiWiringRead read = ParseFtdiWiring(text);
    if (!read.Wiring)
        read.Error = path + ": " + read.Error;
    return read;
}

TFtdiBoardChoice ChooseFtdiBoard(const THostRequest& request) {
    if (!request.Wiring.empty()) {
        const TFtdiWiringRead read = ParseFtdiWiring(request.Wiring);
        return {"--wiring", read.Wiring, read.Error};
    }
    const std::string board =
        request.Board.empty() ? std::string(FtdiBoardPresets().front().Name) : request.Board;
    if (const TFtdiBoard* preset = FindFtdiBoardPreset(board))
        return {preset->Name, preset->Wiring, {}};
    TFtdiWiringRead read = ReadFtdiBoardFile(board);
    return {board, read.Wiring, read.Error};
}

class TOpenFtdiHost final : public TOpenHost {
public:
    TOpenFtdiHost(std::unique_ptr<TFtdiHost> host, std::string board)
        : Host(std::move(host)), Board(std::move(board)) {}
    TProgrammingLines& Lines() override { return Host->Lines(); }
    std::string BoardName() const override { return Board; }
    std::string PinText(TLine line, bool lineHigh) const override {
        const TFtdiWire& wire = Host->Wiring().Of(line);
        if (!wire.Present())
            return {};
        const auto level = [&](std::uint8_t bit, bool inverted) {
            return FtdiBitName(bit) + ((lineHigh != inverted) ? " high" : " low");
        };
        std::string text = level(wire.Bit, wire.Inverted);
        if (wire.Bit2 != NoFtdiBit)
            text += " and " + level(wire.Bit2, wire.Inverted2);
        return text + " on " + Host->Description();
    }
    // A signal handler cannot reach the adapter over USB: the lines are
    // released on the way out instead, and the adapter holds the last byte
    // it was sent until then.
    TClock* LineClock() override { return &Host->Clock(); }
    std::string Finish() override {
        Host->Lines().Flush();
        return Host->Lines().Failed() ? Host->Lines().Error() : std::string();
    }

private:
    std::unique_ptr<TFtdiHost> Host;
    std::string Board;
};

class TFtdiHostEntry final : public THostEntry {
public:
    std::string_view Name() const override { return "ftdi"; }
    std::string_view Summary() const override {
        return "an FTDI USB adapter (FT232R, FT232H, FT2232) in synchronous bit-bang through "
               "libftdi1";
    }
    std::string_view ArgumentHelp() const override {
        return "VID:PID[:INDEX], serial=SERIAL or desc=DESCRIPTION: the adapter (default the first "
               "FT232R, FT232H or FT2232 found)";
    }
    std::string_view ArgumentName() const override { return "ADAPTER"; }
    std::vector<THostBoardListing> Boards() const override {
        std::vector<THostBoardListing> boards;
        for (const TFtdiBoard& board : FtdiBoardPresets())
            boards.push_back({board.Name, FtdiWiringText(board.Wiring), board.Note});
        return boards;
    }
    bool HasBoard(std::string_view name) const override {
        return FindFtdiBoardPreset(name) != nullptr;
    }
    std::vector<THostBoardListing> UserBoards() const override {
        std::vector<THostBoardListing> boards;
        const std::string folder = UserBoardFolder();
        for (const std::string& name : UserBoardNames()) {
            const TFtdiWiringRead read = ReadFtdiBoardFile(folder + "/" + name);
            if (read.Wiring)
                boards.push_back(
                    {name, FtdiWiringText(*read.Wiring), "from " + folder + "/" + name});
        }
        return boards;
    }
    std::string_view SettingName() const override { return "FTDI adapter"; }
    std::string_view SettingDefault() const override { return "the first one found"; }
    THostOpen Open(const THostRequest& request) const override {
        THostOpen open;
        const TFtdiBoardChoice board = ChooseFtdiBoard(request);
        if (!board.Wiring) {
            open.Refusal = THostRefusal::BadInput;
            open.Error = board.Error;
            return open;
        }
        const std::string selector = request.Argument.empty() ? "" : ":" + request.Argument;
        TFtdiHost::TOpened opened = TFtdiHost::Open(selector, *board.Wiring);
        if (!opened.Host) {
            open.Refusal = opened.ExitCode == 2 ? THostRefusal::BadInput : THostRefusal::NoAccess;
            open.Error = opened.Refusal;
            return open;
        }
        open.Host = std::make_unique<TOpenFtdiHost>(std::move(opened.Host), board.Name);
        return open;
    }
};

} // namespace

const THostEntry& FtdiHostEntry() {
    static const TFtdiHostEntry host;
    return host;
}

} // namespace tolvik
