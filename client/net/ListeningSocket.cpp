#include "client/net/ListeningSocket.h"

#include "client/net/BaseSocket.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Thread.h"

CListeningSocket::~CListeningSocket() = default;

BOOL CListeningSocket::Listen(UINT port, UINT acceptMessage)
{
    m_nAcceptMessage = acceptMessage;
    {
        CAutoLock lock(CBaseSocket::CreationLock());
        // Named explicitly, "every local address" is bound here even for port
        // 0, and the bind is where the address is marked reusable: the
        // connections accepted from it inherit that, and a restart on the
        // same port must not collide with those still closing.
        if (!Create(port, SOCK_STREAM, FD_ALL_EVENTS, "0.0.0.0"))
            return FALSE;
    }
    return CAsyncSocket::Listen(5);
}

UINT CListeningSocket::GetLocalPort() const
{
    std::string address;
    UINT port = 0;
    if (m_hSocket == INVALID_SOCKET || !GetSockName(address, port))
        return 0;
    return port;
}

void CListeningSocket::OnAccept(int error)
{
    if (m_nAcceptMessage != 0)
        PostThreadMessageA(GetCurrentThreadId(), m_nAcceptMessage, static_cast<WPARAM>(error), 0);
    CAsyncSocket::OnAccept(error);
}
