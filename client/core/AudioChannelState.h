#pragma once
// The state of one audio channel of a server: its name (video message 30),
// flag A (the login reply's channel mask), B and C (second and fourth word of
// control message 43), D (first word of control message 40) and whether the
// connection's states are fresh. Each field fires its own notifier when it
// changes; notifier 3 exists for its subscribers but none of these
// operations fires it.
//
// Every operation takes the model's recursive lock; notifiers fire inside it.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class CAudioChannelState {
public:
    CAudioChannelState() = default;
    CAudioChannelState(const CAudioChannelState&) = delete;
    CAudioChannelState& operator=(const CAudioChannelState&) = delete;

    void SetName(const std::string& name);
    void SetFlagA(BOOL value);
    void SetFlagB(BOOL value);
    void SetFlagC(BOOL value);
    void SetFlagD(BOOL value);
    void SetFresh(BOOL value);
    // Every field back to its initial value, each changed one notified.
    void Reset();

    std::string GetName();
    BOOL GetFlagA();
    BOOL GetFlagB();
    BOOL GetFlagC();
    BOOL GetFlagD();
    BOOL IsFresh();

    CNotify& GetNameNotify() { return m_nameNotify; }
    CNotify& GetNotify2() { return m_notify2; }
    CNotify& GetNotify3() { return m_notify3; }
    CNotify& GetNotify4() { return m_notify4; }
    CNotify& GetNotify5() { return m_notify5; }
    CNotify& GetNotify6() { return m_notify6; }
    CNotify& GetNotify7() { return m_notify7; }

private:
    // Lock held.
    template <class T>
    void Change(T& field, T value, CNotify& notify);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    std::string m_name;
    BOOL m_bFlagA = FALSE;
    BOOL m_bFlagB = FALSE;
    BOOL m_bFlagC = FALSE;
    BOOL m_bFlagD = FALSE;
    BOOL m_bFresh = TRUE;

    CNotify m_nameNotify;
    CNotify m_notify2;
    CNotify m_notify3;
    CNotify m_notify4;
    CNotify m_notify5;
    CNotify m_notify6;
    CNotify m_notify7;
};
