/*
 * Blanks a surface once the last stamped input is too old at a timer tick, and lifts the blanking
 * at the next input.
 */
#include "client/display/DisplaySaver.h"

#include "client/display/DisplaySurface.h"

CDisplaySaver::CDisplaySaver(SecondsClock clock) : m_clock(clock ? std::move(clock) : SystemSecondsClock()) {}

int CDisplaySaver::Activate()
{
    if (!m_surface)
        return 0;
    m_surface->SetSaverActive(true);
    m_surface->Redraw();
    return 1;
}

int CDisplaySaver::OnActivity()
{
    if (!m_surface)
        return 0;
    m_lastActivity = m_clock();
    if (!m_surface->IsSaverActive())
        return 0;
    m_surface->SetSaverActive(false);
    m_surface->Redraw();
    return 1;
}

void CDisplaySaver::OnTimer()
{
    if (!m_surface || !m_enabled || m_lastActivity == 0)
        return;
    // Strictly greater: with a timeout of 30 and activity at second 100, second 130 does nothing
    // and 131 blanks.
    if (m_clock() - m_lastActivity > m_timeout && !m_surface->IsSaverActive())
        Activate();
}
