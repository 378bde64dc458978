/*
 * Keeps a list of servers to probe and works through it one probe at a time. Each tick matches the
 * list against the address book, counts the due times down, and starts a probe for one due entry.
 * The result comes back through OnProbeResult, which updates the host's state and, after a failed
 * periodic probe, queues rechecks. While m_bBusy is set ticks return at once, so due times stand
 * still and the list does not change under a running probe.
 */
#include "client/net/SynopticTable.h"

#include "framework/RegStorage.h"
#include "platform/msg/MessageQueue.h"

#include <algorithm>
#include <climits>

namespace {

// Times are kept in 32-bit milliseconds; minutes and seconds from the
// settings are multiplied out in 64 bits and held at the 32-bit range, so a
// large period means "rarely", never a negative due that probes every tick.
int ClampMs(long long ms)
{
    return static_cast<int>(std::clamp<long long>(ms, INT_MIN, INT_MAX));
}

} // namespace

CSynopticTable::CSynopticTable(const CAddressBook1& book, UINT tickTimerMs, UINT probeTimeoutMs)
    : m_book(book), m_tickTimerMs(tickTimerMs), m_probeTimeoutMs(probeTimeoutMs),
      m_wnd(static_cast<CNotifyTarget2*>(this))
{
    Load();
    if (m_bActive)
        Start();
    else
        Stop();
}

CSynopticTable::~CSynopticTable()
{
    // The timer is killed directly and not through Stop, which would clear m_bActive and make Save
    // store the table as inactive.
    KillTimer(m_wnd.GetSafeHwnd(), kTickTimer);
    m_pProbe.reset();
    Save();
    m_wnd.SetTarget(nullptr);
    m_wnd.DestroyWindow();
}

void CSynopticTable::Start()
{
    SetTimer(m_wnd.GetSafeHwnd(), kTickTimer, m_tickTimerMs, nullptr);
    m_bActive = TRUE;
}

void CSynopticTable::Stop()
{
    KillTimer(m_wnd.GetSafeHwnd(), kTickTimer);
    m_bActive = FALSE;
}

// Recheck entries are passed over: their state is only a copy, and OnProbeResult writes results to
// periodic entries alone.
int CSynopticTable::GetStateForHost(const CAddress1& record) const
{
    for (const CEntry& e : m_entries)
        if (e.kind == kPeriodic && e.server.m_host == record.m_host)
            return e.state;
    return kNotTested;
}

LRESULT CSynopticTable::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_TIMER && wParam == kTickTimer)
        Tick();
    return 1;
}

void CSynopticTable::Tick()
{
    if (m_bBusy)
        return;
    for (CEntry& e : m_entries)
        e.seen = false;
    for (int i = 0; i < m_book.GetCount(); ++i) {
        const CAddress1& record = m_book.GetAt(i);
        if (!record.m_synopticCheck)
            continue;
        bool matched = false;
        // No break after a match: the host's recheck entries must be marked too, or the loop below
        // would erase them.
        for (CEntry& e : m_entries) {
            if (e.server.m_host == record.m_host) {
                e.seen = true;
                matched = true;
            }
        }
        if (!matched)
            m_entries.push_back(CEntry{record, 0, true, kPeriodic, kNotTested});
    }
    // Runs backwards so that erasing does not shift entries still to be visited. The cast to 64
    // bits matters because kTickMs is unsigned: 0 - 2000 in 32 bits would be 4294965296, not
    // -2000.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (!m_entries[i].seen)
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
        else
            m_entries[i].due = ClampMs(static_cast<long long>(m_entries[i].due) - kTickMs);
    }
    size_t chosen = m_entries.size();
    // The last due entry wins, which favours rechecks, as they are appended behind the periodic
    // entries that exist then.
    for (size_t i = m_entries.size(); i-- > 0;) {
        if (m_entries[i].due <= 0) {
            chosen = i;
            break;
        }
    }
    if (chosen == m_entries.size())
        return;
    CEntry& entry = m_entries[chosen];
    // With a period of 1 minute, 3 entries give max(6000, 60000) = 60000 ms, while 40 entries give
    // 80000 ms. Waiting rechecks count as entries too.
    const long long cycle = static_cast<long long>(m_entries.size()) * kTickMs;
    const long long period = static_cast<long long>(m_nPeriod) * 60000;
    entry.due = ClampMs(std::max(cycle, period));
    entry.state = kChecking;
    // Kind and server are copied out first, because the erase below leaves the reference entry
    // invalid.
    m_nCurrentKind = entry.kind;
    const CAddress1 server = entry.server;
    if (entry.kind == kRecheck)
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(chosen));
    StartProbe(server);
}

