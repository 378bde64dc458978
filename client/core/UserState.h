#pragma once
// The user state of a connection: two values the server sends with video
// message 50 (B from its second word, then A from its first). A change of A
// fires the notifier with the new value as code; B is stored silently. The
// connection sets A back to 0 at every login.
//
// Every operation takes the model's recursive lock; the notifier fires
// inside it.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

class CUserState {
public:
    CUserState() = default;
    virtual ~CUserState() = default;
    CUserState(const CUserState&) = delete;
    CUserState& operator=(const CUserState&) = delete;

    void SetA(DWORD value);
    void SetB(DWORD value);
    DWORD GetA();
    DWORD GetB();
    CNotify& GetNotify() { return m_notify; }

private:
    CCriticalSection m_lock;
    DWORD m_a = 0; // guarded by m_lock
    DWORD m_b = 0; // guarded by m_lock
    CNotify m_notify;
};
