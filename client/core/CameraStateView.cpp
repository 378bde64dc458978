/*
 * Folds the view entries of one camera into one largest size, an active flag, a first-stream flag
 * and a stream mode. The changing methods update an entry under the lock and hand the new totals
 * to Apply, which stores and notifies what differs. A flag switched on goes to Apply directly,
 * while one switched off goes through Recalculate, because another entry may still hold it. The
 * getters return the stored totals without a scan.
 */
#include "client/core/CameraStateView.h"

#include <algorithm>
#include <atomic>

namespace {
// Atomics, so the size is read without a lock; 1920 x 1080 holds until SetPrimaryScreenSize is
// called.
std::atomic<int> g_screenWidth{1920};
std::atomic<int> g_screenHeight{1080};
} // namespace

void SetPrimaryScreenSize(int width, int height)
{
    g_screenWidth.store(width);
    g_screenHeight.store(height);
}

void GetPrimaryScreenSize(int& width, int& height)
{
    width = g_screenWidth.load();
    height = g_screenHeight.load();
}

// The size is copied once, so a later SetPrimaryScreenSize does not reach this object.
CCameraStateView::CCameraStateView() { GetPrimaryScreenSize(m_screenWidth, m_screenHeight); }

CCameraStateView::CCameraStateView(int screenWidth, int screenHeight)
    : m_screenWidth(screenWidth), m_screenHeight(screenHeight)
{
}

CCameraStateView::VIEW_ITEM* CCameraStateView::Find(Handle handle)
{
    for (VIEW_ITEM& item : m_entries)
        if (item.handle == handle)
            return &item;
    return nullptr;
}

CCameraStateView::Handle CCameraStateView::AddView(BOOL active, int width, int height)
{
    CAutoLock lock(m_lock);
    // Counting starts at 1, which keeps 0 free as the handle that names nothing.
    const Handle handle = m_nextHandle++;
    m_entries.push_back(VIEW_ITEM{handle, width, height, FALSE, active ? TRUE : FALSE});
    Recalculate();
    return handle;
}

BOOL CCameraStateView::RemoveView(Handle handle)
{
    CAutoLock lock(m_lock);
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->handle != handle)
            continue;
        // Must be worked out before the erase destroys the entry. An inactive 200 x 100 view
        // beside a 400 x 300 one holds up no total, so its removal needs no scan.
        const bool affects =
            it->active || it->firstStream || it->width == m_width || it->height == m_height;
        m_entries.erase(it);
        if (affects)
            Recalculate();
        return TRUE;
    }
    return FALSE;
}

BOOL CCameraStateView::SetViewActive(Handle handle, BOOL active)
{
    CAutoLock lock(m_lock);
    VIEW_ITEM* item = Find(handle);
    if (!item)
        return FALSE;
    // BOOL may carry any non-zero value; reduced to TRUE or FALSE, the comparison below treats 2
    // and 1 as the same state.
    active = active ? TRUE : FALSE;
    if (item->active == active)
        return TRUE;
    item->active = active;
    // One active entry settles the total, so no scan is needed.
    if (active)
        Apply(m_width, m_height, m_bFirstStream, TRUE);
    else
        Recalculate();
    return TRUE;
}

BOOL CCameraStateView::SetViewFirstStream(Handle handle, BOOL flag)
{
    CAutoLock lock(m_lock);
    VIEW_ITEM* item = Find(handle);
    if (!item)
        return FALSE;
    flag = flag ? TRUE : FALSE;
    if (item->firstStream == flag)
        return TRUE;
    item->firstStream = flag;
    if (flag)
        Apply(m_width, m_height, TRUE, m_bActive);
    else
        Recalculate();
    return TRUE;
}

BOOL CCameraStateView::SetViewSize(Handle handle, int width, int height)
{
    CAutoLock lock(m_lock);
    VIEW_ITEM* item = Find(handle);
    if (!item)
        return FALSE;
    if (item->width == width && item->height == height)
        return TRUE;
    // Both tests compare with the old totals, so they must come before the entry and the totals
    // change.
    const bool wasLargest = item->width == m_width || item->height == m_height;
    const bool grows = width > m_width || height > m_height;
    item->width = width;
    item->height = height;
    if (wasLargest)
        Recalculate();
    // With views of 400 x 300 and 200 x 100, resizing the second to 500 x 50 skips the scan and
    // applies 500 x 300. If Recalculate has already run, the totals include the new size and this
    // call changes nothing.
    if (grows)
        Apply(std::max(width, m_width), std::max(height, m_height), m_bFirstStream, m_bActive);
    return TRUE;
}

void CCameraStateView::Recalculate()
{
    // Width and height are maximised separately: 400 x 100 and 200 x 300 give 400 x 300. An empty
    // list gives 0 x 0 with both flags FALSE.
    int width = 0, height = 0;
    BOOL firstStream = FALSE, active = FALSE;
    for (const VIEW_ITEM& item : m_entries) {
        width = std::max(width, item.width);
        height = std::max(height, item.height);
        firstStream = firstStream || item.firstStream;
        active = active || item.active;
    }
    Apply(width, height, firstStream, active);
}

void CCameraStateView::Apply(int width, int height, BOOL firstStream, BOOL active)
{
    bool changed = false;
    if (width != m_width || height != m_height) {
        m_width = width;
        m_height = height;
        m_sizeNotify.Notify();
        changed = true;
    }
    if (firstStream != m_bFirstStream) {
        m_bFirstStream = firstStream;
        m_firstStreamNotify.Notify();
        changed = true;
    }
    if (active != m_bActive) {
        m_bActive = active;
        m_activeNotify.Notify();
        changed = true;
    }
    // The mode is derived after the totals are stored. On a 1920 x 1080 screen the limits are 760
    // x 390, so 760 x 390 gives 2 and 760 x 391 gives 1; the first-stream flag overrides the size.
    int mode = 1;
    if (m_bFirstStream)
        mode = 0;
    else if (m_width <= m_screenWidth / 2 - 200 && m_height <= m_screenHeight / 2 - 150)
        mode = 2;
    if (mode != m_streamMode) {
        m_streamMode = mode;
        m_streamModeNotify.Notify();
    }
    if (changed)
        m_anyChangeNotify.Notify();
}

BOOL CCameraStateView::IsWanted()
{
    CAutoLock lock(m_lock);
    return m_bActive && m_width >= 1 && m_height >= 1;
}

void CCameraStateView::GetSize(int& width, int& height)
{
    CAutoLock lock(m_lock);
    width = m_width;
    height = m_height;
}

BOOL CCameraStateView::GetFirstStreamFlag()
{
    CAutoLock lock(m_lock);
    return m_bFirstStream;
}

BOOL CCameraStateView::IsActive()
{
    CAutoLock lock(m_lock);
    return m_bActive;
}

int CCameraStateView::GetStreamMode()
{
    CAutoLock lock(m_lock);
    return m_streamMode;
}

int CCameraStateView::GetViewCount()
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_entries.size());
}
