/*
 * Records the wish to stay off the taskbar as a dynamic property on the top-level window, then, on
 * the xcb platform only, carries it to the X server. There it edits the window's list of states
 * and, for a visible window, also messages the root window. Queries read back the recorded wish
 * and never ask the X server, so they don't show whether a window manager obeyed.
 */
#include "platform/ui/TaskbarHint.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr const char* kSkipTaskbarProperty = "zemSkipTaskbar";
constexpr uint32_t kNetWmStateRemove = 0;
constexpr uint32_t kNetWmStateAdd = 1;
constexpr uint32_t kSourceApplication = 1;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name)
{
    // The 0 lets the server create an atom that doesn't exist yet, so XCB_ATOM_NONE here means
    // that the request failed. The reply is allocated by xcb and must be freed by the caller.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t atom = reply->atom;
    free(reply);
    return atom;
}

void ApplyOnX11(QWidget* window, bool skip)
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto win = static_cast<xcb_window_t>(window->winId());
    const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
    const xcb_atom_t skipTaskbar = InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR");
    if (state == XCB_ATOM_NONE || skipTaskbar == XCB_ATOM_NONE)
        return;

    // The property itself: what the window manager reads when the window
    // is mapped, and all there is without a window manager.
    std::vector<xcb_atom_t> atoms;
    // The list is read first because the write below replaces it whole; states such as maximised
    // would be lost otherwise.
    if (xcb_get_property_reply_t* reply =
            xcb_get_property_reply(c, xcb_get_property(c, 0, win, state, XCB_ATOM_ATOM, 0, 1024), nullptr)) {
        if (reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
            const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
            // The length is in bytes and an atom takes four: 12 bytes are 3 atoms.
            atoms.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        free(reply);
    }
    // Removing before adding keeps the atom at most once in the list, however often the wish is
    // repeated.
    atoms.erase(std::remove(atoms.begin(), atoms.end(), skipTaskbar), atoms.end());
    if (skip)
        atoms.push_back(skipTaskbar);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, state, XCB_ATOM_ATOM, 32, static_cast<uint32_t>(atoms.size()),
                        atoms.data());

    // A mapped window's state belongs to the window manager: ask it.
    if (window->isVisible()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = win;
        event.type = state;
        event.data.data32[0] = skip ? kNetWmStateAdd : kNetWmStateRemove;
        event.data.data32[1] = skipTaskbar;
        event.data.data32[3] = kSourceApplication;
        // Window managers listen on the root window with these masks, so the message goes there
        // and not to the window itself.
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    }
    // xcb buffers requests; without the flush the change could wait until something else is sent.
    xcb_flush(c);
}

}  // namespace

void SetWindowSkipTaskbar(QWidget* window, bool skip)
{
    if (!window)
        return;
    window = window->window();
    window->setProperty(kSkipTaskbarProperty, skip);
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        ApplyOnX11(window, skip);
}

bool IsWindowSkipTaskbar(const QWidget* window)
{
    return window && window->window()->property(kSkipTaskbarProperty).toBool();
}
