#pragma once
// The run-time state of one relay output of a server: switched on or off,
// present or not, and its name. The server feeds it (video message 7, server
// events 10 and 11, the login reply, video message 9); the output buttons,
// the main window and the e-map read it. "state" fires when the contact
// switches, "info" when the output appears, disappears or is renamed.
//
// Every operation takes the state's recursive lock; notifiers fire inside it.

#include "framework/Notify.h"
#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class COutputState {
public:
    COutputState() = default;
    COutputState(const COutputState&) = delete;
    COutputState& operator=(const COutputState&) = delete;

    void SetState(BOOL value);
    void SetAvailable(BOOL value);
    void SetName(const std::string& name);
    // The connection was reset: off, absent, unnamed.
    void Reset();

    BOOL GetState();
    BOOL IsAvailable();
    std::string GetName();

    CNotify& GetStateNotify() { return m_stateNotify; }
    CNotify& GetInfoNotify() { return m_infoNotify; }

private:
    CCriticalSection m_lock;
    CNotify m_stateNotify;
    CNotify m_infoNotify;
    // Guarded by m_lock:
    BOOL m_bState = FALSE;
    BOOL m_bAvailable = FALSE;
    std::string m_name;
};
