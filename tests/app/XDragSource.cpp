/*
 * Plays the source side of an XDND drag on X11, dropping one file on a window found by its title
 * and printing how that window answered. DragFile checks the action, finds the window and hands
 * over to a TDragSource, which sends the enter, position and drop messages in turn and waits for
 * the target's status and finished replies. While it waits it also serves the target's requests
 * for the selection, so data and protocol replies travel through the same event loop. Everything
 * runs over the shared Connection, and an event that a wait passes over is consumed, not kept for
 * a later one.
 */
#include "XDragSource.h"

#include "XWindows.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace xprobe {
namespace {

using namespace std::chrono_literals;

// The XDND version the probe speaks; a window that speaks an older one is
// spoken to in that.
constexpr std::uint32_t XdndVersion = 5;

// A window of the probe's own, never shown: it owns the selection and is
// where the answers come.
xcb_window_t MakeWindow() {
    const xcb_window_t window = xcb_generate_id(Connection);
    // ServerTime depends on this mask: without it the server would report no property changes on
    // the window.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(Connection, XCB_COPY_FROM_PARENT, window, Root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(Connection);
    return window;
}

// Waits for the next event within the limit; each event that is not the
// one waited for goes to skipped.
template <typename TWanted, typename TSkipped>
TReply<xcb_generic_event_t> AwaitEvent(TClock::duration limit, TWanted wanted, TSkipped skipped) {
    // The limit is checked only between rounds that empty the event queue, so a wait can overrun
    // it slightly. A null result means either the time ran out or the connection broke.
    const auto end = TClock::now() + limit;
    while (TClock::now() < end) {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(Connection)) {
            TReply<xcb_generic_event_t> event(raw);
            if (wanted(*event))
                return event;
            skipped(*event);
        }
        // A broken connection yields no more events, so waiting out the limit would be pointless.
        if (xcb_connection_has_error(Connection) != 0)
            return nullptr;
        // Polling does not block; the short sleep keeps the loop from spinning.
        std::this_thread::sleep_for(2ms);
    }
    return nullptr;
}

// The top bit marks events sent by another client with SendEvent, as XDND replies are. It is
// masked off, or those would never equal the plain event codes.
int Type(const xcb_generic_event_t& event) {
    return event.response_type & 0x7F;
}

// A time stamp of the server's, as a user's press carries one: the
// selection is owned from then, and the window asks for the data with it.
xcb_timestamp_t ServerTime(xcb_window_t window) {
    const xcb_atom_t stamp = Atom("TOLVIK_PROBE_TIME");
    // Appending zero bytes leaves the property's content alone but still makes the server send a
    // PropertyNotify, which carries its time.
    xcb_change_property(Connection, XCB_PROP_MODE_APPEND, window, stamp, XCB_ATOM_STRING, 8, 0,
                        nullptr);
    xcb_flush(Connection);
    const auto event = AwaitEvent(
        5s,
        [&](const xcb_generic_event_t& e) {
            // The property's name is not compared: any change on this window brings a server time
            // that will do.
            return Type(e) == XCB_PROPERTY_NOTIFY &&
                   reinterpret_cast<const xcb_property_notify_event_t&>(e).window == window;
        },
        [](const xcb_generic_event_t&) {});
    return event ? reinterpret_cast<const xcb_property_notify_event_t*>(event.get())->time
                 : xcb_timestamp_t{XCB_CURRENT_TIME};
}

// "copy" is XdndActionCopy.
xcb_atom_t ActionAtom(std::string name) {
    name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return Atom(("XdndAction" + name).c_str());
}

std::string FileUri(const std::string& path) {
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) != 0 || std::strchr("/-._~", c) != nullptr) {
            uri += static_cast<char>(c);
        } else {
            // Room for the percent sign, two hex digits and the closing null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "\r\n";
}

// One drag's worth of state: the hidden window that owns the selection, the atoms it compares
// against and the data it hands out. It must outlive the whole exchange, since the selection is
// lost with the window.
class TDragSource {
public:
    explicit TDragSource(std::string uriList)
        : UriList(std::move(uriList)), Window(MakeWindow()), Selection(Atom("XdndSelection")),
          UriListType(Atom("text/uri-list")), Targets(Atom("TARGETS")) {}
    ~TDragSource() { xcb_destroy_window(Connection, Window); }
    // A copy would destroy the same window a second time.
    TDragSource(const TDragSource&) = delete;
    TDragSource& operator=(const TDragSource&) = delete;

