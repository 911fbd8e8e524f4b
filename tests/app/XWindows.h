#pragma once

// What the X probe's checks share: the display's connection and the
// windows on it found by their titles.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace xprobe {

using TClock = std::chrono::steady_clock;

template <typename T> struct TFree {
    void operator()(T* p) const { std::free(p); }
};
template <typename T> using TReply = std::unique_ptr<T, TFree<T>>;

extern xcb_connection_t* Connection;
extern xcb_window_t Root;

xcb_atom_t Atom(const char* name);
std::string Title(xcb_window_t window);
bool Viewable(xcb_window_t window);
// A shown window whose title is title, or starts with it when it ends in '*'.
std::optional<xcb_window_t> FindWindow(std::string title);
std::optional<xcb_window_t> WaitForWindow(const std::string& title, TClock::duration limit);
long long MsSince(TClock::time_point start);

} // namespace xprobe
