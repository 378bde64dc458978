/*
 * Push runs each frame through the key-frame filter, appends it with its KiB size and lets
 * DropExcess shed old groups; Pop hands out the front entry once it is released and, for a key
 * frame, once a later group exists. The entry list, the per-camera sums and the filter change
 * together under the lock, while the KiB sum is mirrored in a process-wide atomic, so one camera's
 * backlog can make another drop or hand on frames early.
 */
#include "client/media/FrameSequencer.h"

#include "platform/sync/SystemInfo.h"

#include <atomic>

namespace {

constexpr LONGLONG kMaxLimitKiB = 524288; // 512 MiB

std::atomic<LONGLONG> g_totalKiB{0};
std::atomic<LONGLONG> g_limitKiB{kMaxLimitKiB};

LONG FrameKiB(IFrame* frame)
{
    // Widened to 64 bits first so that adding 1023 cannot wrap; a capacity of 1025 counts as 2
    // KiB.
    return static_cast<LONG>((static_cast<LONGLONG>(frame->GetCapacity()) + 1023) / 1024);
}

bool AboveLimit()
{
    return g_totalKiB.load(std::memory_order_relaxed) > g_limitKiB.load(std::memory_order_relaxed);
}

} // namespace

LONGLONG InitFrameMemoryLimit()
{
    MEMORYSTATUSEX ms{};
    // GlobalMemoryStatusEx fails unless dwLength is set beforehand; on failure the cap serves as
    // the limit.
    ms.dwLength = sizeof ms;
    const LONGLONG limit = GlobalMemoryStatusEx(&ms) ? ComputeFrameMemoryLimitKiB(ms.ullTotalPhys) : kMaxLimitKiB;
    SetFrameMemoryLimitKiB(limit);
    return limit;
}

LONGLONG ComputeFrameMemoryLimitKiB(ULONGLONG totalPhysicalBytes)
{
    // A quarter of the memory, counted in KiB.
    const LONGLONG quarter = static_cast<LONGLONG>(totalPhysicalBytes / 4096);
    // 1 GiB gives 262144 KiB; from 2 GiB upwards the cap applies.
    return quarter < kMaxLimitKiB ? quarter : kMaxLimitKiB;
}

LONGLONG GetFrameMemoryLimitKiB()
{
    return g_limitKiB.load();
}

void SetFrameMemoryLimitKiB(LONGLONG limit)
{
    g_limitKiB.store(limit);
}

LONGLONG GetFrameMemoryTotalKiB()
{
    return g_totalKiB.load();
}

CFrameSequencer::CFrameSequencer() = default;

CFrameSequencer::~CFrameSequencer()
{
    // The frames are the owner's to release (Clear); only the process-wide
    // count is put right so that the other cameras are not held back.
    g_totalKiB -= m_nKiB;
}

BOOL CFrameSequencer::Push(IFrame* frame)
{
    CAutoLock lock(m_lock);
    IFrame* passed = m_filter.Filter(frame);
    if (!passed)
        return 0;
    IFrameMeta* meta = passed->GetMeta();
    const bool marked = meta->GetFlags() != 0;
    // Released entries always form the front part of the queue, because a mark reaches back over
    // everything before it. The walk from the newest entry can therefore stop at the first
    // released one.
    if (marked) {
        // The mark releases every earlier frame that is still held.
        for (auto it = m_entries.rbegin(); it != m_entries.rend() && !it->bReleased; ++it) {
            it->bReleased = true;
            it->pFrame->GetMeta()->SetFlags(1);
        }
    }
    const LONG kib = FrameKiB(passed);
    // The filter's reference becomes the entry's.
    m_entries.push_back(CEntry{passed, IsKeyFrameType(meta->GetType()), marked, kib});
    ++m_nCount;
    m_nKiB += kib;
    g_totalKiB += kib;
    DropExcess();
    return 1;
}

LONG CFrameSequencer::NextGroupPosition() const
{
    LONG position = 0;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it, ++position) {
        if (position > 0 && it->bKey)
            return position;
    }
    return 0;
}

void CFrameSequencer::RemoveOldest()
{
    // Needs a non-empty queue. The stored size is subtracted, so the sums lose exactly what Push
    // added.
    CEntry entry = m_entries.front();
    m_entries.pop_front();
    --m_nCount;
    m_nKiB -= entry.nKiB;
    g_totalKiB -= entry.nKiB;
    entry.pFrame->Release();
}

void CFrameSequencer::DropExcess()
{
    while (!m_entries.empty() && !m_entries.front().bReleased && (AboveLimit() || m_nCount > kDepth)) {
        const LONG next = NextGroupPosition();
        if (next == 0)
            return;
        // With K D D K D, next is 3 and 5 - 3 exceeds kDepth, so three entries go. The newest
        // group always stays, even above the limit, because next is then 0.
        if (!(m_nCount - next > kDepth || AboveLimit()))
            return;
        // The oldest group goes whole: its delta frames are useless without
        // its key frame.
        for (LONG i = 0; i < next; ++i)
            RemoveOldest();
        if (m_entries.empty())
            m_filter.ClearPass();
    }
}

BOOL CFrameSequencer::Pop(IFrame** frame)
{
    if (!frame)
        return 0;
    *frame = nullptr;
    CAutoLock lock(m_lock);
    if (m_entries.empty() || !m_entries.front().bReleased)
        return 0;
    if (m_entries.front().bKey) {
        // A group leaves only once the next one has begun (it is complete).
        const LONG next = NextGroupPosition();
        if (next <= 0)
            return 0;
        // For K D D K, next is 3 and the count 4 reaches kDepth + 3. The delta frames behind a
        // popped key frame skip this check.
        if (!(AboveLimit() || m_nCount >= kDepth + next))
            return 0;
    }
    CEntry entry = m_entries.front();
    m_entries.pop_front();
    --m_nCount;
    m_nKiB -= entry.nKiB;
    g_totalKiB -= entry.nKiB;
    *frame = entry.pFrame;
    return 1;
}

void CFrameSequencer::Clear()
{
    CAutoLock lock(m_lock);
    while (!m_entries.empty())
        RemoveOldest();
    m_filter.ClearPass();
}

void CFrameSequencer::SkipToKeyFrame()
{
    CAutoLock lock(m_lock);
    while (!m_entries.empty() && !m_entries.front().bKey)
        RemoveOldest();
    if (m_entries.empty())
        m_filter.ClearPass();
}

LONG CFrameSequencer::GetCount()
{
    CAutoLock lock(m_lock);
    return m_nCount;
}

LONGLONG CFrameSequencer::GetKiB()
{
    CAutoLock lock(m_lock);
    return m_nKiB;
}
