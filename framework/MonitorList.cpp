/*
 * Places windows and rectangles on the display monitors. CMonitorList works from a copy taken by
 * its constructor or the last Refresh, so its numbers hold only against that copy.
 * FitRectToMonitor and GetWindowMonitorRect instead enumerate the monitors on each call and use
 * the nearest one's index in that fresh list, after checking its range.
 */
#include "framework/MonitorList.h"

#include "platform/ui/QtText.h"

#include <QWidget>

#include <algorithm>
#include <cstdio>

CMonitorList::CMonitorList()
{
    Refresh();
}

void CMonitorList::Refresh()
{
    m_monitors = EnumDisplayMonitors();
}

int CMonitorList::IndexOf(const RECT& monitor) const
{
    for (size_t i = 0; i < m_monitors.size(); ++i) {
        if (m_monitors[i].monitor == monitor)
            return static_cast<int>(i);
    }
    return -1;
}

bool CMonitorList::GetMonitorRect(int n, RECT& out) const
{
    if (n < 0 || n >= GetCount())
        return false;
    out = m_monitors[static_cast<size_t>(n)].monitor;
    return true;
}

void CMonitorList::MoveWindowToMonitor(QWidget* window, int n, BOOL fill) const
{
    RECT monitor{};
    if (!window || !GetMonitorRect(n, monitor) || IsRectEmpty(&monitor))
        return;
    const int mw = monitor.right - monitor.left;
    const int mh = monitor.bottom - monitor.top;
    if (fill) {
        // setGeometry sets the area inside the frame, so a frame, if the window has one, falls
        // outside the monitor.
        window->setGeometry(monitor.left, monitor.top, mw, mh);
        return;
    }
    // The size includes the frame because move() places the frame's corner. A window 800 wide on a
    // monitor spanning 1920 to 3840 goes to 1920 + 1120 / 2 = 2480.
    const RECT own = GetWindowRectOf(window);
    const int ww = own.right - own.left;
    const int wh = own.bottom - own.top;
    // Integer division toward zero, as the window manager's placing does.
    window->move(monitor.left + (mw - ww) / 2, monitor.top + (mh - wh) / 2);
}

void FitRectIntoRect(RECT& rect, const RECT& area)
{
    const int width = rect.right - rect.left;
    const int height = rect.bottom - rect.top;
    // The max comes last so that the left edge wins. In an area 0 to 1920, a rectangle at 1800 of
    // width 400 moves to 1520; one of width 2000 gets min(1800, -80) = -80, raised to 0.
    const int left = std::max(area.left, std::min(rect.left, area.right - width));
    const int top = std::max(area.top, std::min(rect.top, area.bottom - height));
    rect = RECT{left, top, left + width, top + height};
}

void FitRectToMonitor(RECT& rect)
{
    const std::vector<MonitorInfo> monitors = EnumDisplayMonitors();
    const int n = MonitorFromRectNearest(rect);
    if (n < 0 || n >= static_cast<int>(monitors.size()))
        return;
    FitRectIntoRect(rect, monitors[static_cast<size_t>(n)].monitor);
}

RECT GetWindowRectOf(const QWidget* window)
{
    if (!window)
        return RECT{};
    return FromQRect(window->frameGeometry());
}

int MonitorFromWindowNearest(const QWidget* window)
{
    if (!window)
        return -1;
    return MonitorFromRectNearest(GetWindowRectOf(window));
}

void GetWindowMonitorRect(RECT& out, const QWidget* window)
{
    // Cleared first, so a null window, whose index is -1, yields an empty rectangle.
    out = RECT{};
    const std::vector<MonitorInfo> monitors = EnumDisplayMonitors();
    const int n = MonitorFromWindowNearest(window);
    if (n >= 0 && n < static_cast<int>(monitors.size()))
        out = monitors[static_cast<size_t>(n)].monitor;
}

void FormatMonitorName(std::string& out, int number)
{
    char text[32];
    std::snprintf(text, sizeof text, "MONITOR %d", number);
    out = text;
}

void GetWindowTextString(std::string& out, const QWidget* window)
{
    out.clear();
    if (!window)
        return;
    out = QStringToAnsi(window->windowTitle());
}
