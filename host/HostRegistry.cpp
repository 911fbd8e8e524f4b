#include "host/HostRegistry.h"

namespace tolvik {

THostSpec ParseHostSpec(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return {std::string(text), {}};
    return {std::string(text.substr(0, colon)), std::string(text.substr(colon + 1))};
}

const THostEntry* FindHost(std::span<const THostEntry* const> hosts, std::string_view name) {
    for (const THostEntry* host : hosts)
        if (host->Name() == name)
            return host;
    return nullptr;
}

const THostEntry* HostOfBoard(std::span<const THostEntry* const> hosts, std::string_view board) {
    for (const THostEntry* host : hosts)
        if (host->HasBoard(board))
            return host;
    return nullptr;
}

THostOpen TAbsentHost::Open(const THostRequest&) const {
    THostOpen open;
    open.Refusal = THostRefusal::NoAccess;
    open.Error = std::string(Reason);
    return open;
}

} // namespace tolvik
