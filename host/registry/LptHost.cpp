#include "host/Boards.h"
#include "host/registry/Hosts.h"

namespace tolvik {
namespace {

class TLptHost final : public THostEntry {
public:
    std::string_view Name() const override { return "lpt"; }
    std::string_view Summary() const override {
        return "a PC parallel port (ppdev, direct I/O or the port-I/O DLL), or the simulated chip "
               "on one";
    }
    std::string_view ArgumentHelp() const override { return "1 or 2: the port, as --port"; }
    std::vector<THostBoardListing> Boards() const override {
        std::vector<THostBoardListing> boards;
        for (const TBoard& board : BoardPresets())
            boards.push_back({board.Name, WiringText(board.Wiring), board.Note});
        return boards;
    }
    bool HasBoard(std::string_view name) const override { return FindBoardPreset(name) != nullptr; }
    bool IsParallelPort() const override { return true; }
    THostOpen Open(const THostRequest&) const override {
        THostOpen open;
        open.Refusal = THostRefusal::NoAccess;
        open.Error = "the parallel port is opened by the front end";
        return open;
    }
};

} // namespace

const THostEntry& LptHost() {
    static const TLptHost host;
    return host;
}

} // namespace tolvik
