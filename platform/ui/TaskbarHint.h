#pragma once
// Keeping a top-level window off the taskbar without making it a tool
// window (WS_EX_TOOLWINDOW instead of WS_EX_APPWINDOW on Windows). Qt would
// re-create a shown window whose flags change to Qt::Tool, so on X11 the
// window gets the EWMH state _NET_WM_STATE_SKIP_TASKBAR instead: written on
// the window's property (which Qt merges with its own states when it maps
// the window) and, for a mapped window, asked of the window manager too.
// Other platforms keep the wish only.
//
// GUI thread only.

class QWidget;

// Applies to the widget's top-level window (creating its native window).
void SetWindowSkipTaskbar(QWidget* window, bool skip);
// What was last asked for the widget's top-level window.
bool IsWindowSkipTaskbar(const QWidget* window);
