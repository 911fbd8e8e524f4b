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

THostSelection SelectHost(std::span<const THostEntry* const> hosts, std::string_view hostOption,
                          std::string_view board) {
    THostSelection selection;
    const THostEntry* ofBoard = board.empty() ? nullptr : HostOfBoard(hosts, board);
    if (hostOption.empty()) {
        selection.Host = ofBoard != nullptr ? ofBoard : hosts.front();
        return selection;
    }
    const THostSpec spec = ParseHostSpec(hostOption);
    const THostEntry* host = FindHost(hosts, spec.Name);
    if (host == nullptr) {
        std::string names;
        for (const THostEntry* entry : hosts)
            names += (names.empty() ? "" : ", ") + std::string(entry->Name());
        selection.Error =
            "--host takes " + names + " (NAME or NAME:ARG), not " + std::string(hostOption);
        return selection;
    }
    if (ofBoard != nullptr && ofBoard != host) {
        selection.Error = "--board " + std::string(board) + " is a preset of the " +
                          std::string(ofBoard->Name()) + " host, not of --host " +
                          std::string(host->Name());
        return selection;
    }
    if (host->IsParallelPort() && !spec.Argument.empty()) {
        selection.Error =
            "--host " + std::string(host->Name()) + " takes no argument: --port chooses the port";
        return selection;
    }
    selection.Host = host;
    selection.Argument = spec.Argument;
    return selection;
}

std::string NoHostAccessText(std::string_view hostName, const std::string& reason) {
    return "No access to the " + std::string(hostName) + " host:\n" + reason;
}

std::string HostFailedText(std::string_view hostName, const std::string& error) {
    return "The " + std::string(hostName) + " host failed: " + error;
}

std::string HostFailedAtCloseText(std::string_view hostName, const std::string& error) {
    return "The " + std::string(hostName) + " host failed as it let go of its lines: " + error +
           "; they may still be driven as last set: power the target down before removing the "
           "chip";
}

std::string CommandLineHostHint(const THostEntry& host, std::string_view argument,
                                std::string_view boardName, int lptNumber) {
    if (host.IsParallelPort())
        return "the port (--port " + std::to_string(lptNumber) + ")";
    const std::string name(host.Name());
    std::string hint = "--host " + name;
    const std::string_view setting = argument.empty() ? host.ArgumentName() : argument;
    if (!setting.empty())
        hint += ":" + std::string(setting);
    // A board given as one line is named after its option.
    constexpr std::string_view WiringOption = "--wiring";
    hint += boardName == WiringOption ? " and " + std::string(WiringOption)
                                      : " and --board " + std::string(boardName);
    return "the " + name + " host (" + hint + ")";
}

std::string WindowHostHint(const THostEntry& host, int lptNumber) {
    if (host.IsParallelPort())
        return "the port (LPT " + std::to_string(lptNumber) + " in Options)";
    return "the " + std::string(host.Name()) + " host (the host and board in Options)";
}

std::string BackendOnOtherHostText(std::string_view hostName) {
    return "--backend chooses how to reach the parallel port; the " + std::string(hostName) +
           " host has none";
}

std::string HostStatusText(std::string_view hostName, const std::string& board) {
    return std::string(hostName) + " host, board " + board;
}

std::string HostClosedStatusText(std::string_view hostName) {
    return std::string(hostName) + " host not open";
}

std::string SettingDefaultNote(const THostEntry& host) {
    return "empty: " + std::string(host.SettingDefault());
}

THostOpen TAbsentHost::Open(const THostRequest&) const {
    THostOpen open;
    open.Refusal = THostRefusal::NoAccess;
    open.Error = std::string(Reason);
    return open;
}

} // namespace tolvik
