#pragma once
// The restartable timer of the main window's button boxes and panel: a
// start with the same id replaces the running one, so a burst of changes
// gives one refresh after its last change. The boxes call it through this
// function so that tests can run them on a clock of their own.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/msg/MessageQueue.h"

#include <functional>

// Starts (elapseMs > 0) or stops (0) timer id of the window.
using BoxTimerFunction = std::function<void(HWND window, UINT id, UINT elapseMs)>;

// SetTimer and KillTimer of the window's message queue.
inline BoxTimerFunction WindowBoxTimer()
{
    return [](HWND window, UINT id, UINT elapseMs) {
        if (!window)
            return;
        if (elapseMs > 0)
            SetTimer(window, id, elapseMs, nullptr);
        else
            KillTimer(window, id);
    };
}
