/*
 * Keeps two values under one lock; setting A to the value it already has notifies nobody.
 */
#include "client/core/UserState.h"

void CUserState::SetA(DWORD value)
{
    CAutoLock lock(m_lock);
    if (m_a == value)
        return;
    // Stored before the notifier fires, so a listener that calls GetA on this thread gets the new
    // value.
    m_a = value;
    m_notify.NotifyCode(value);
}

void CUserState::SetB(DWORD value)
{
    CAutoLock lock(m_lock);
    m_b = value;
}

DWORD CUserState::GetA()
{
    CAutoLock lock(m_lock);
    return m_a;
}

DWORD CUserState::GetB()
{
    CAutoLock lock(m_lock);
    return m_b;
}
