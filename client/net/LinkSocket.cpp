#include "client/net/LinkSocket.h"

#include "client/net/MessageHeader.h"

CLinkSocket::CLinkSocket(const Channel& channel, IConnectionLink& link, CAppProtocols* protocols)
    : CMsgSocket1(0, 0), m_link(link), m_channel(channel)
{
    if (protocols)
        m_pProtocols = protocols->CreateHandler(static_cast<INetSocket*>(this));
}

CLinkSocket::~CLinkSocket() = default;

void CLinkSocket::ConnectTo(const ServerEndpoint& address)
{
    m_address = address;
    m_dwAttemptStart = GetTickCount();
    const UINT port = static_cast<UINT>(address.PortNumber()) + m_channel.portOffset;
    if (!Connect(address.host.c_str(), port) && WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
        m_link.SetError(WSAGetLastError());
}

void CLinkSocket::OnConnect(int error)
{
    if (error != 0) {
        m_link.SetError(error);
        return;
    }
    OnConnected();
    m_bConnected = TRUE;
    m_login.HelloSent();
    SendLogin(false);
}

void CLinkSocket::LoggedIn(const BYTE* reply)
{
    OnLoggedIn(reply);
    m_link.SetLoggedIn(m_channel.link);
    if (m_pProtocols)
        m_pProtocols->Start(0, 0, static_cast<DWORD>(ReadLe32(reply + 4)), static_cast<DWORD>(ReadLe32(reply + 24)));
}

LONG CLinkSocket::OnMessage(LONG type, const BYTE* body, LONG length)
{
    if (m_pProtocols) {
        if (const LONG r = m_pProtocols->Dispatch(type, body, length))
            return r;
    }
    if (type == m_channel.msgLoginReply && length == kLoginReplyLength)
        return m_login.OnReply(body, [this] { SendLogin(true); }, [this, body] { LoggedIn(body); });
    if (type == m_channel.msgChallenge && length == kChallengeBodyLength) {
        m_login.ChallengeAnswered();
        SendChallengeLogin(body);
        return 0;
    }
    return OnChannelMessage(type, body, length);
}

void CLinkSocket::OnDisconnect(int error)
{
    const bool wasOpen = m_hSocket != INVALID_SOCKET;
    CMsgSocket1::OnDisconnect(error);
    if (wasOpen)
        m_link.SetError(error != 0 ? error : static_cast<int>(WSAECONNRESET));
}

void CLinkSocket::OnSendRoom()
{
    if (m_pProtocols && m_pProtocols->AnyPending())
        RequestSendRoom();
}

void CLinkSocket::Tick(int timeoutSec, DWORD now)
{
    if (timeoutSec <= 0 || m_hSocket == INVALID_SOCKET)
        return;
    // Idle time counts from the completed connect (OnConnected stamps it);
    // while the connect is under way it counts from the socket's creation,
    // so a connect that hangs is reported, but nothing is sent on it.
    const DWORD idle = (now - GetLastActivity()) / 1000;
    bool alive = idle <= static_cast<DWORD>(timeoutSec);
    // The login is watched as well: a server that accepts the connection
    // and answers keep-alives but never completes the login is as useless as
    // a silent one. Until the channel is logged in, the time counts from the
    // start of the attempt, whatever the server sends meanwhile.
    if (!IsLoggedIn() && (now - m_dwAttemptStart) / 1000 > static_cast<DWORD>(timeoutSec))
        alive = false;
    (m_link.*m_channel.setAlive)(alive ? TRUE : FALSE);
    if (idle > 2 && m_bConnected) {
        const BYTE zero[4] = {};
        SendMsg(m_channel.msgKeepAlive, zero, m_channel.keepAliveLength);
    }
}
