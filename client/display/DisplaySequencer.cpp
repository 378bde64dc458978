#include "client/display/DisplaySequencer.h"

#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>

namespace {

// The layout that shows all n cameras together, for the counts that have one.
int AllCamerasPattern(int n)
{
    switch (n) {
    case 4:
        return 1;
    case 8:
        return 4;
    case 12:
    case 16:
        return 7;
    default:
        return -1;
    }
}

constexpr int kSequenceLayout = 1;

} // namespace

CDisplaySequencer::CDisplaySequencer(TickClock clock) : m_clock(clock ? std::move(clock) : SystemTickClock()) {}

void CDisplaySequencer::SetSurface(CDisplaySurface* surface)
{
    CAutoLock lock(m_lock);
    m_surface = surface;
}

void CDisplaySequencer::SetLayoutList(CLayoutList* list)
{
    CAutoLock lock(m_lock);
    m_list = list;
}

void CDisplaySequencer::SetNotifyTarget(HWND window, UINT message)
{
    CAutoLock lock(m_lock);
    m_notifyWindow = window;
    m_notifyMessage = message;
}

bool CDisplaySequencer::IsRunning() const
{
    CAutoLock lock(m_lock);
    return m_running;
}

void CDisplaySequencer::SetRunning(bool on)
{
    CAutoLock lock(m_lock);
    if (on != m_running) {
        m_running = on;
        m_nextSwitch = m_clock();
        if (m_notifyWindow && m_notifyMessage)
            PostMessage(m_notifyWindow, m_notifyMessage, on ? 1 : 0, 0);
    }
    // Starting shows the first layout at once, not a dwell time later.
    Cycle();
}

void CDisplaySequencer::OnTimer()
{
    CAutoLock lock(m_lock);
    Cycle();
}

void CDisplaySequencer::Cycle()
{
    if (!m_running || !m_surface)
        return;
    const DWORD now = m_clock();
    if (TickDiff(now, m_nextSwitch) >= 0) {
        CDisplayLayout layout;
        bool next = m_list && m_list->NextLayout(layout);
        // The cameras are read at every step, not once at the start: the
        // sequence is usually running before the servers have connected
        // (it is restored with the current layout), and cameras that come
        // later must join it.
        if (!next)
            next = MakeAutomaticLayout(&m_step, GetEnabledCameras(*m_surface), layout);
        if (next) {
            m_surface->SetLayout(kSequenceLayout, layout);
            m_nextSwitch = now + static_cast<DWORD>(layout.GetTime()) * 1000u;
            ++m_step;
        } else {
            // Nothing to show yet: look again at the next timer.
            m_nextSwitch = now;
        }
    }
    if (TickDiff(m_nextSwitch, now) > kWrapGuardMs)
        m_nextSwitch = now;
}

std::vector<int> CDisplaySequencer::GetEnabledCameras(const CDisplaySurface& surface)
{
    std::vector<int> cameras;
    for (int c = 0; c < kConnectionCount; ++c) {
        const DWORD mask = surface.GetConnectionCameraMask(c);
        if (!mask)
            continue;
        const int count = std::clamp(surface.GetConnectionCameraCount(c), 0, kCamerasPerConnection);
        for (int k = 0; k < count; ++k)
            if ((mask >> k) & 1u)
                cameras.push_back(c * kCamerasPerConnection + k);
    }
    return cameras;
}

bool CDisplaySequencer::MakeAutomaticLayout(int* step, const std::vector<int>& cameras, CDisplayLayout& layout)
{
    const int n = static_cast<int>(cameras.size());
    if (n == 0)
        return false;
    int p = *step % (n + 1);
    if (p < 0)
        p += n + 1;
    const int all = AllCamerasPattern(n);
    if (p == n && all < 0) {
        // No layout shows this many cameras together: on to the first
        // camera instead of a camera that is not enabled.
        ++*step;
        p = 0;
    }
    layout = CDisplayLayout(p == n ? all : 0, 0);
    for (int i = 0; i < kMaxCells; ++i)
        layout.ClearCell(i);
    if (p == n) {
        for (int i = 0; i < n; ++i)
            layout.SetCell(i, cameras[static_cast<size_t>(i)], 0);
    } else {
        layout.SetCell(0, cameras[static_cast<size_t>(p)], 0);
    }
    return true;
}
