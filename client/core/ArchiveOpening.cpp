/*
 * Opens an archive on a worker thread and keeps a window informed through one message. Progress
 * reports and the end of Open post the same message, so its handler asks TakeProgress and
 * TakeResult which of them has news. The thread object has no lock, so Start, TakeResult and Join
 * belong on one thread.
 */
#include "client/core/ArchiveOpening.h"

#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"

// The archive's progress callback. Report runs on the worker, TakeValue on
// the window's thread; they meet only under m_lock.
class CArchiveOpening::CProgress final : public IProgressCallback {
public:
    CProgress(CArchiveOpening& owner, IUnknown* outer, DWORD intervalMs)
        : m_owner(owner), m_outer(outer), m_intervalMs(intervalMs)
    {
    }

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        // With an outer object, interface queries and reference counts are the outer object's, so
        // both appear as one COM object.
        if (m_outer)
            return m_outer->QueryInterface(iid, out);
        if (!out)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IID_IProgressCallback) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IProgressCallback*>(this);
        AddRef();
        return S_OK;
    }
    // The object lives as long as its owner: the count is only kept.
    ULONG AddRef() override { return m_outer ? m_outer->AddRef() : ++m_refs; }
    ULONG Release() override { return m_outer ? m_outer->Release() : --m_refs; }

    // The position is the count of items done.
    LONG Report(LONG, LONG position, LONG, LONG) override
    {
        const DWORD now = GetTickCount();
        {
            std::lock_guard lock(m_lock);
            // The first report passes. With an interval of 100 and the last one shown at 1000, a
            // report at 1100 is dropped and one at 1101 passes. Unsigned subtraction keeps this
            // right when the tick count wraps.
            if (m_shown && now - m_shownAt <= m_intervalMs)
                return 1;
            m_shown = true;
            m_shownAt = now;
            m_value = position;
            m_pending = true;
        }
        PostMessage(m_owner.m_window.load(), m_owner.m_message, 0, 0);
        return 1;
    }

    bool TakeValue(LONG& value)
    {
        std::lock_guard lock(m_lock);
        if (!m_pending)
            return false;
        m_pending = false;
        value = m_value;
        return true;
    }

private:
    CArchiveOpening& m_owner;
    IUnknown* m_outer;
    const DWORD m_intervalMs;
    std::atomic<ULONG> m_refs{1};
    std::mutex m_lock;
    // Guarded by m_lock:
    bool m_shown = false;
    DWORD m_shownAt = 0;
    LONG m_value = 0;
    bool m_pending = false;
};

CArchiveOpening::CArchiveOpening(UINT message, IUnknown* outer, DWORD progressIntervalMs)
    : m_message(message), m_pProgress(std::make_unique<CProgress>(*this, outer, progressIntervalMs))
{
}

CArchiveOpening::~CArchiveOpening()
{
    // The worker uses members of this object, and destroying a joinable std::thread would end the
    // program.
    Join();
}

void CArchiveOpening::SetWindow(HWND window)
{
    m_window = window;
}

IProgressCallback* CArchiveOpening::GetProgress()
{
    return m_pProgress.get();
}

// The path is copied into the thread but the archive is not, so it must outlive the worker.
// Another Start is refused until the previous worker has been joined.
bool CArchiveOpening::Start(IClientArchive* archive, const std::string& path)
{
    if (!archive || m_worker.joinable())
        return false;
    m_done = false;
    m_worker = std::thread([this, archive, path] {
        m_result = archive->Open(path.c_str(), 0, 1, 0, m_pProgress.get(), 0, 0);
        // The flag before the post: the message that wakes the window must
        // find Open returned.
        m_done = true;
        PostMessage(m_window.load(), m_message, 0, 0);
    });
    return true;
}

bool CArchiveOpening::TakeProgress(LONG& items)
{
    return m_pProgress->TakeValue(items);
}

bool CArchiveOpening::TakeResult(LONG& result)
{
    // Joining makes the worker unjoinable, so each result is handed out once, and not at all after
    // Join.
    if (!m_done.load() || !m_worker.joinable())
        return false;
    m_worker.join();
    result = m_result.load();
    return true;
}

void CArchiveOpening::Join()
{
    if (m_worker.joinable())
        m_worker.join();
}
