#include "XWindows.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace xprobe {

using namespace std::chrono_literals;

xcb_connection_t* Connection = nullptr;
xcb_window_t Root = 0;

xcb_atom_t Atom(const char* name) {
    const TReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        Connection,
        xcb_intern_atom(Connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string Title(xcb_window_t window) {
    static const xcb_atom_t netWmName = Atom("_NET_WM_NAME");
    static const xcb_atom_t utf8 = Atom("UTF8_STRING");
    const std::pair<xcb_atom_t, xcb_atom_t> names[] = {{netWmName, utf8},
                                                       {XCB_ATOM_WM_NAME, XCB_ATOM_STRING}};
    for (auto [property, type] : names) {
        const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            Connection, xcb_get_property(Connection, 0, window, property, type, 0, 1024), nullptr));
        if (reply && xcb_get_property_value_length(reply.get()) > 0)
            return {static_cast<const char*>(xcb_get_property_value(reply.get())),
                    static_cast<std::size_t>(xcb_get_property_value_length(reply.get()))};
    }
    return {};
}

bool Viewable(xcb_window_t window) {
    const TReply<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(
        Connection, xcb_get_window_attributes(Connection, window), nullptr));
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::optional<xcb_window_t> FindWindow(std::string title) {
    const bool prefix = !title.empty() && title.back() == '*';
    if (prefix)
        title.pop_back();
    std::vector<xcb_window_t> pending{Root};
    while (!pending.empty()) {
        const xcb_window_t window = pending.back();
        pending.pop_back();
        const std::string name = Title(window);
        const bool match = prefix ? name.rfind(title, 0) == 0 : name == title;
        if (match && !name.empty() && Viewable(window))
            return window;
        const TReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(Connection, xcb_query_tree(Connection, window), nullptr));
        if (!tree)
            continue;
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        pending.insert(pending.end(), children,
                       children + xcb_query_tree_children_length(tree.get()));
    }
    return std::nullopt;
}

std::optional<xcb_window_t> WaitForWindow(const std::string& title, TClock::duration limit) {
    const auto end = TClock::now() + limit;
    do {
        if (auto window = FindWindow(title))
            return window;
        std::this_thread::sleep_for(20ms);
    } while (TClock::now() < end);
    std::fprintf(stderr, "tolvik_x_probe: no window '%s' within %lld ms\n", title.c_str(),
                 static_cast<long long>(
                     std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()));
    return std::nullopt;
}

long long MsSince(TClock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(TClock::now() - start).count();
}

} // namespace xprobe