// The finished probe is replaced here and not in OnProbeResult, which is called from inside that
// probe.
void CSynopticTable::StartProbe(const CAddress1& server)
{
    if (m_pProbe && !m_pProbe->IsIdle())
        return;
    m_pProbe.reset();
    m_bBusy = TRUE;
    m_probed = server;
    m_pProbe = std::make_unique<CSynopticSocket>(static_cast<ISynopticProbeSink&>(*this), m_probeTimeoutMs);
    m_pProbe->Start(server.m_host, server.m_port);
}

void CSynopticTable::OnProbeResult(BOOL reachable)
{
    m_bBusy = FALSE;
    const int state = reachable ? kActive : kInactive;
    // Failed entries are copied and handled after the loop, since ScheduleRechecks adds to and
    // erases from m_entries.
    std::vector<CEntry> failed;
    for (size_t i = m_entries.size(); i-- > 0;) {
        CEntry& e = m_entries[i];
        if (e.kind != kPeriodic || e.server.m_host != m_probed.m_host)
            continue;
        e.state = state;
        if (!reachable && m_nCurrentKind == kPeriodic)
            failed.push_back(e);
    }
    for (const CEntry& e : failed)
        ScheduleRechecks(e);
}

// Periodic entries are moved back by one tick per recheck, 4000 ms for two, to leave room for
// them. Older rechecks of the same server are dropped so that they do not pile up. With a recheck
// time of 5 s the new ones are due after 5000 and 10000 ms, which is the third and fifth counted
// tick.
void CSynopticTable::ScheduleRechecks(const CEntry& failed)
{
    const long long delay = static_cast<long long>(m_nRecheckCount) * kTickMs;
    for (CEntry& e : m_entries)
        if (e.kind == kPeriodic)
            e.due = ClampMs(e.due + delay);
    std::erase_if(m_entries,
                  [&](const CEntry& e) { return e.kind == kRecheck && e.server.SameId(failed.server); });
    for (int i = 1; i <= m_nRecheckCount; ++i) {
        const long long due = static_cast<long long>(m_nRecheckTime) * i * 1000;
        m_entries.push_back(CEntry{failed.server, ClampMs(due), failed.seen, kRecheck, failed.state});
    }
}

// A value that cannot be read leaves the member at its initial setting: 1 minute, 2 rechecks, 5 s,
// inactive.
void CSynopticTable::Load()
{
    CRegStorage store(kRegistryKey);
    DWORD value = 0;
    if (store.ReadDword("Period", &value))
        m_nPeriod = static_cast<int>(value);
    if (store.ReadDword("RecheckCount", &value))
        m_nRecheckCount = static_cast<int>(value);
    if (store.ReadDword("RecheckTime", &value))
        m_nRecheckTime = static_cast<int>(value);
    if (store.ReadDword("Active", &value))
        m_bActive = value ? TRUE : FALSE;
}

void CSynopticTable::Save()
{
    CRegStorage store(kRegistryKey);
    if (!store.IsOpen())
        return;
    store.Clear();
    store.WriteDword("Period", static_cast<DWORD>(m_nPeriod));
    store.WriteDword("RecheckCount", static_cast<DWORD>(m_nRecheckCount));
    store.WriteDword("RecheckTime", static_cast<DWORD>(m_nRecheckTime));
    store.WriteDword("Active", m_bActive ? 1 : 0);
}
