/*
 * Setters act as change filters: repeated reports of the same contact, presence or name end at the
 * comparison, and only a real difference reaches the subscribers.
 */
#include "client/core/OutputState.h"

void COutputState::SetState(BOOL value)
{
    CAutoLock lock(m_lock);
    // Compares truth, not numbers: with 1 stored, a 2 is no change and the 1 stays.
    if ((value != 0) == (m_bState != 0))
        return;
    m_bState = value;
    m_stateNotify.Notify();
}

void COutputState::SetAvailable(BOOL value)
{
    CAutoLock lock(m_lock);
    if ((value != 0) == (m_bAvailable != 0))
        return;
    m_bAvailable = value;
    m_infoNotify.Notify();
}

void COutputState::SetName(const std::string& name)
{
    CAutoLock lock(m_lock);
    if (name == m_name)
        return;
    m_name = name;
    m_infoNotify.Notify();
}

void COutputState::Reset()
{
    CAutoLock lock(m_lock);
    if (m_bState) {
        m_bState = FALSE;
        m_stateNotify.Notify();
    }
    // Presence and name are cleared together so that losing both costs one info notification; an
    // output already absent and unnamed fires none.
    if (m_bAvailable || !m_name.empty()) {
        m_bAvailable = FALSE;
        m_name.clear();
        m_infoNotify.Notify();
    }
}

BOOL COutputState::GetState()
{
    CAutoLock lock(m_lock);
    return m_bState;
}

BOOL COutputState::IsAvailable()
{
    CAutoLock lock(m_lock);
    return m_bAvailable;
}

std::string COutputState::GetName()
{
    CAutoLock lock(m_lock);
    return m_name;
}
