/*
 * Holds one audio channel's values behind a single lock and tells subscribers about real changes
 * only. Setters reduce flags to TRUE or FALSE and hand field and notifier to Change, which stores
 * first and fires second, so a subscriber reading back gets the new value. Getters return copies
 * taken under the same lock.
 */
#include "client/core/AudioChannelState.h"

namespace {
// Makes flags comparable: without it a 2 after a 1 would count as a change and notify.
BOOL Truth(BOOL v) { return v ? TRUE : FALSE; }
} // namespace

template <class T>
void CAudioChannelState::Change(T& field, T value, CNotify& notify)
{
    if (field == value)
        return;
    field = value;
    notify.Notify();
}

void CAudioChannelState::SetName(const std::string& name)
{
    CAutoLock lock(m_lock);
    Change(m_name, name, m_nameNotify);
}

void CAudioChannelState::SetFlagA(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bFlagA, Truth(value), m_notify4);
}

void CAudioChannelState::SetFlagB(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bFlagB, Truth(value), m_notify2);
}

void CAudioChannelState::SetFlagC(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bFlagC, Truth(value), m_notify5);
}

void CAudioChannelState::SetFlagD(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bFlagD, Truth(value), m_notify6);
}

void CAudioChannelState::SetFresh(BOOL value)
{
    CAutoLock lock(m_lock);
    Change(m_bFresh, Truth(value), m_notify7);
}

void CAudioChannelState::Reset()
{
    CAutoLock lock(m_lock);
    // Notifiers fire between these steps, so a name subscriber that reads the flags can still see
    // the old ones.
    Change(m_name, std::string(), m_nameNotify);
    Change(m_bFlagA, FALSE, m_notify4);
    Change(m_bFlagB, FALSE, m_notify2);
    Change(m_bFlagC, FALSE, m_notify5);
    Change(m_bFlagD, FALSE, m_notify6);
    // Fresh rests at TRUE, unlike the flags.
    Change(m_bFresh, TRUE, m_notify7);
}

std::string CAudioChannelState::GetName()
{
    CAutoLock lock(m_lock);
    return m_name;
}

BOOL CAudioChannelState::GetFlagA()
{
    CAutoLock lock(m_lock);
    return m_bFlagA;
}

BOOL CAudioChannelState::GetFlagB()
{
    CAutoLock lock(m_lock);
    return m_bFlagB;
}

BOOL CAudioChannelState::GetFlagC()
{
    CAutoLock lock(m_lock);
    return m_bFlagC;
}

BOOL CAudioChannelState::GetFlagD()
{
    CAutoLock lock(m_lock);
    return m_bFlagD;
}

BOOL CAudioChannelState::IsFresh()
{
    CAutoLock lock(m_lock);
    return m_bFresh;
}
