#pragma once
// The run-time state of one alarm input of a server: whether the contact is
// active, whether the server reports it in alarm, whether it exists at all,
// its name and the server's ten last activation times. The server feeds it
// (video message 7, the login reply, server events, video message 8, control
// message 33); the alarm pop-up, the alarm list, the input buttons and the
// e-map read it and subscribe to its notifiers.
//
// "latched" remembers an activation the operator has not acknowledged yet:
// it follows every rising active value and only ResetAlarm clears it, so a
// short pulse between two screen refreshes is not lost.
//
// Every operation takes the state's recursive lock; notifiers fire inside it.
// Written from the socket threads, read from the GUI thread.

#include "framework/Notify.h"
#include "platform/base/Time.h"
#include "platform/sync/CriticalSection.h"

#include <array>
#include <string>

class CInputState {
public:
    static constexpr int kHistoryCount = 10;
    using History = std::array<FILETIME, kHistoryCount>;

    CInputState() = default;
    CInputState(const CInputState&) = delete;
    CInputState& operator=(const CInputState&) = delete;

    // A non-zero value stamps the activation time, also when already active.
    void SetActive(BOOL value);
    void SetAlarm(BOOL value);
    void SetAvailable(BOOL value);
    void SetName(const std::string& name);
    void SetHistory(const History& times);
    // The operator acknowledged the alarm: latched cleared; fires any change
    // and alarm reset even when nothing was latched.
    void ResetAlarm();
    // The connection was reset: everything back to its initial value.
    void Reset();

    BOOL IsActive();
    BOOL IsAlarm();
    BOOL IsAvailable();
    BOOL IsLatched();
    std::string GetName();
    // index 0..9; another index gives a zero time.
    FILETIME GetHistoryTime(int index);
    INT64 GetActivationTime();

    CNotify& GetActiveNotify() { return m_activeNotify; }
    CNotify& GetAlarmNotify() { return m_alarmNotify; }
    CNotify& GetChangeNotify() { return m_changeNotify; }
    CNotify& GetHistoryNotify() { return m_historyNotify; }
    CNotify& GetAlarmResetNotify() { return m_alarmResetNotify; }

private:
    CCriticalSection m_lock;
    CNotify m_activeNotify;
    CNotify m_alarmNotify;
    CNotify m_changeNotify;
    CNotify m_historyNotify;
    CNotify m_alarmResetNotify;
    // Guarded by m_lock:
    BOOL m_bActive = FALSE;
    BOOL m_bAlarm = FALSE;
    BOOL m_bAvailable = FALSE;
    BOOL m_bLatched = FALSE;
    std::string m_name;
    History m_history{};
    INT64 m_activationTime = 0;
};
