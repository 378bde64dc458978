#pragma once
// Top-level windows of the X display by title, for programs outside the
// suite that publish no window of their own (WindowBus.h): found by
// _NET_WM_NAME (else WM_NAME), closed with the WM_DELETE_WINDOW request of
// the window's protocols, brought to the front with _NET_ACTIVE_WINDOW.
//
// The top-level windows are those of the window manager's _NET_CLIENT_LIST
// and the children of the root window (a display without a window manager
// has only those). Titles compare without regard to case, as FindWindow does.
// Each call opens its own connection to $DISPLAY; without a display nothing
// is found.
//
// Thread-safe (no shared state).

#include "platform/base/Types.h"

#include <string>

// Whether a top-level window has that title (ANSI text).
bool FindX11WindowByTitle(const std::string& title);
// Asks every window of that title to close; false when there is none. A
// window that does not take WM_DELETE_WINDOW is left alone (it would have to
// be killed, which is not a close request). Does not wait.
bool CloseX11WindowByTitle(const std::string& title);
// Maps the window, raises it and asks the window manager to activate it.
bool BringX11WindowToFront(const std::string& title);
