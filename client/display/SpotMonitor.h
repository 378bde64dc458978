#pragma once
// Shows the cameras with an active event (alarm, motion) on a display
// surface for a limited time. While cameras are listed, the surface's working
// layout (layout 0) shows them; when the list runs empty the surface goes
// back to the layout it showed before the first of them came.
//
// Each listed camera has a minimum-time end and a maximum-time end, renewed
// by every report of its event; an event that ends pulls the maximum end in
// to the minimum end. Mode 0 shows all listed cameras together (the pattern
// by their number, cells past the last camera empty) and drops each one at
// its maximum end. Any other mode shows the first listed camera alone, for
// the minimum time from when its turn began, then the next.
//
// Expiry runs at most once per 1000 ms of the clock (GetTickCount by
// default); ticks are compared by signed difference, so the counter's wrap
// changes nothing.
//
// Threads: the monitor's lock guards the list and the settings; it calls the
// surface (which takes its own lock) while holding it. Events and the timer
// come from the GUI thread.

#include "client/display/DisplayClock.h"
#include "client/display/DisplayLayout.h"
#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <vector>

class CDisplaySurface;

class CSpotMonitor {
public:
    static constexpr DWORD kExpiryPeriodMs = 1000;

    // A null clock reads GetTickCount.
    explicit CSpotMonitor(TickClock clock = nullptr);
    CSpotMonitor(const CSpotMonitor&) = delete;
    CSpotMonitor& operator=(const CSpotMonitor&) = delete;

    // Not owned; must outlive its use here (set null first).
    void SetSurface(CDisplaySurface* surface);
    // 0: all listed cameras together; any other value: one at a time.
    void SetMode(int mode);
    int GetMode() const;
    // Seconds, at least 1.
    void SetMinTime(int seconds);
    void SetMaxTime(int seconds);
    int GetMinTime() const;
    int GetMaxTime() const;
    // Turning off empties the list; the surface keeps what it shows.
    void SetEnabled(bool on);
    bool IsEnabled() const;

    // A camera (connection x 32 + camera, 0..2047; others are ignored)
    // reports its event as active or ended.
    void OnCameraEvent(int camera, bool active);
    // The owner's periodic timer.
    void OnTimer();

    // The listed cameras in arrival order.
    std::vector<int> GetCameras() const;
    // The layout index to go back to, -1 for none.
    int GetSavedLayout() const;

    // The pattern that shows n cameras together: 0 for 1, 1 for 2..4, 4 for
    // 5..9, 7 for 10..16, 8 for 17..25, 9 beyond.
    static int PatternForCount(int n);

private:
    struct Entry {
        int camera = 0;
        DWORD minEnd = 0;
        DWORD maxEnd = 0;
        DWORD turnEnd = 0;
        bool turnStarted = false;
    };

    // Lock held. Expire: true when an entry was removed.
    bool Expire(DWORD now);
    void Apply();

    TickClock m_clock;
    mutable CCriticalSection m_lock;
    // Guarded by m_lock:
    CDisplaySurface* m_surface = nullptr;
    bool m_enabled = true;
    int m_savedLayout = -1;
    DWORD m_lastRun = 0;
    int m_minTime = 1;
    int m_maxTime = 10;
    int m_mode = 0;
    std::vector<Entry> m_entries;
};
