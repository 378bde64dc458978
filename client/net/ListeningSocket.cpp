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
        if (!Create(port, SOCK_STREAM, FD_ALL_EVENTS, nullptr))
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
