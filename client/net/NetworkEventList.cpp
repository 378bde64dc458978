/*
 * Decodes event messages and keeps the events in two separate queues. Add puts a copy of the
 * record into both: m_records, which GetAt and GetCount read by position, and m_undelivered, which
 * FetchNew empties. Clearing or overrunning one does not touch the other. All access to them goes
 * through the lock the list inherits.
 */
#include "client/net/NetworkEventList.h"

#include "client/net/MessageHeader.h"
#include "framework/LogWrapper.h"
#include "platform/base/ByteOrder.h"

#include <cstring>

namespace {

// An ANSI text of at most size bytes, ended by its first zero byte.
std::string ReadText(const BYTE* p, size_t size)
{
    const void* zero = std::memchr(p, 0, size);
    const size_t n = zero ? static_cast<size_t>(static_cast<const BYTE*>(zero) - p) : size;
    return std::string(reinterpret_cast<const char*>(p), n);
}

WORD ReadLe16(const BYTE* p) { return static_cast<WORD>(GetLe(p, 2)); }

} // namespace

BOOL ReadNetworkEvent(const BYTE* body, LONG length, CNetworkEventRecord& record, std::string& receiverPassword)
{
    // The exact length covers the fixed offsets below: the last field starts at 394 and ends at
    // 396. Bytes 0 to 127 are not read, and senderAddress is left as the caller had it.
    if (!body || length != kEventBodyLength)
        return FALSE;
    record.login = ReadText(body + 128, 32);
    record.password = ReadText(body + 160, 32);
    receiverPassword = ReadText(body + 192, 32);
    record.eventText = ReadText(body + 224, 128);
    record.source = ReadText(body + 352, 32);
    record.port = static_cast<DWORD>(ReadLe32(body + 384));
    record.loginOption = static_cast<DWORD>(ReadLe32(body + 388));
    record.actionKind = ReadLe16(body + 392);
    record.actionParameter = ReadLe16(body + 394);
    return TRUE;
}

void CNetworkEventList::Add(const CNetworkEventRecord& record)
{
    CAutoLock lock(*this);
    // With 4096 events waiting, three more drop the three oldest: one log line here,
    // m_droppedSinceFetch at 3 for the next FetchNew, and m_dropped raised by 3 for good.
    if (m_undelivered.size() >= kMaxUndelivered) {
        // Logged once per run of drops, not per event: the next fetch
        // reports how many went.
        if (m_droppedSinceFetch++ == 0)
            GetAppLog().LogAlwaysF("Event list: %zu events not taken; the oldest are dropped for new ones (\"%s\": "
                                   "\"%s\" first)",
                                   m_undelivered.size(), m_undelivered.front().source.c_str(),
                                   m_undelivered.front().eventText.c_str());
        ++m_dropped;
        m_undelivered.pop_front();
    }
    if (m_records.size() >= kMaxRecords)
        m_records.pop_front();
    m_records.push_back(record);
    m_undelivered.push_back(record);
    // The 22nd record first pushes out the oldest, so its index is 20 again. An index names a
    // position, and the record found there changes with later additions.
    m_added.NotifyValue(static_cast<LONG>(m_records.size() - 1));
}

BOOL CNetworkEventList::GetAt(int index, CNetworkEventRecord& record)
{
    CAutoLock lock(*this);
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return FALSE;
    record = m_records[static_cast<size_t>(index)];
    return TRUE;
}

int CNetworkEventList::GetCount()
{
    CAutoLock lock(*this);
    return static_cast<int>(m_records.size());
}

void CNetworkEventList::Clear()
{
    CAutoLock lock(*this);
    m_records.clear();
    m_cleared.Notify();
}

size_t CNetworkEventList::FetchNew(std::vector<CNetworkEventRecord>& out)
{
    CAutoLock lock(*this);
    if (m_droppedSinceFetch > 0) {
        GetAppLog().LogAlwaysF("Event list: %zu events were dropped before they were taken", m_droppedSinceFetch);
        m_droppedSinceFetch = 0;
    }
    const size_t n = m_undelivered.size();
    // m_records holds its own copies, so moving these out does not empty what GetAt returns.
    for (CNetworkEventRecord& r : m_undelivered)
        out.push_back(std::move(r));
    m_undelivered.clear();
    return n;
}

size_t CNetworkEventList::GetDroppedCount()
{
    CAutoLock lock(*this);
    return m_dropped;
}
