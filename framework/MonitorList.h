#pragma once
// The display monitors as the program numbers them, and the placing of
// windows on them. A monitor's number is its position in the list that
// platform/ui's monitor service reports (the primary first); tests swap
// that service for a fake list. Monitors come and go while the program
// runs: a number that is no longer in the list is ignored, never trusted.
//
// GUI thread only.

#include "platform/ui/GdiTypes.h"
#include "platform/ui/UiServices.h"

#include <string>
#include <vector>

class QWidget;

class CMonitorList {
public:
    // Fills the list from the current monitors.
    CMonitorList();
    // Empties the list and asks again.
    void Refresh();
    int GetCount() const { return static_cast<int>(m_monitors.size()); }
    // The monitor's position in the list (matched by its rectangle), -1 when absent.
    int IndexOf(const RECT& monitor) const;
    // Full rectangle of monitor n; false when n is not in the list.
    bool GetMonitorRect(int n, RECT& out) const;
    // Moves the window onto monitor n: fill covers the monitor, else the
    // window keeps its size and is centred. Does nothing when n is not in
    // the list (the monitor was unplugged since the list was made) or its
    // rectangle is empty.
    void MoveWindowToMonitor(QWidget* window, int n, BOOL fill) const;

private:
    std::vector<MonitorInfo> m_monitors;
};

// Moves the rectangle, keeping its size, into area: a rectangle larger than
// the area ends on the area's left or top edge.
void FitRectIntoRect(RECT& rect, const RECT& area);
// The same into the full area of the monitor nearest to the rectangle.
// Nothing changes when there are no monitors.
void FitRectToMonitor(RECT& rect);
// Number of the monitor nearest to the window, -1 when there are none.
int MonitorFromWindowNearest(const QWidget* window);
// Full rectangle of the monitor nearest to the window (empty when none).
void GetWindowMonitorRect(RECT& out, const QWidget* window);
// "MONITOR %d".
void FormatMonitorName(std::string& out, int number);
// The window's outer rectangle in screen coordinates.
RECT GetWindowRectOf(const QWidget* window);
// The window's text (its title).
void GetWindowTextString(std::string& out, const QWidget* window);
