#pragma once
// Cycles the sequence layout (layout 1) of a display surface: through the
// saved layouts of a CLayoutList in list order, each for its own dwell time,
// or, when none is saved, through the automatic sequence of the surface's
// enabled cameras (MakeAutomaticLayout), 5 seconds each.
//
// Running: SetRunning(true) switches at once; every OnTimer (the owner's
// periodic timer, once a second) switches when the current layout's dwell
// time is over. Stopping leaves the last layout on screen. A change of the
// running flag is posted to the notify window (wParam the new flag, lParam 0).
//
// The tick comes from the clock given at construction (GetTickCount by
// default); due times are compared by signed difference, so the sequence
// runs on across the counter's wrap. A due time more than 99,999,000 ms ahead
// (a clock set back) is pulled in to now.
//
// Threads: the sequencer's lock guards its members; it calls the layout list
// and the surface (each with its own lock) while holding it. Used from the
// GUI thread (timer, layout changes, dialogs).

#include "client/display/DisplayClock.h"
#include "client/display/DisplayLayout.h"
#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <vector>

class CDisplaySurface;
class CLayoutList;

class CDisplaySequencer {
public:
    static constexpr std::int32_t kWrapGuardMs = 99'999'000;

    // A null clock reads GetTickCount.
    explicit CDisplaySequencer(TickClock clock = nullptr);
    CDisplaySequencer(const CDisplaySequencer&) = delete;
    CDisplaySequencer& operator=(const CDisplaySequencer&) = delete;

    // Neither is owned; each must outlive its use here (set null first).
    void SetSurface(CDisplaySurface* surface);
    void SetLayoutList(CLayoutList* list);
    // Window 0 or message 0: no notice.
    void SetNotifyTarget(HWND window, UINT message);

    void SetRunning(bool on);
    bool IsRunning() const;
    void OnTimer();

    // The surface's enabled cameras (connection x 32 + camera), in number
    // order: those within each connection's camera count whose mask bit is set.
    static std::vector<int> GetEnabledCameras(const CDisplaySurface& surface);
    // The automatic layout of a step over the enabled cameras: p = step mod
    // (n + 1) shows camera p alone (pattern 0, the other cells empty); p = n
    // shows them all together when n is 4, 8, 12 or 16 (patterns 1, 4, 7, 7,
    // cells past the last camera empty). For other counts there is no step
    // p = n: *step is moved on to the next one. Dwell time 5 seconds. With no
    // enabled camera, false.
    static bool MakeAutomaticLayout(int* step, const std::vector<int>& cameras, CDisplayLayout& layout);

private:
    // Lock held.
    void Cycle();

    TickClock m_clock;
    mutable CCriticalSection m_lock;
    // Guarded by m_lock:
    HWND m_notifyWindow = nullptr;
    UINT m_notifyMessage = 0;
    bool m_running = false;
    DWORD m_nextSwitch = 0;
    int m_step = 0; // switches since construction
    CLayoutList* m_list = nullptr;
    CDisplaySurface* m_surface = nullptr;
};
