/*
 * Guards three small values with one lock; only a changed status value is announced to
 * subscribers.
 */
#include "client/dome/DomeState.h"

CDomeState::CDomeState()
{
    // Equals the initial m_value, so nothing fires.
    SetValue(0);
}

void CDomeState::SetValue(DWORD value)
{
    CAutoLock lock(m_lock);
    if (value == m_value)
        return;
    m_value = value;
    // Fires with m_lock still held, so notifications go out in the order the values were stored.
    m_notify.NotifyValue(static_cast<LONG>(value));
}

DWORD CDomeState::GetValue()
{
    CAutoLock lock(m_lock);
    return m_value;
}

void CDomeState::SetAuxValue(LONG value)
{
    CAutoLock lock(m_lock);
    m_auxValue = value;
}

LONG CDomeState::GetAuxValue()
{
    CAutoLock lock(m_lock);
    return m_auxValue;
}

void CDomeState::IncrementPending()
{
    CAutoLock lock(m_lock);
    ++m_pending;
}

void CDomeState::DecrementPending()
{
    CAutoLock lock(m_lock);
    if (m_pending > 0)
        --m_pending;
}

void CDomeState::ResetPending()
{
    {
        CAutoLock lock(m_lock);
        m_pending = 0;
    }
    SetValue(0);
}

LONG CDomeState::GetPending()
{
    CAutoLock lock(m_lock);
    return m_pending;
}