    int Drag(xcb_window_t target, const std::string& actionName);

private:
    void Send(xcb_window_t target, const char* type, const std::array<std::uint32_t, 5>& data);
    // The target's answer of the type, its requests for the data answered
    // meanwhile.
    std::optional<xcb_client_message_event_t> Await(xcb_window_t target, const char* type,
                                                    TClock::duration limit);
    void Answer(const xcb_selection_request_event_t& request);
    static std::string ActionName(xcb_atom_t action);

    std::string UriList;
    xcb_window_t Window;
    xcb_atom_t Selection;
    xcb_atom_t UriListType;
    xcb_atom_t Targets;
    // Counts how often the URI list itself was handed over; requests for TARGETS and refused ones
    // do not count.
    int DataSent = 0;
};

void TDragSource::Send(xcb_window_t target, const char* type,
                       const std::array<std::uint32_t, 5>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = target;
    message.type = Atom(type);
    std::copy(data.begin(), data.end(), message.data.data32);
    // With an empty event mask the message goes to the client that created the target window.
    xcb_send_event(Connection, 0, target, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(Connection);
}

// Writes the data to the requestor's property first and notifies afterwards, because the requestor
// reads the property once told.
void TDragSource::Answer(const xcb_selection_request_event_t& request) {
    // An old client names no property: the target's name is the property.
    const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
    bool given = request.selection == Selection;
    if (given && request.target == Targets) {
        const std::array<xcb_atom_t, 2> offered{Targets, UriListType};
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            XCB_ATOM_ATOM, 32, offered.size(), offered.data());
    } else if (given && request.target == UriListType) {
        xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                            UriListType, 8, static_cast<std::uint32_t>(UriList.size()),
                            UriList.data());
        ++DataSent;
    } else {
        given = false;
    }
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request.time;
    notify.requestor = request.requestor;
    notify.selection = request.selection;
    notify.target = request.target;
    // A property of None tells the requestor that the request was refused, so it need not wait for
    // data.
    notify.property = given ? property : xcb_atom_t{XCB_NONE};
    xcb_send_event(Connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&notify));
    xcb_flush(Connection);
}

std::optional<xcb_client_message_event_t> TDragSource::Await(xcb_window_t target, const char* type,
                                                             TClock::duration limit) {
    const xcb_atom_t wanted = Atom(type);
    const auto event = AwaitEvent(
        limit,
        [&](const xcb_generic_event_t& e) {
            // The cast is made before the type is known, but the message's fields are read only
            // after the type check has passed.
            const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(e);
            return Type(e) == XCB_CLIENT_MESSAGE && message.type == wanted &&
                   message.data.data32[0] == target;
        },
        [this](const xcb_generic_event_t& e) {
            // A target may read the data before it replies, so leaving its request unanswered
            // could hold up the very message awaited here.
            if (Type(e) == XCB_SELECTION_REQUEST)
                Answer(reinterpret_cast<const xcb_selection_request_event_t&>(e));
        });
    if (!event) {
        std::fprintf(stderr, "tolvik_x_probe: no %s from the window\n", type);
        return std::nullopt;
    }
    return *reinterpret_cast<const xcb_client_message_event_t*>(event.get());
}

std::string TDragSource::ActionName(xcb_atom_t action) {
    for (const char* name : {"copy", "move", "link", "ask", "private"})
        if (action == ActionAtom(name))
            return name;
    return "none";
}

