// Looks at the desktop program from outside, as the window manager and the
// user see it, on the X display in $DISPLAY. A TITLE names a shown window
// exactly, or by its start when it ends in '*':
//   tolvik_x_probe notice              the calibration notice is painted soon after it maps
//   tolvik_x_probe pings TITLE END     pings the window TITLE until a window END
//                                      appears; each ping must be answered
//   tolvik_x_probe close TITLE         asks the window to close, as its close box does
//   tolvik_x_probe transient CHILD TITLE
//                                      the window CHILD is transient for TITLE
//   tolvik_x_probe wait TITLE          waits until the window is shown
//   tolvik_x_probe drag FILE TITLE [copy|move]
//                                      drags FILE onto the window and drops it (XDragSource.h)
// Every step is bounded in time; the exit status is 0 when the check holds.
#include "XDragSource.h"
#include "XWindows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace xprobe;
using namespace std::chrono_literals;

// The notice's picture as the display shows it: painted means a uniform,
// light background with dark text where the first label is, and nothing
// else (no black, nothing of the window beneath) below the labels.
bool NoticePainted(xcb_window_t window) {
    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, window), nullptr));
    if (!geometry || geometry->width < 279 || geometry->height < 134)
        return false;
    const TReply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(Connection,
                            xcb_get_image(Connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                          geometry->width, geometry->height, ~0u),
                            nullptr));
    if (!image || image->depth < 24)
        return false;
    const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    const int stride = xcb_get_image_data_length(image.get()) / 4 / geometry->height;
    auto at = [&](int x, int y) { return pixels[y * stride + x] & 0xFFFFFFu; };
    auto grey = [](std::uint32_t rgb) {
        return (((rgb >> 16) & 0xFF) * 30 + ((rgb >> 8) & 0xFF) * 59 + (rgb & 0xFF) * 11) / 100;
    };
    const std::uint32_t background = at(4, 4);
    if (grey(background) < 150)
        return false;
    for (int y = 100; y < 130; ++y)
        for (int x = 4; x < 275; ++x)
            if (at(x, y) != background)
                return false;
    int dark = 0;
    for (int y = 24; y < 48; ++y)
        for (int x = 56; x < 223; ++x)
            dark += grey(at(x, y)) < 110 ? 1 : 0;
    return dark >= 40;
}

int CheckNotice() {
    const auto notice = WaitForWindow("Time calibrate", 15s);
    if (!notice)
        return 1;
    const auto shown = TClock::now();
    // The calibration lasts three seconds; the notice must be on screen
    // well before it ends.
    while (MsSince(shown) < 1500 && Viewable(*notice)) {
        if (NoticePainted(*notice)) {
            std::printf("notice painted %lld ms after it was shown\n", MsSince(shown));
            return 0;
        }
        std::this_thread::sleep_for(25ms);
    }
    std::fprintf(stderr, "tolvik_x_probe: the notice was not painted within 1500 ms of showing\n");
    return 1;
}

void SendProtocol(xcb_window_t window, xcb_atom_t protocol, std::uint32_t stamp) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = Atom("WM_PROTOCOLS");
    message.data.data32[0] = protocol;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    xcb_send_event(Connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(Connection);
}

// _NET_WM_PING, as desktops send it to decide whether a window is "not
// responding": the answer comes back to the root window.
int CheckPings(const std::string& title, const std::string& endTitle) {
    const auto window = WaitForWindow(title, 15s);
    if (!window)
        return 1;
    // The answer is sent to the root window for structure-notify listeners.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(Connection, Root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t ping = Atom("_NET_WM_PING");
    const auto start = TClock::now();
    int answered = 0;
    long long slowest = 0;
    for (std::uint32_t stamp = 1; MsSince(start) < 60'000; ++stamp) {
        if (FindWindow(endTitle)) {
            std::printf("%d pings answered, slowest in %lld ms\n", answered, slowest);
            if (answered < 4) {
                std::fprintf(stderr, "tolvik_x_probe: '%s' came too soon to tell\n",
                             endTitle.c_str());
                return 1;
            }
            return 0;
        }
        const auto sent = TClock::now();
        SendProtocol(*window, ping, stamp);
        bool answer = false;
        while (!answer && MsSince(sent) < 1000) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(Connection)) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                answer =
                    answer || ((event->response_type & 0x7F) == XCB_CLIENT_MESSAGE &&
                               message->data.data32[0] == ping && message->data.data32[1] == stamp);
                std::free(event);
            }
            if (!answer)
                std::this_thread::sleep_for(5ms);
        }
        if (!answer) {
            std::fprintf(stderr,
                         "tolvik_x_probe: ping %u not answered within 1000 ms (%d answered)\n",
                         stamp, answered);
            return 1;
        }
        slowest = std::max(slowest, MsSince(sent));
        ++answered;
        std::this_thread::sleep_for(200ms);
    }
    std::fprintf(stderr, "tolvik_x_probe: '%s' never appeared\n", endTitle.c_str());
    return 1;
}

int RequestClose(const std::string& title) {
    const auto window = WaitForWindow(title, 15s);
    if (!window)
        return 1;
    SendProtocol(*window, Atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME);
    return 0;
}

int CheckTransient(const std::string& child, const std::string& ownerTitle) {
    const auto window = WaitForWindow(child, 10s);
    const auto owner = WaitForWindow(ownerTitle, 10s);
    if (!window || !owner)
        return 1;
    const TReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        Connection,
        xcb_get_property(Connection, 0, *window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
        nullptr));
    const bool ok =
        reply && xcb_get_property_value_length(reply.get()) == 4 &&
        *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get())) == *owner;
    if (!ok)
        std::fprintf(stderr, "tolvik_x_probe: '%s' is not transient for '%s'\n", child.c_str(),
                     ownerTitle.c_str());
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    int screenNumber = 0;
    Connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(Connection) != 0) {
        std::fprintf(stderr, "tolvik_x_probe: cannot open the display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(Connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    Root = screens.data->root;

    int status = 2;
    if (args.size() == 1 && args[0] == "notice")
        status = CheckNotice();
    else if (args.size() == 3 && args[0] == "pings")
        status = CheckPings(args[1], args[2]);
    else if (args.size() == 2 && args[0] == "close")
        status = RequestClose(args[1]);
    else if (args.size() == 3 && args[0] == "transient")
        status = CheckTransient(args[1], args[2]);
    else if (args.size() == 2 && args[0] == "wait")
        status = WaitForWindow(args[1], 15s) ? 0 : 1;
    else if ((args.size() == 3 || args.size() == 4) && args[0] == "drag")
        status = DragFile(args[1], args[2], args.size() == 4 ? args[3] : "copy");
    else
        std::fprintf(stderr, "usage: tolvik_x_probe notice | pings TITLE END | close TITLE | "
                             "transient CHILD TITLE | wait TITLE | "
                             "drag FILE TITLE [copy|move]\n");
    xcb_disconnect(Connection);
    return status;
}
