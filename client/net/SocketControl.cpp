#include "client/net/SocketControl.h"

#include "client/net/LoginMessages.h"
#include "client/net/MessageHeader.h"
#include "framework/ZureIni.h"
#include "platform/base/CodePage.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Thread.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

CSocketControl::CSocketControl(CSocketControlBuffer& buffer, IConnectionLink& link, CAppProtocols* protocols)
    : CMsgSocket1(0, 0), m_buffer(buffer), m_link(link)
{
    if (protocols)
        m_pProtocols = protocols->CreateHandler(static_cast<INetSocket*>(this));
}

CSocketControl::~CSocketControl() = default;

void CSocketControl::ConnectTo(const ServerEndpoint& address)
{
    m_address = address;
    const UINT port = static_cast<UINT>(std::atoi(address.port.c_str()) + 1);
    if (!Connect(address.host.c_str(), port) && WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
        m_link.SetError(WSAGetLastError());
}

void CSocketControl::OnConnect(int error)
{
    if (error != 0) {
        m_link.SetError(error);
        return;
    }
    OnConnected();
    m_bConnected = TRUE;
    m_bHelloPending = TRUE;
    const BYTE hello[kLoginLength] = {};
    SendMsg(kMsgLogin, hello, kLoginLength);
}

void CSocketControl::SendCredentials()
{
    std::vector<BYTE> body = BuildCredentialLogin(m_address.user, m_address.password, kLoginLength);
    SendMsg(kMsgLogin, body.data(), kLoginLength);
    std::fill(body.begin(), body.end(), BYTE(0)); // no copy of the password left behind
}

LONG CSocketControl::OnLoginReply(const BYTE* body)
{
    const DWORD status = static_cast<DWORD>(ReadLe32(body + 28));
    if (const LONG refusal = LoginRefusal(status, false))
        return refusal;
    if (m_bHelloPending) {
        m_bHelloPending = FALSE;
        SendCredentials();
        return 0;
    }
    if (const LONG refusal = LoginRefusal(status, true))
        return refusal;
    if (m_bLoggedIn)
        return 0;
    m_bLoggedIn = TRUE;
    m_link.SetLoggedIn(IConnectionLink::kChannelControl);
    if (m_pProtocols)
        m_pProtocols->Start(0, 0, static_cast<DWORD>(ReadLe32(body + 4)), static_cast<DWORD>(ReadLe32(body + 24)));
    return 0;
}

LONG CSocketControl::OnChallenge(const BYTE* body)
{
    m_link.SetChallengeValue(static_cast<DWORD>(ReadLe32(body + 104)));
    m_bHelloPending = FALSE;
    DWORD flags = 0;
    if (m_address.loginOption != 0)
        flags |= 0x10;
    if (m_address.speed & 0x02)
        flags |= 0x20;
    const std::vector<BYTE> reply =
        BuildChallengeLogin(m_address.user, m_address.password, ReadChallengeText(body), flags);
    SendMsg(kMsgChallengeLogin, reply.data(), kChallengeLoginLength);
    return 0;
}

LONG CSocketControl::OnMessage(LONG type, const BYTE* body, LONG length)
{
    if (m_pProtocols) {
        if (const LONG r = m_pProtocols->Dispatch(type, body, length))
            return r;
    }
    if (type == kMsgLoginReply && length == kReplyLength)
        return OnLoginReply(body);
    if (type == kMsgChallenge && length == kChallengeLength)
        return OnChallenge(body);
    m_link.OnControlMessage(type, body, length);
    return 0;
}

void CSocketControl::OnDisconnect(int error)
{
    const bool wasOpen = m_hSocket != INVALID_SOCKET;
    CMsgSocket1::OnDisconnect(error);
    if (wasOpen)
        m_link.SetError(error != 0 ? error : static_cast<int>(WSAECONNRESET));
}

void CSocketControl::OnSendRoom()
{
    if (m_pProtocols && m_pProtocols->AnyPending())
        RequestSendRoom();
}

void CSocketControl::Tick(int timeoutSec, DWORD now)
{
    if (timeoutSec <= 0 || m_hSocket == INVALID_SOCKET)
        return;
    // Idle time counts from the completed connect (OnConnected stamps it);
    // while the connect is under way it counts from the socket's creation,
    // so a connect that hangs is reported, but nothing is sent on it.
    const DWORD idle = (now - GetLastActivity()) / 1000;
    m_link.SetControlAlive(idle <= static_cast<DWORD>(timeoutSec) ? TRUE : FALSE);
    if (idle > 2 && m_bConnected) {
        const BYTE zero[4] = {};
        SendMsg(kMsgKeepAlive, zero, 4);
    }
}

int CSocketControlThread::SessionTimeout()
{
    return GetZureClientInt("session_timeout_sec", 10);
}

CSocketControlThread::CSocketControlThread(const ServerEndpoint& address, CSocketControlBuffer& buffer,
                                           IConnectionLink& link, CAppProtocols* protocols, int timeoutSec)
    : m_address(address), m_buffer(buffer), m_link(link), m_pProtocols(protocols), m_timeoutSec(timeoutSec)
{
}

CSocketControlThread::~CSocketControlThread() = default;

BOOL CSocketControlThread::InitInstance()
{
    m_pWnd.emplace(this);
    if (m_pWnd->GetSafeHwnd())
        SetTimer(m_pWnd->GetSafeHwnd(), kTimerId, kTimerPeriod, nullptr);
    m_buffer.SetWakeTarget(GetCurrentThreadId(), kDrainMessage, 0, 0);
    m_buffer.Clear();
    {
        CAutoLock lock(CBaseSocket::CreationLock());
        m_pSocket = std::make_unique<CSocketControl>(m_buffer, m_link, m_pProtocols);
        if (!m_pSocket->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
            m_link.SetError(WSAGetLastError());
            return TRUE;
        }
    }
    m_pSocket->ConnectTo(m_address);
    return TRUE;
}

int CSocketControlThread::ExitInstance()
{
    if (m_pWnd) {
        m_pWnd->SetTarget(nullptr);
        m_pWnd->DestroyWindow();
        m_pWnd.reset();
    }
    // Only this thread's own attachment is undone: a thread that replaced
    // this one after a Stop that gave up keeps its target and its queue.
    m_buffer.ReleaseWakeTarget(GetCurrentThreadId());
    m_pSocket.reset();
    return CWinThread::ExitInstance();
}

LRESULT CSocketControlThread::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_TIMER && wParam == kTimerId && m_pSocket)
        m_pSocket->Tick(m_timeoutSec);
    return 0;
}

BOOL CSocketControlThread::OnThreadMessage(const MSG& msg)
{
    if (msg.message != kDrainMessage)
        return FALSE;
    if (m_pSocket && m_pSocket->m_hSocket != INVALID_SOCKET)
        m_buffer.DrainTo(*m_pSocket);
    return TRUE;
}
