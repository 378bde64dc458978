/*
 * Tracks one slot's way from idle through connecting to connected or failed, with one lock around
 * each access. BeginConnecting opens an attempt, two SetLoggedIn calls complete it, SetError ends
 * it and Reset returns the slot to idle; ChangeState stores and announces each of these moves.
 * SetServer belongs after BeginConnecting, because the Reset inside it wipes a record that was set
 * earlier. The getters hand out copies under separate locks, so two calls in a row may see the
 * slot before and after a change.
 */
#include "client/core/ConnectionStatus.h"

#include "platform/base/Time.h"

int CConnectionStatus::GetState()
{
    CAutoLock lock(m_lock);
    return m_state;
}

int CConnectionStatus::GetError()
{
    CAutoLock lock(m_lock);
    return m_error;
}

BOOL CConnectionStatus::IsConnected()
{
    CAutoLock lock(m_lock);
    return m_state == kStateConnected;
}

CAddress1 CConnectionStatus::GetAddress()
{
    CAutoLock lock(m_lock);
    return m_server;
}

std::string CConnectionStatus::GetServerName()
{
    CAutoLock lock(m_lock);
    return m_server.m_name;
}

int CConnectionStatus::GetMode()
{
    CAutoLock lock(m_lock);
    return m_mode;
}

INT64 CConnectionStatus::GetConnectTime()
{
    CAutoLock lock(m_lock);
    return m_connectTime;
}

DWORD CConnectionStatus::GetServerValue()
{
    CAutoLock lock(m_lock);
    return m_serverValue;
}

DWORD CConnectionStatus::GetProtocolVersion()
{
    CAutoLock lock(m_lock);
    return m_protocolVersion;
}

std::string CConnectionStatus::GetRemoteText()
{
    CAutoLock lock(m_lock);
    return m_remoteText;
}

DWORD CConnectionStatus::GetChallengeValue()
{
    CAutoLock lock(m_lock);
    return m_challengeValue;
}

DWORD CConnectionStatus::GetLastStateTime()
{
    CAutoLock lock(m_lock);
    return m_lastStateTime;
}

int CConnectionStatus::GetTimeLimit()
{
    CAutoLock lock(m_lock);
    return m_timeLimit;
}

int CConnectionStatus::GetTimeLeft() { return GetTimeLeft(GetLocalFileTime()); }

int CConnectionStatus::GetTimeLeft(INT64 nowLocal)
{
    CAutoLock lock(m_lock);
    // Whole seconds since SetServer: with a limit of 60 and a difference of 125,000,000 units,
    // elapsed is 12 and 48 seconds are left.
    const INT64 elapsed = (nowLocal - m_connectTime) / 10000000;
    const INT64 left = static_cast<INT64>(m_timeLimit) - elapsed;
    if (left < 0)
        return 0;
    // A clock that was set back makes elapsed negative. Ten seconds before the connect time, a
    // limit of 60 would give 70; it is cut to 60.
    return left > m_timeLimit ? m_timeLimit : static_cast<int>(left);
}

BOOL CConnectionStatus::BothAlive()
{
    CAutoLock lock(m_lock);
    return m_bVideoAlive && m_bControlAlive;
}

BOOL CConnectionStatus::IsLoggedIn(int channel)
{
    CAutoLock lock(m_lock);
    return channel == kChannelVideo ? m_bVideoLoggedIn : channel == kChannelControl ? m_bControlLoggedIn : FALSE;
}

int CConnectionStatus::GetConnectionIndex()
{
    CAutoLock lock(m_lock);
    return m_index;
}

BOOL CConnectionStatus::IsLinkTo(const std::string& senderAddress, int port)
{
    CAutoLock lock(m_lock);
    // SetError keeps m_server, so a failed slot would still match by address; the state test rules
    // it out.
    if (m_state != kStateConnecting && m_state != kStateConnected)
        return FALSE;
    return m_server.m_host == senderAddress && m_server.GetPortNumber() == port;
}

void CConnectionStatus::SetConnectionIndex(int index)
{
    CAutoLock lock(m_lock);
    m_index = index;
}

void CConnectionStatus::SetServer(const CAddress1& record, int mode)
{
    CAutoLock lock(m_lock);
    m_server = record;
    m_mode = mode;
    m_connectTime = GetLocalFileTime();
}

