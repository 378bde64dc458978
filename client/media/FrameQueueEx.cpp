#include "client/media/FrameQueueEx.h"

#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"

CFrameQueueEx::CFrameQueueEx(LONG max)
    : m_hEvent(CreateEvent(nullptr, FALSE, FALSE, nullptr)), m_nMax(max)
{
}

CFrameQueueEx::~CFrameQueueEx()
{
    if (m_hEvent)
        CloseHandle(m_hEvent);
}

HRESULT CFrameQueueEx::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IFrameQueueEx) {
        *out = static_cast<IFrameQueueEx*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

BOOL CFrameQueueEx::IsEmpty()
{
    CAutoLock lock(m_lock);
    return m_entries.empty() ? 1 : 0;
}

BOOL CFrameQueueEx::Push(IFrame* frame, UINT_PTR tag)
{
    if (!frame)
        return 0;
    BOOL taken = 0;
    bool wake = true;
    {
        CAutoLock lock(m_lock);
        if (static_cast<LONG>(m_entries.size()) < m_nMax) {
            m_entries.push_back(CEntry{frame, tag});
            frame->AddRef();
            taken = 1;
        }
        if (m_bWakeOnlyWhenWaiting) {
            // A consumer that is draining will come back for this entry.
            wake = m_bConsumerWaiting;
            m_bConsumerWaiting = false;
        }
    }
    // Woken even when refused: the consumer is behind and should drain.
    if (wake)
        SetEvent(m_hEvent);
    return taken;
}

BOOL CFrameQueueEx::Pop(IFrame** frame, UINT_PTR* tag)
{
    CEntry entry{nullptr, 0};
    {
        CAutoLock lock(m_lock);
        if (!m_entries.empty()) {
            entry = m_entries.front();
            m_entries.pop_front();
        } else {
            // The consumer goes to sleep now: the next Push must wake it.
            m_bConsumerWaiting = true;
        }
    }
    if (frame)
        *frame = entry.pFrame;
    else if (entry.pFrame)
        entry.pFrame->Release();
    if (tag)
        *tag = entry.tag;
    return entry.pFrame ? 1 : 0;
}

void CFrameQueueEx::Clear()
{
    // One entry at a time, each frame released outside the lock: the
    // producers are held up only for single pops.
    for (;;) {
        IFrame* frame = nullptr;
        if (!Pop(&frame, nullptr))
            break;
        frame->Release();
    }
}

void CFrameQueueEx::SetMax(LONG max)
{
    CAutoLock lock(m_lock);
    m_nMax = max < 1 ? 1 : max;
}

LONG CFrameQueueEx::GetMax()
{
    CAutoLock lock(m_lock);
    return m_nMax;
}

void CFrameQueueEx::SetWakeOnlyWhenWaiting()
{
    CAutoLock lock(m_lock);
    m_bWakeOnlyWhenWaiting = true;
}

LONG CFrameQueueEx::GetCount()
{
    CAutoLock lock(m_lock);
    return static_cast<LONG>(m_entries.size());
}
