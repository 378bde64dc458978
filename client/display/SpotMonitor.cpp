/*
 * Keeps a list of cameras in arrival order and turns it into a layout on the surface.
 * OnCameraEvent adds cameras and moves their deadlines, while OnTimer lets Expire remove those
 * whose time is over. Both call Apply only when the list itself changed, and Apply rebuilds the
 * whole working layout from the list. The public methods take the lock; Expire and Apply rely on
 * their caller holding it.
 */
#include "client/display/SpotMonitor.h"

#include "client/display/DisplaySurface.h"

#include <algorithm>

namespace {

constexpr int kSpotLayout = 0;

} // namespace

CSpotMonitor::CSpotMonitor(TickClock clock) : m_clock(clock ? std::move(clock) : SystemTickClock()) {}

void CSpotMonitor::SetSurface(CDisplaySurface* surface)
{
    CAutoLock lock(m_lock);
    m_surface = surface;
}

void CSpotMonitor::SetMode(int mode)
{
    CAutoLock lock(m_lock);
    m_mode = mode;
}

int CSpotMonitor::GetMode() const
{
    CAutoLock lock(m_lock);
    return m_mode;
}

void CSpotMonitor::SetMinTime(int seconds)
{
    CAutoLock lock(m_lock);
    m_minTime = std::max(seconds, 1);
}

void CSpotMonitor::SetMaxTime(int seconds)
{
    CAutoLock lock(m_lock);
    m_maxTime = std::max(seconds, 1);
}

int CSpotMonitor::GetMinTime() const
{
    CAutoLock lock(m_lock);
    return m_minTime;
}

int CSpotMonitor::GetMaxTime() const
{
    CAutoLock lock(m_lock);
    return m_maxTime;
}

void CSpotMonitor::SetEnabled(bool on)
{
    CAutoLock lock(m_lock);
    // The saved layout index is kept, so if the surface is still on the working layout when
    // cameras are listed again, it can still return to the earlier one.
    if (!on)
        m_entries.clear();
    m_enabled = on;
}

bool CSpotMonitor::IsEnabled() const
{
    CAutoLock lock(m_lock);
    return m_enabled;
}

std::vector<int> CSpotMonitor::GetCameras() const
{
    CAutoLock lock(m_lock);
    std::vector<int> cameras;
    cameras.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        cameras.push_back(e.camera);
    return cameras;
}

int CSpotMonitor::GetSavedLayout() const
{
    CAutoLock lock(m_lock);
    return m_savedLayout;
}

int CSpotMonitor::PatternForCount(int n)
{
    if (n <= 1)
        return 0;
    if (n <= 4)
        return 1;
    if (n <= 9)
        return 4;
    if (n <= 16)
        return 7;
    if (n <= 25)
        return 8;
    return 9;
}

void CSpotMonitor::OnCameraEvent(int camera, bool active)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    // Switched off, the timer expires nothing: a camera listed now would
    // stay on screen for good.
    if (!m_enabled)
        return;
    const DWORD now = m_clock();
    auto listed = std::find_if(m_entries.begin(), m_entries.end(), [camera](const Entry& e) { return e.camera == camera; });
    // An end report for a camera that is not listed changes nothing.
    if (!active) {
        // Ended: the camera stays until its minimum time is over.
        if (listed != m_entries.end())
            listed->maxEnd = listed->minEnd;
        return;
    }
    // With the default 1 and 10 seconds, a report at tick 50000 gives ends at 51000 and 60000. If
    // the event ends at 50300, maxEnd becomes 51000 and the first expiry run after that drops the
    // camera. Unsigned sums may wrap, which TickDiff allows for.
    const DWORD minEnd = now + static_cast<DWORD>(m_minTime) * 1000u;
    const DWORD maxEnd = now + static_cast<DWORD>(m_maxTime) * 1000u;
    // A renewed camera keeps its place in the list, so the screen needs no new layout.
    if (listed != m_entries.end()) {
        listed->minEnd = minEnd;
        listed->maxEnd = maxEnd;
        return;
    }
    m_entries.push_back(Entry{camera, minEnd, maxEnd, 0, false});
    Apply();
}

void CSpotMonitor::OnTimer()
{
    CAutoLock lock(m_lock);
    const DWORD now = m_clock();
    if (!m_enabled || now - m_lastRun <= kExpiryPeriodMs)
        return;
    if (Expire(now))
        Apply();
    m_lastRun = now;
}

bool CSpotMonitor::Expire(DWORD now)
{
    if (m_mode == 0) {
        // remove_if keeps the order of the remaining cameras, so they move up into the freed cells
        // when Apply runs.
        const auto gone = std::remove_if(m_entries.begin(), m_entries.end(),
                                         [now](const Entry& e) { return TickDiff(e.maxEnd, now) < 0; });
        const bool removed = gone != m_entries.end();
        m_entries.erase(gone, m_entries.end());
        return removed;
    }
    if (m_entries.empty())
        return false;
    // A turn begins at the first expiry run that finds the camera in front, not when its event
    // arrived, so time spent waiting in the list does not shorten it. Later reports do not extend
    // turnEnd. A camera whose turn is over leaves even if its event is still active, and its next
    // active report puts it at the back.
    Entry& first = m_entries.front();
    if (!first.turnStarted) {
        first.turnStarted = true;
        first.turnEnd = now + static_cast<DWORD>(m_minTime) * 1000u;
    }
    if (TickDiff(first.turnEnd, now) >= 0)
        return false;
    m_entries.erase(m_entries.begin());
    return true;
}

void CSpotMonitor::Apply()
{
    if (!m_surface)
        return;
    // The working layout is never noted as the one to return to. This must be read before
    // SetLayout below replaces what the surface shows.
    const int current = m_surface->GetCurrentLayoutIndex();
    if (current != kSpotLayout)
        m_savedLayout = current;
    if (m_entries.empty()) {
        if (m_savedLayout >= 0) {
            m_surface->SelectLayout(m_savedLayout);
            m_savedLayout = -1;
        }
        return;
    }
    // Cameras beyond the last cell stay listed and get a cell once earlier ones expire.
    const size_t shown = m_mode == 0 ? std::min(m_entries.size(), static_cast<size_t>(kMaxCells)) : 1;
    // Cells past the last camera stay empty: filled with made-up camera
    // numbers they would show real cameras of some connection.
    CDisplayLayout layout(m_mode == 0 ? PatternForCount(static_cast<int>(m_entries.size())) : 0, 0);
    for (int i = 0; i < kMaxCells; ++i)
        layout.ClearCell(i);
    for (size_t i = 0; i < shown; ++i)
        layout.SetCell(static_cast<int>(i), m_entries[i].camera, 0);
    m_surface->SetLayout(kSpotLayout, layout);
}
