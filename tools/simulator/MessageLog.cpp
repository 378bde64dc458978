/*
 * Keeps a bounded list of numbered records and lets threads wait for the ones they describe. Add
 * numbers and stores a record, trims the list, wakes the waiters and then calls the observer under
 * a lock of its own. WaitForSequence calls WaitFor for each step, and that calls WaitForCount for
 * one record. Progress is kept as sequence numbers, not positions, so trimming during a wait does
 * not disturb it. Results are copies and outlive the stored records.
 */
#include "tools/simulator/MessageLog.h"

#include <algorithm>

namespace zem::sim {

bool Match::operator()(const Record& r) const
{
    if (kind && r.kind != *kind)
        return false;
    if (channel && r.channel != *channel)
        return false;
    if (type && r.type != *type)
        return false;
    if (conn && r.conn != *conn)
        return false;
    // Runs last, so it sees only records that passed the other tests. Find and the waits call it
    // with m_lock held, so it must not call back into the log.
    return !where || where(r);
}

void MessageLog::Add(Record r)
{
    {
        std::lock_guard lock(m_lock);
        r.seq = m_nextSeq++;
        m_bytes += r.body.size();
        // Copied, not moved, because the observer still needs r below.
        m_records.push_back(r);
        Trim();
    }
    m_changed.notify_all();
    // Held during the call, so the observer must not call Add or SetObserver on this log. Reading
    // the log is possible, as m_lock is free again.
    std::lock_guard lock(m_observerLock);
    if (m_observer)
        m_observer(r);
}

void MessageLog::SetObserver(std::function<void(const Record&)> observer)
{
    std::lock_guard lock(m_observerLock);
    m_observer = std::move(observer);
}

void MessageLog::Trim()
{
    // The newest record stays even if its body alone exceeds the byte limit. With a limit of 100
    // bytes, bodies of 60 and 70 lose the 60.
    while (m_records.size() > 1 && (m_records.size() > m_limit || m_bytes > m_byteLimit)) {
        m_bytes -= m_records.front().body.size();
        m_records.pop_front();
    }
}

void MessageLog::Clear()
{
    std::lock_guard lock(m_lock);
    // m_nextSeq runs on, so an afterSeq taken before the clear still means the same point in time.
    m_records.clear();
    m_bytes = 0;
}

std::vector<Record> MessageLog::Snapshot() const
{
    std::lock_guard lock(m_lock);
    return {m_records.begin(), m_records.end()};
}

std::vector<Record> MessageLog::Find(const Match& m, std::uint64_t afterSeq) const
{
    std::lock_guard lock(m_lock);
    std::vector<Record> out;
    for (const auto& r : m_records)
        if (r.seq > afterSeq && m(r))
            out.push_back(r);
    return out;
}

std::uint64_t MessageLog::LastSeq() const
{
    std::lock_guard lock(m_lock);
    // 0 before the first record, which as afterSeq excludes nothing.
    return m_nextSeq - 1;
}

std::optional<Record> MessageLog::WaitFor(const Match& m, std::chrono::milliseconds timeout,
                                          std::uint64_t afterSeq) const
{
    auto found = WaitForCount(m, 1, timeout, afterSeq);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<Record> MessageLog::WaitForCount(const Match& m, std::size_t n, std::chrono::milliseconds timeout,
                                             std::uint64_t afterSeq) const
{
    std::vector<Record> out;
    std::uint64_t scanned = afterSeq;
    std::unique_lock lock(m_lock);
    // Fixed once, so wake-ups for records that do not match cannot lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Only look at records not yet scanned.
        for (const auto& r : m_records) {
            if (r.seq <= scanned)
                continue;
            scanned = r.seq;
            if (m(r))
                out.push_back(r);
            if (out.size() == n)
                return out;
        }
        // The lock is released while waiting. After a time-out, one more pass picks up records
        // added before the lock was regained.
        if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            for (const auto& r : m_records)
                if (r.seq > scanned && m(r) && out.size() < n)
                    out.push_back(r);
            return out;
        }
    }
}

std::vector<Record> MessageLog::WaitForSequence(const std::vector<Match>& steps, std::chrono::milliseconds timeout,
                                                std::uint64_t afterSeq) const
{
    std::vector<Record> out;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (const auto& step : steps) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // With no time left the wait is zero, yet a step can still match a record already in the
        // log.
        auto r = WaitFor(step, std::max(left, std::chrono::milliseconds(0)), afterSeq);
        if (!r)
            break;
        // The next step must match a later record, so one record cannot serve two steps.
        afterSeq = r->seq;
        out.push_back(std::move(*r));
    }
    return out;
}

void MessageLog::SetLimit(std::size_t records, std::size_t bodyBytes)
{
    std::lock_guard lock(m_lock);
    // At least one, in line with Trim, which never drops the last record.
    m_limit = records == 0 ? 1 : records;
    m_byteLimit = bodyBytes;
    Trim();
}

const char* ToString(EventKind k)
{
    switch (k) {
    case EventKind::Accepted: return "accepted";
    case EventKind::Message: return "message";
    case EventKind::LoggedIn: return "logged-in";
    case EventKind::Refused: return "refused";
    case EventKind::Closed: return "closed";
    case EventKind::Malformed: return "malformed";
    case EventKind::Listening: return "listening";
    }
    return "?";
}

const char* ToString(Channel c) { return c == Channel::Control ? "control" : "video"; }

} // namespace zem::sim
