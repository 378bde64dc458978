#pragma once
// The shared state of one camera's dome: the status value the server
// reports (with a notification when it changes), an auxiliary value the dome
// panel keeps its slider in, and the count of dome commands sent and not yet
// acknowledged. The camera node creates it before the camera's dome device
// and outlives that device.
//
// Threads: every value is read and written under the object's own lock, so
// the control-connection thread may set them while the GUI thread reads.
// SetValue fires its notification on the setting thread; window subscribers
// get it as a posted message.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

class CDomeState {
public:
    // All three values start at 0.
    CDomeState();
    CDomeState(const CDomeState&) = delete;
    CDomeState& operator=(const CDomeState&) = delete;
    virtual ~CDomeState() = default;

    // For subscribers: fired with the new value (NotifyValue).
    virtual INotify* GetNotify() { return &m_notify; }
    // Stores a different value and fires; an equal value fires nothing.
    virtual void SetValue(DWORD value);
    virtual DWORD GetValue();
    // No notification.
    virtual void SetAuxValue(LONG value);
    virtual LONG GetAuxValue();

    // One command more on the wire, before it is queued.
    void IncrementPending();
    // One acknowledged; never below 0.
    void DecrementPending();
    // Pending to 0, then, outside the lock, SetValue(0).
    void ResetPending();
    LONG GetPending();

private:
    CCriticalSection m_lock;
    LONG m_pending = 0;   // guarded by m_lock
    LONG m_auxValue = 0;  // guarded by m_lock
    DWORD m_value = 0;    // guarded by m_lock
    CNotify m_notify;
};
