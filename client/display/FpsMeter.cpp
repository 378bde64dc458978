/*
 * Turns a stream of draw ticks into a rate, window by window; the tick that closes a window is
 * itself counted as the first of the next one.
 */
#include "client/display/FpsMeter.h"

#include "platform/base/Time.h"

#include <algorithm>

bool CFpsMeter::Tick()
{
    return Tick(GetTickCount());
}

bool CFpsMeter::Tick(DWORD now)
{
    if (m_start == 0)
        m_start = now;
    bool changed = false;
    // Unsigned difference: the tick count wraps after 49.7 days.
    const DWORD elapsed = now - m_start;
    if (elapsed > 1000 && m_count > 4) {
        // 25 draws in 1010 ms give 24.75 + 0.5, cut to 25.
        const int rate = static_cast<int>(std::max(1.0, m_count * 1000.0 / elapsed + 0.5));
        changed = rate != m_rate;
        m_rate = rate;
        m_start = now;
        m_count = 0;
    }
    ++m_count;
    return changed;
}
