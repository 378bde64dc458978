/*
 * Finds, closes or raises other programs' X11 windows by title. A call builds a Connection for its
 * own duration, gathers the windows through Matching and sends plain xcb requests to what was
 * found. Matching reads the title of each window that TopLevel returns and compares both sides in
 * upper case as UTF-16. It also tests for a missing connection, so callers must see a non-empty
 * result before they use another Connection method. The close and bring-to-front calls end with a
 * request that waits for a reply, which pushes the queued requests to the server before the
 * destructor disconnects.
 */
#include "platform/sys/X11Windows.h"

#include "platform/base/CaseFold.h"
#include "platform/base/CodePage.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Owns one display connection. c stays null when DISPLAY is unset or empty or the connect fails;
// apart from Matching, the methods use c without testing it.
struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    Connection()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        int screenNumber = 0;
        c = xcb_connect(display, &screenNumber);
        // xcb_connect returns an object even on failure, so this test decides, and the failed
        // object still has to be released.
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // The display string may name a screen: ":0.1" gives screenNumber 1, and one step reaches
        // the second root.
        for (int i = 0; i < screenNumber && it.rem; ++i)
            xcb_screen_next(&it);
        root = it.data->root;
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    // A copy would disconnect the same connection twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_atom_t Atom(const char* name) const
    {
        // The 0 (only_if_exists) makes the server create an unknown atom, so XCB_ATOM_NONE comes
        // back only when the request fails.
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                            nullptr);
        const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
        std::free(reply);
        return atom;
    }

    // The property's bytes; empty when it is missing.
    std::string Property(xcb_window_t window, xcb_atom_t property, xcb_atom_t type) const
    {
        // The length counts 32-bit units: at most 16384 bytes are read, enough for 4096 window
        // ids. A property of another type than the one asked for yields no bytes.
        auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr);
        std::string value;
        if (reply && reply->type != XCB_ATOM_NONE) {
            const int bytes = xcb_get_property_value_length(reply);
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)), bytes > 0 ? bytes : 0);
        }
        std::free(reply);
        return value;
    }

    std::vector<xcb_window_t> Windows(xcb_window_t window, xcb_atom_t property) const
    {
        const std::string bytes = Property(window, property, XCB_ATOM_WINDOW);
        // Twelve bytes give three ids; a trailing partial id would be dropped by the division.
        std::vector<xcb_window_t> windows(bytes.size() / sizeof(xcb_window_t));
        // An empty vector's data() may be null, which memcpy must not get
        // even for no bytes (no window manager: no _NET_CLIENT_LIST).
        if (!windows.empty())
            std::memcpy(windows.data(), bytes.data(), windows.size() * sizeof(xcb_window_t));
        return windows;
    }

    // Under a reparenting window manager a client sits inside a frame, so the root's children
    // alone would miss it. A window can occur in both sources; Matching drops the repeats.
    std::vector<xcb_window_t> TopLevel() const
    {
        std::vector<xcb_window_t> windows = Windows(root, Atom("_NET_CLIENT_LIST"));
        if (auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr)) {
            const xcb_window_t* children = xcb_query_tree_children(tree);
            windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
            std::free(tree);
        }
        return windows;
    }

    std::u16string Title(xcb_window_t window) const
    {
        // WM_NAME is asked for only when the UTF-8 name is missing or empty.
        const std::string utf8 = Property(window, Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
        if (!utf8.empty())
            return Utf8ToWide(utf8);
        // WM_NAME is Latin-1 text.
        const std::string latin1 = Property(window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
        return std::u16string(latin1.begin(), latin1.end());
    }

    std::vector<xcb_window_t> Matching(const std::string& title) const
    {
        std::vector<xcb_window_t> found;
        if (!c)
            return found;
        const std::u16string wanted = UpperCase(AnsiToWide(title));
        // Keeps the order of TopLevel, so windows from the client list come before those found
        // only as children of the root.
        for (xcb_window_t w : TopLevel())
            if (UpperCase(Title(w)) == wanted && std::find(found.begin(), found.end(), w) == found.end())
                found.push_back(w);
        return found;
    }

    // "to" receives the event, while "about" is the window it speaks of; they differ for messages
    // sent to the root. At most five values fit into data32, and those not given stay zero.
    void SendClientMessage(xcb_window_t to, xcb_window_t about, xcb_atom_t type, uint32_t mask,
                           std::initializer_list<uint32_t> data) const
    {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = about;
        event.type = type;
        size_t i = 0;
        for (uint32_t d : data)
            event.data.data32[i++] = d;
        xcb_send_event(c, 0, to, mask, reinterpret_cast<const char*>(&event));
    }
};

} // namespace

bool FindX11WindowByTitle(const std::string& title) { return !Connection().Matching(title).empty(); }

bool CloseX11WindowByTitle(const std::string& title)
{
    Connection x;
    const auto windows = x.Matching(title);
    // Also taken when there is no display; past this point x.c is valid.
    if (windows.empty())
        return false;
    const xcb_atom_t protocols = x.Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = x.Atom("WM_DELETE_WINDOW");
    for (xcb_window_t w : windows) {
        const std::string bytes = x.Property(w, protocols, XCB_ATOM_ATOM);
        std::vector<xcb_atom_t> atoms(bytes.size() / sizeof(xcb_atom_t));
        std::memcpy(atoms.data(), bytes.data(), atoms.size() * sizeof(xcb_atom_t));
        // With an empty event mask the server delivers the message to the client that created the
        // window.
        if (std::find(atoms.begin(), atoms.end(), deleteWindow) != atoms.end())
            x.SendClientMessage(w, w, protocols, XCB_EVENT_MASK_NO_EVENT, {deleteWindow, XCB_CURRENT_TIME});
    }
    // A round trip: the requests are with the server when this returns.
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    return true;
}

bool BringX11WindowToFront(const std::string& title)
{
    Connection x;
    const auto windows = x.Matching(title);
    if (windows.empty())
        return false;
    // Only the first match is raised, unlike closing, which addresses every match.
    const xcb_window_t w = windows.front();
    // Without a window manager, mapping and restacking do the whole job, since nobody acts on the
    // message to the root.
    xcb_map_window(x.c, w);
    const uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(x.c, w, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    // Source 2: a request from a pager-like program, which window managers honour.
    x.SendClientMessage(x.root, w, x.Atom("_NET_ACTIVE_WINDOW"),
                        XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                        {2, XCB_CURRENT_TIME, 0});
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));
    return true;
}
