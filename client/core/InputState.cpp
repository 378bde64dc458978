/*
 * Keeps the flags, name and times of one input and turns changes into notifications. The setters
 * for flags and name compare with the stored value first and return without notifying when nothing
 * changes, while SetHistory and ResetAlarm notify on every call. Each notifier fires after the
 * value it announces is stored, so a subscriber that reads back finds the new one.
 */
#include "client/core/InputState.h"

#include "client/core/ConnectionStatus.h"

namespace {

bool IsZero(const FILETIME& t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

} // namespace

void CInputState::SetActive(BOOL value)
{
    CAutoLock lock(m_lock);
    // Runs ahead of the comparison below, which would otherwise return before a repeated
    // activation got its new time.
    if (value)
        m_activationTime = GetLocalFileTime();
    // BOOL is an int, so both sides are reduced to true or false: a 2 after a 1 counts as no
    // change.
    if ((value != 0) == (m_bActive != 0))
        return;
    // A falling value leaves the latch alone: after 1 and then 0, m_bActive is 0 while m_bLatched
    // is still 1.
    m_bLatched = m_bLatched || value;
    m_bActive = value;
    m_activeNotify.Notify();
    m_changeNotify.Notify();
}

void CInputState::SetAlarm(BOOL value)
{
    CAutoLock lock(m_lock);
    if ((value != 0) == (m_bAlarm != 0))
        return;
    m_bAlarm = value;
    m_alarmNotify.Notify();
    m_changeNotify.Notify();
}

void CInputState::SetAvailable(BOOL value)
{
    CAutoLock lock(m_lock);
    if ((value != 0) == (m_bAvailable != 0))
        return;
    m_bAvailable = value;
    m_changeNotify.Notify();
}

void CInputState::SetName(const std::string& name)
{
    CAutoLock lock(m_lock);
    if (name == m_name)
        return;
    m_name = name;
    m_changeNotify.Notify();
}

void CInputState::SetHistory(const History& times)
{
    CAutoLock lock(m_lock);
    m_history = times;
    m_historyNotify.Notify();
}

void CInputState::ResetAlarm()
{
    CAutoLock lock(m_lock);
    m_bLatched = FALSE;
    m_changeNotify.Notify();
    m_alarmResetNotify.Notify();
}

void CInputState::Reset()
{
    CAutoLock lock(m_lock);
    // Values are cleared and announced in steps: when the active notifier fires here, the alarm
    // flag, name and latch still hold their old contents.
    if (m_bActive) {
        m_bActive = FALSE;
        m_activeNotify.Notify();
    }
    if (m_bAlarm) {
        m_bAlarm = FALSE;
        m_alarmNotify.Notify();
    }
    if (m_bAvailable || !m_name.empty() || m_bLatched) {
        m_bAvailable = FALSE;
        m_name.clear();
        m_bLatched = FALSE;
        m_changeNotify.Notify();
    }
    m_activationTime = 0;
    bool hadHistory = false;
    for (FILETIME& t : m_history) {
        // The old time must be tested before it is overwritten; one non-zero entry is enough for
        // the single notification after the loop.
        hadHistory = hadHistory || !IsZero(t);
        t = FILETIME{};
    }
    if (hadHistory)
        m_historyNotify.Notify();
}

BOOL CInputState::IsActive()
{
    CAutoLock lock(m_lock);
    return m_bActive;
}

BOOL CInputState::IsAlarm()
{
    CAutoLock lock(m_lock);
    return m_bAlarm;
}

BOOL CInputState::IsAvailable()
{
    CAutoLock lock(m_lock);
    return m_bAvailable;
}

BOOL CInputState::IsLatched()
{
    CAutoLock lock(m_lock);
    return m_bLatched;
}

std::string CInputState::GetName()
{
    CAutoLock lock(m_lock);
    return m_name;
}

FILETIME CInputState::GetHistoryTime(int index)
{
    CAutoLock lock(m_lock);
    if (index < 0 || index >= kHistoryCount)
        return FILETIME{};
    return m_history[static_cast<size_t>(index)];
}

INT64 CInputState::GetActivationTime()
{
    CAutoLock lock(m_lock);
    return m_activationTime;
}
