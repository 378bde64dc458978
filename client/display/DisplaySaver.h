#pragma once
// Blanks a display surface after a time without operator activity and wakes
// it at the next activity. While blanked the surface draws no pictures (its
// saver state, CDisplaySurface::SetSaverActive).
//
// Idle until the first OnActivity: a surface nobody has touched yet is never
// blanked by the timer (Activate blanks it at once, for a client that runs as
// the shell and must not show video until someone is there).
//
// The clock gives seconds (time() by default); a clock set back only delays
// the blanking.
//
// Threads: GUI thread only (input, timer); it has no lock of its own. The
// surface takes its own.

#include "client/display/DisplayClock.h"
#include "platform/base/Types.h"

class CDisplaySurface;

class CDisplaySaver {
public:
    static constexpr int kDefaultTimeoutSeconds = 30;

    // A null clock reads time().
    explicit CDisplaySaver(SecondsClock clock = nullptr);
    CDisplaySaver(const CDisplaySaver&) = delete;
    CDisplaySaver& operator=(const CDisplaySaver&) = delete;

    // Not owned; null detaches.
    void SetSurface(CDisplaySurface* surface) { m_surface = surface; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    void SetTimeout(int seconds) { m_timeout = seconds; }
    int GetTimeout() const { return m_timeout; }

    // Blanks the surface and redraws it; 0 without a surface, else 1.
    int Activate();
    // Records the activity; wakes a blanked surface and redraws it (1).
    // 0 without a surface or when it was not blanked.
    int OnActivity();
    // Blanks the surface once more than the timeout has passed since the
    // last activity, while enabled.
    void OnTimer();

private:
    SecondsClock m_clock;
    CDisplaySurface* m_surface = nullptr;
    bool m_enabled = false;
    int m_timeout = kDefaultTimeoutSeconds;
    INT64 m_lastActivity = 0; // 0: none yet
};
