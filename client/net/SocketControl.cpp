/*
 * Runs the control connection to a server on a thread of its own. InitInstance sets up a
 * notification window with a timer, attaches the thread to the send buffer, then creates and
 * connects the socket; from there the timer drives the socket's Tick, and drain messages move
 * buffered messages into it. CSocketControl supplies the login messages and offers incoming ones
 * first to the link, then to the optional extension channel. ExitInstance undoes the setup.
 */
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

namespace {

constexpr CLinkSocket::Channel kControlChannel{IConnectionLink::kChannelControl, 1,
                                               CSocketControl::kMsgLoginReply, CSocketControl::kMsgChallenge,
                                               CSocketControl::kMsgKeepAlive, 4, &IConnectionLink::SetControlAlive};

} // namespace

CSocketControl::CSocketControl(CSocketControlBuffer& buffer, IConnectionLink& link, CAppProtocols* protocols,
                               int connection)
    : CLinkSocket(kControlChannel, link, protocols), m_buffer(buffer), m_pChannel(CreateExtChannel(connection, this))
{
}

CSocketControl::~CSocketControl() = default;

void CSocketControl::SendLogin(bool credentials)
{
    // Without credentials the login is 60 zero bytes, so the body length is the same in both
    // cases.
    std::vector<BYTE> body = credentials ? BuildCredentialLogin(m_address.user, m_address.password, kLoginLength)
                                         : std::vector<BYTE>(kLoginLength, 0);
    SendMsg(kMsgLogin, body.data(), kLoginLength);
    std::fill(body.begin(), body.end(), BYTE(0)); // no copy of the password left behind
}

void CSocketControl::SendChallengeLogin(const BYTE* challenge)
{
    // The link keeps this value until OnLoggedIn passes it to the extension channel. Reading it
    // needs at least 108 bytes of challenge.
    m_link.SetChallengeValue(static_cast<DWORD>(ReadLe32(challenge + 104)));
    // The two bits are independent: a non-zero loginOption with speed 3 gives 0x30, a zero
    // loginOption with speed 1 gives 0.
    DWORD flags = 0;
    if (m_address.loginOption != 0)
        flags |= 0x10;
    if (m_address.speed & 0x02)
        flags |= 0x20;
    const std::vector<BYTE> reply =
        BuildChallengeLogin(m_address.user, m_address.password, ReadChallengeText(challenge), flags);
    SendMsg(kMsgChallengeLogin, reply.data(), kChallengeLoginLength);
}

void CSocketControl::OnLoggedIn(const BYTE*)
{
    if (m_pChannel)
        m_pChannel->SetChallengeValue(m_link.GetChallengeValue());
}

LONG CSocketControl::OnChannelMessage(LONG type, const BYTE* body, LONG length)
{
    // What the catalogue refuses may be the extension's; a message that is
    // not the channel's either is ignored.
    if (!m_link.OnControlMessage(type, body, length) && m_pChannel)
        m_pChannel->OnMessage(static_cast<DWORD>(type), body, length);
    // 0 even for a message that nobody took; CMsgSocket::OnData disconnects on other results,
    // except WSAEWOULDBLOCK.
    return 0;
}

int CSocketControlThread::SessionTimeout()
{
    return GetZureClientInt("session_timeout_sec", 10);
}

CSocketControlThread::CSocketControlThread(const ServerEndpoint& address, CSocketControlBuffer& buffer,
                                           IConnectionLink& link, CAppProtocols* protocols, int timeoutSec,
                                           int connection)
    : m_address(address), m_buffer(buffer), m_link(link), m_pProtocols(protocols), m_timeoutSec(timeoutSec),
      m_connection(connection)
{
}

CSocketControlThread::~CSocketControlThread() = default;

BOOL CSocketControlThread::InitInstance()
{
    m_pWnd.emplace(this);
    if (m_pWnd->GetSafeHwnd())
        SetTimer(m_pWnd->GetSafeHwnd(), kTimerId, kTimerPeriod, nullptr);
    m_buffer.SetWakeTarget(GetCurrentThreadId(), kDrainMessage, 0, 0);
    // Messages left from before this thread attached are discarded, so they do not go out on the
    // new connection.
    m_buffer.Clear();
    {
        CAutoLock lock(CBaseSocket::CreationLock());
        m_pSocket = std::make_unique<CSocketControl>(m_buffer, m_link, m_pProtocols, m_connection);
        if (!m_pSocket->Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr)) {
            // The failure is reported through the link, not by the return value, which is TRUE
            // either way.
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
        // The target goes first, so that messages sent while the window is destroyed no longer
        // reach this object.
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
    // Without an open socket the messages stay in the buffer, and the thread message still counts
    // as handled.
    if (m_pSocket && m_pSocket->m_hSocket != INVALID_SOCKET)
        m_buffer.DrainTo(*m_pSocket);
    return TRUE;
}
