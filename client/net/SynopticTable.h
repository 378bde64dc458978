#pragma once
// CSynopticTable: tests in the background whether the servers of the
// address book whose synoptic check is set can be reached, without logging
// in to them. One probe (CSynopticSocket) at a time, started from a 2-second
// tick; each server is probed again after the period, or after number of
// servers x 2 s when that is longer, so many servers stretch the cycle
// instead of overlapping probes. After a failed periodic probe the server is
// rechecked a few times at short intervals.
//
// Servers are matched by their host text (exact); two records with the same
// host share one entry and one state.
//
// Registry: key "SynopticTable" below the settings root; DWORD values
// "Period" (minutes), "RecheckCount", "RecheckTime" (seconds) and "Active",
// read at construction and written at destruction.
//
// Everything runs on the thread that made the table (the GUI thread): its
// timer, the probe's lookup result and socket notifications arrive there,
// and nothing of it waits.

#include "client/core/AddressBook1.h"
#include "client/net/SynopticSocket.h"
#include "framework/NotifyWnd.h"

#include <memory>
#include <vector>

class CSynopticTable : private CNotifyTarget2, private ISynopticProbeSink {
public:
    static constexpr UINT_PTR kTickTimer = 9997;
    static constexpr UINT kTickMs = 2000;
    static constexpr const char* kRegistryKey = "SynopticTable";

    enum State : int { kNotTested = 0, kActive = 1, kChecking = 2, kInactive = 4 };
    enum Kind : int { kPeriodic = 1, kRecheck = 2 };

    struct CEntry {
        CAddress1 server;
        int due = 0; // milliseconds left until it may be probed
        bool seen = false;
        int kind = kPeriodic;
        int state = kNotTested;
    };

    // The book must outlive the table. The tick's timer period and the
    // probe's time-out are the program's (2 s, 60 s) unless a test asks for
    // shorter ones; the due times count 2 s per tick either way.
    explicit CSynopticTable(const CAddressBook1& book, UINT tickTimerMs = kTickMs,
                            UINT probeTimeoutMs = CSynopticSocket::kDefaultTimeoutMs);
    ~CSynopticTable();
    CSynopticTable(const CSynopticTable&) = delete;
    CSynopticTable& operator=(const CSynopticTable&) = delete;

    void Start();
    void Stop();
    BOOL IsActive() const { return m_bActive; }
    void SetActive(BOOL active) { m_bActive = active ? TRUE : FALSE; }
    int GetPeriod() const { return m_nPeriod; }
    void SetPeriod(int minutes) { m_nPeriod = minutes; }
    int GetRecheckCount() const { return m_nRecheckCount; }
    void SetRecheckCount(int count) { m_nRecheckCount = count; }
    int GetRecheckTime() const { return m_nRecheckTime; }
    void SetRecheckTime(int seconds) { m_nRecheckTime = seconds; }

    // The state of the server's entry (by host), kNotTested when it has none.
    int GetStateForHost(const CAddress1& record) const;

    // One tick, as the timer runs it; for tests that step the table.
    void Tick();
    BOOL IsBusy() const { return m_bBusy; }
    const std::vector<CEntry>& GetEntries() const { return m_entries; }

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnProbeResult(BOOL reachable) override;
    void StartProbe(const CAddress1& server);
    void ScheduleRechecks(const CEntry& failed);
    void Load();
    void Save();

    const CAddressBook1& m_book;
    const UINT m_tickTimerMs;
    const UINT m_probeTimeoutMs;
    CNotifyWnd2 m_wnd;
    BOOL m_bActive = FALSE;
    int m_nPeriod = 1;
    int m_nRecheckCount = 2;
    int m_nRecheckTime = 5;
    BOOL m_bBusy = FALSE;
    int m_nCurrentKind = 0;
    CAddress1 m_probed; // the server of the running or last probe
    std::unique_ptr<CSynopticSocket> m_pProbe;
    std::vector<CEntry> m_entries;
};