// Notifies on each call, so callers first make sure that the state differs. The state is stored
// before the notification, so that an observer who reads it back finds the new one.
void CConnectionStatus::ChangeState(int state)
{
    m_state = state;
    m_stateNotify.NotifyCode(static_cast<UINT>(state));
}

void CConnectionStatus::BeginConnecting()
{
    CAutoLock lock(m_lock);
    // A leftover login flag would let a single new login complete the connection, and a leftover
    // error would make SetError ignore the new one. Reset takes the lock again, which works
    // because it is recursive.
    if (m_state != kStateIdle)
        Reset();
    if (m_state != kStateConnecting)
        ChangeState(kStateConnecting);
}

void CConnectionStatus::Reset()
{
    CAutoLock lock(m_lock);
    m_server = CAddress1();
    m_remoteText.clear();
    m_mode = 0;
    m_error = 0;
    m_bVideoLoggedIn = FALSE;
    m_bControlLoggedIn = FALSE;
    m_connectTime = 0;
    m_challengeValue = 0;
    m_serverValue = 0;
    m_protocolVersion = 0;
    m_timeLimit = 0;
    m_lastStateTime = 0;
    // Both channels count as alive until a watchdog report says otherwise; observers hear of it
    // only if a flag really flips.
    if (!m_bVideoAlive) {
        m_bVideoAlive = TRUE;
        m_watchdogNotify.Notify();
    }
    if (!m_bControlAlive) {
        m_bControlAlive = TRUE;
        m_watchdogNotify.Notify();
    }
    // Comes last, so the idle notification finds the other fields already cleared. m_index is not
    // touched and survives the reset.
    if (m_state != kStateIdle)
        ChangeState(kStateIdle);
}

void CConnectionStatus::SetLoggedIn(int channel)
{
    CAutoLock lock(m_lock);
    if (channel == kChannelVideo)
        m_bVideoLoggedIn = TRUE;
    else if (channel == kChannelControl)
        m_bControlLoggedIn = TRUE;
    else
        return;
    // Only a link that is still being set up becomes connected; a slot that
    // failed keeps its error until it is reset.
    if (m_bVideoLoggedIn && m_bControlLoggedIn && m_state == kStateConnecting) {
        m_error = 0;
        ChangeState(kStateConnected);
    }
}

void CConnectionStatus::SetError(int error)
{
    CAutoLock lock(m_lock);
    // The first error wins: 5 followed by 1239 leaves 5. A late report from a stopped link cannot
    // fail a slot that is already idle.
    if (m_state == kStateIdle || m_state == kStateFailed || error == 0 || m_error != 0)
        return;
    m_error = error;
    ChangeState(kStateFailed);
}

void CConnectionStatus::SetVersions(DWORD serverValue, DWORD protocolVersion)
{
    CAutoLock lock(m_lock);
    m_serverValue = serverValue;
    m_protocolVersion = protocolVersion;
}

void CConnectionStatus::SetTimeLimit(int seconds)
{
    CAutoLock lock(m_lock);
    m_timeLimit = seconds;
    m_timeLimitNotify.Notify();
}

void CConnectionStatus::SetChallengeValue(DWORD value)
{
    CAutoLock lock(m_lock);
    m_challengeValue = value;
}

void CConnectionStatus::SetLastStateTime(DWORD tick)
{
    CAutoLock lock(m_lock);
    m_lastStateTime = tick;
}

void CConnectionStatus::SetVideoAlive(BOOL alive)
{
    CAutoLock lock(m_lock);
    // Normalized before the comparison; otherwise a 2 would differ from the stored TRUE and notify
    // without a change.
    alive = alive ? TRUE : FALSE;
    if (m_bVideoAlive == alive)
        return;
    m_bVideoAlive = alive;
    m_watchdogNotify.Notify();
}

void CConnectionStatus::SetControlAlive(BOOL alive)
{
    CAutoLock lock(m_lock);
    alive = alive ? TRUE : FALSE;
    if (m_bControlAlive == alive)
        return;
    m_bControlAlive = alive;
    m_watchdogNotify.Notify();
}

void CConnectionStatus::SetRemoteText(const std::string& text)
{
    CAutoLock lock(m_lock);
    m_remoteText = text;
}
