/*
 * Keeps what is known of one camera and turns differences into notifications. Setters with a
 * notifier of their own go through Change, which stores the value before firing and reports
 * whether it differed; that answer decides whether the any-change notification may follow.
 * SetAlarmState and Reset group signal, motion and indicator under one alarm-state notification.
 * The lock is recursive, so a subscriber running on the same thread may call back in.
 */
#include "client/core/CameraState.h"

namespace {
// Keeps differing nonzero values of a flag from counting as changes.
BOOL Truth(BOOL v) { return v ? TRUE : FALSE; }
} // namespace

CCameraState::CCameraState()
    : m_pView(std::make_unique<CCameraStateView>()), m_pStreamState(std::make_unique<CCameraStreamState>())
{
}

CCameraState::~CCameraState()
{
    // The view goes before the stream state, in the order they were made.
    m_pView.reset();
    m_pStreamState.reset();
}

// Field and value must have the same type, as both deduce T.
template <class T>
bool CCameraState::Change(T& field, T value, CNotify& notify)
{
    if (field == value)
        return false;
    field = value;
    notify.Notify();
    return true;
}

void CCameraState::SetName(const std::string& name, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    if (Change(m_name, name, m_nameNotify) && notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetAvailable(BOOL value, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    if (Change(m_bAvailable, Truth(value), m_availableNotify) && notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetVideoWanted(DWORD value, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    // Stored as passed, not reduced to TRUE or FALSE, so going from 1 to 2 is a change and
    // notifies.
    if (Change(m_videoWanted, value, m_videoWantedNotify) && notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetSwitchState(BOOL value, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    if (Change(m_bSwitchState, Truth(value), m_switchStateNotify) && notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetStatusCurrent(BOOL value, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    if (Change(m_bStatusCurrent, Truth(value), m_statusCurrentNotify) && notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetLocalRecordIndex(int value, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    // Compares by hand because Change needs a notifier and this field has none.
    if (m_localRecordIndex == value)
        return;
    m_localRecordIndex = value;
    if (notifyAll)
        m_anyChangeNotify.Notify();
}

void CCameraState::SetAlarmState(BOOL signal, BOOL motion, BOOL indicator, BOOL notifyAll)
{
    CAutoLock lock(m_lock);
    bool changed = Change(m_bSignal, Truth(signal), m_signalNotify);
    // Change stands left of the || so that it runs even after an earlier change. The other way
    // round, a new signal value would leave a new motion value unstored and unannounced.
    changed = Change(m_bMotion, Truth(motion), m_motionNotify) || changed;
    changed = Change(m_bIndicator, Truth(indicator), m_indicatorNotify) || changed;
    if (!changed)
        return;
    if (notifyAll)
        m_anyChangeNotify.Notify();
    // Fires once however many of the three changed, and after all are stored. The single notifiers
    // fire in between, so a signal subscriber can still read the old motion value.
    m_alarmStateNotify.Notify();
}

#define ZEM_LOCKED_GET(Type, Name, Field)                                                                        \
    Type CCameraState::Name()                                                                                    \
    {                                                                                                            \
        CAutoLock lock(m_lock);                                                                                  \
        return Field;                                                                                            \
    }

ZEM_LOCKED_GET(std::string, GetName, m_name)
ZEM_LOCKED_GET(BOOL, IsAvailable, m_bAvailable)
ZEM_LOCKED_GET(DWORD, IsVideoWanted, m_videoWanted)
ZEM_LOCKED_GET(BOOL, GetMotion, m_bMotion)
ZEM_LOCKED_GET(BOOL, GetSignal, m_bSignal)
ZEM_LOCKED_GET(BOOL, GetIndicator, m_bIndicator)
ZEM_LOCKED_GET(BOOL, GetSwitchState, m_bSwitchState)
ZEM_LOCKED_GET(BOOL, IsStatusCurrent, m_bStatusCurrent)
ZEM_LOCKED_GET(int, GetLocalRecordIndex, m_localRecordIndex)
#undef ZEM_LOCKED_GET

void CCameraState::Reset()
{
    CAutoLock lock(m_lock);
    Change(m_bAvailable, FALSE, m_availableNotify);
    Change(m_name, std::string(), m_nameNotify);
    // Signal rests at TRUE, so a camera without a server doesn't count as having lost its picture.
    bool alarm = Change(m_bSignal, TRUE, m_signalNotify);
    alarm = Change(m_bMotion, FALSE, m_motionNotify) || alarm;
    alarm = Change(m_bIndicator, FALSE, m_indicatorNotify) || alarm;
    if (alarm)
        m_alarmStateNotify.Notify();
    Change(m_bSwitchState, FALSE, m_switchStateNotify);
    // The cast is needed for deduction: a plain 0 would be an int against a DWORD field.
    Change(m_videoWanted, DWORD(0), m_videoWantedNotify);
    Change(m_bStatusCurrent, TRUE, m_statusCurrentNotify);
    m_localRecordIndex = -1;
    m_pStreamState->Reset();
    // Fires even when nothing differed, unlike in the setters, and comes last so that its
    // subscribers see the finished reset, including the slot and stream state.
    m_anyChangeNotify.Notify();
}