int TDragSource::Drag(xcb_window_t target, const std::string& actionName) {
    const TReply<xcb_get_property_reply_t> aware(xcb_get_property_reply(
        Connection, xcb_get_property(Connection, 0, target, Atom("XdndAware"), XCB_ATOM_ATOM, 0, 1),
        nullptr));
    // The length is in bytes: 4 is the single 32-bit version asked for, and a missing property
    // gives 0.
    if (!aware || xcb_get_property_value_length(aware.get()) != 4) {
        std::fprintf(stderr, "tolvik_x_probe: the window takes no drops (no XdndAware)\n");
        return 1;
    }
    // The lower version wins: a target at 4 is spoken to in 4, one at 7 in 5.
    const std::uint32_t version = std::min(
        XdndVersion, *static_cast<const std::uint32_t*>(xcb_get_property_value(aware.get())));

    const TReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(Connection, xcb_get_geometry(Connection, target), nullptr));
    const TReply<xcb_translate_coordinates_reply_t> middle(xcb_translate_coordinates_reply(
        Connection,
        xcb_translate_coordinates(Connection, target, Root,
                                  static_cast<std::int16_t>(geometry ? geometry->width / 2 : 0),
                                  static_cast<std::int16_t>(geometry ? geometry->height / 2 : 0)),
        nullptr));
    if (!geometry || !middle)
        return 1;
    // Root coordinates packed as x in the high half and y in the low: 300, 200 becomes 0x012C00C8.
    // The 16-bit casts keep a negative y from spilling its sign into x.
    const auto at = static_cast<std::uint32_t>(static_cast<std::uint16_t>(middle->dst_x)) << 16 |
                    static_cast<std::uint16_t>(middle->dst_y);

    // A file manager offers a move (Shift held) along with a copy.
    const xcb_atom_t action = ActionAtom(actionName);
    const std::array<xcb_atom_t, 2> offered{action, ActionAtom("copy")};
    // For a copy both entries are the same atom, so only one is listed; a move lists move, then
    // copy.
    xcb_change_property(Connection, XCB_PROP_MODE_REPLACE, Window, Atom("XdndActionList"),
                        XCB_ATOM_ATOM, 32, action == offered[1] ? 1 : 2, offered.data());
    const xcb_timestamp_t time = ServerTime(Window);
    // Ownership must be in place before XdndEnter, as the target may ask for the data from then
    // on.
    xcb_set_selection_owner(Connection, Window, Selection, time);
    // The version sits in the top byte, 5 giving 0x05000000; the clear lowest bit says that the
    // types all fit in this message.
    Send(target, "XdndEnter", {Window, version << 24, UriListType, 0, 0});
    Send(target, "XdndPosition", {Window, 0, at, time, action});
    const auto status = Await(target, "XdndStatus", 10s);
    if (!status)
        return 1;
    // Bit 0 says whether the target would accept the drop. A refusal is a valid outcome, so the
    // drag is called off with XdndLeave and the result is still 0.
    if ((status->data.data32[1] & 1U) == 0) {
        Send(target, "XdndLeave", {Window, 0, 0, 0, 0});
        std::printf("refused\nthe file's name read %d times\n", DataSent);
        return 0;
    }
    std::printf("taken %s\n", ActionName(status->data.data32[4]).c_str());
    // Lets a reader on a pipe see the acceptance before the drop, which may take up to a minute to
    // finish.
    std::fflush(stdout);
    Send(target, "XdndDrop", {Window, 0, time, 0, 0});
    // The window may ask a question before it finishes: bounded, not short.
    const auto finished = Await(target, "XdndFinished", 60s);
    if (!finished)
        return 1;
    // Before version 5 XdndFinished carries no success flag or action, so its arrival counts as
    // done and the requested action is printed.
    const bool done = version < 5 || (finished->data.data32[1] & 1U) != 0;
    std::printf("finished %s\nthe file's name read %d times\n",
                done ? ActionName(version < 5 ? action : finished->data.data32[2]).c_str()
                     : "refused",
                DataSent);
    return 0;
}

} // namespace

// Returns 2 for an unknown action, 1 when the window or one of its answers is missing, and 0 when
// the target gave its verdict, even a refusal.
int DragFile(const std::string& path, const std::string& title, const std::string& action) {
    if (action != "copy" && action != "move") {
        std::fprintf(stderr, "tolvik_x_probe: the action is copy or move, not '%s'\n",
                     action.c_str());
        return 2;
    }
    const auto target = WaitForWindow(title, 15s);
    if (!target)
        return 1;
    // The temporary source lives until Drag returns, so its window and selection last for the
    // whole exchange.
    return TDragSource(FileUri(path)).Drag(*target, action);
}

} // namespace xprobe
