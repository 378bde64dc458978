#pragma once
// A caller-chosen window message that a control posts when something happens
// to it: target window, message number and the two parameters, stored as
// given. It is always posted, never sent; a notification without a target,
// or whose target window is gone, posts nothing.
//
// GUI thread only (the controls post from their event handlers).

#include "platform/base/Types.h"

struct CWindowNotify {
    HWND target = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;

    bool IsSet() const { return target != nullptr; }
    // Posts the stored message; false when nothing was posted.
    bool Post() const { return PostWith(wParam); }
    // Posts it with another wParam (the pressed state, for instance).
    bool PostWith(WPARAM w) const;
};
