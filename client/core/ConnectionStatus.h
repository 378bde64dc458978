#pragma once
// The shared status of one connection slot: its state machine, the server it
// works for, the login flags of the control and video channels, the protocol
// version every version gate reads, the watchdog's alive flags and the
// server's time limit.
//
// States: 1 idle, 2 connecting, 3 connected (both channels logged in),
// 4 failed (the error says why).
//   any      Reset                               -> 1 (notified when changed)
//   1        BeginConnecting                     -> 2
//   2        second of the two SetLoggedIn       -> 3, error 0
//   2, 3     SetError (non-zero, none recorded)  -> 4
// A slot becomes connected only while it is connecting: a failed slot stays
// failed (with its error) until it is reset, whatever a late login reports.
//
// Every operation takes the status's recursive lock; the notifiers fire
// inside it. The socket threads call the setters, the GUI thread the getters
// and Reset.

#include "client/core/Address1.h"
#include "framework/Notify.h"
#include "framework/SystemFileTime.h"
#include "platform/sync/CriticalSection.h"

#include <string>

class CConnectionStatus {
public:
    static constexpr int kStateIdle = 1;
    static constexpr int kStateConnecting = 2;
    static constexpr int kStateConnected = 3;
    static constexpr int kStateFailed = 4;
    // Channels of SetLoggedIn.
    static constexpr int kChannelVideo = 0;
    static constexpr int kChannelControl = 1;

    CConnectionStatus() = default;
    CConnectionStatus(const CConnectionStatus&) = delete;
    CConnectionStatus& operator=(const CConnectionStatus&) = delete;

    int GetState();
    int GetError();
    BOOL IsConnected();
    CAddress1 GetAddress();
    std::string GetServerName();
    int GetMode();
    INT64 GetConnectTime();
    DWORD GetServerValue();
    DWORD GetProtocolVersion();
    std::string GetRemoteText();
    DWORD GetChallengeValue();
    DWORD GetLastStateTime();
    int GetTimeLimit();
    // Seconds left of the time limit, never below 0.
    int GetTimeLeft();
    int GetTimeLeft(INT64 nowLocal);
    BOOL BothAlive();
    BOOL IsLoggedIn(int channel);
    int GetConnectionIndex();
    // Connecting or connected to that host (exact text) and port (the
    // record's port text read as a number).
    BOOL IsLinkTo(const std::string& senderAddress, int port);

    void SetConnectionIndex(int index);
    // Record and mode (0 a book entry, 1 built from an outside event); the
    // connect time becomes now (local time).
    void SetServer(const CAddress1& record, int mode);
    void BeginConnecting();
    void Reset();
    void SetLoggedIn(int channel);
    void SetError(int error);
    void SetVersions(DWORD serverValue, DWORD protocolVersion);
    void SetTimeLimit(int seconds);
    void SetChallengeValue(DWORD value);
    void SetLastStateTime(DWORD tick);
    void SetVideoAlive(BOOL alive);
    void SetControlAlive(BOOL alive);
    void SetRemoteText(const std::string& text);

    CNotify& GetWatchdogNotify() { return m_watchdogNotify; }
    CNotify& GetStateNotify() { return m_stateNotify; }
    CNotify& GetTimeLimitNotify() { return m_timeLimitNotify; }

private:
    // Lock held.
    void ChangeState(int state);

    CCriticalSection m_lock;
    // Guarded by m_lock:
    int m_index = 0;
    int m_state = kStateIdle;
    BOOL m_bVideoLoggedIn = FALSE;
    BOOL m_bControlLoggedIn = FALSE;
    int m_error = 0;
    DWORD m_serverValue = 0;
    DWORD m_protocolVersion = 0;
    INT64 m_connectTime = 0;
    int m_timeLimit = 0;
    DWORD m_challengeValue = 0;
    DWORD m_lastStateTime = 0;
    BOOL m_bVideoAlive = TRUE;
    BOOL m_bControlAlive = TRUE;
    CAddress1 m_server;
    int m_mode = 0;
    std::string m_remoteText;

    CNotify m_watchdogNotify;
    CNotify m_stateNotify;
    CNotify m_timeLimitNotify;
};
