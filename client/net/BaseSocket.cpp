/*
 * Moves bytes between an asynchronous socket and the hooks of its subclasses. A receive event does
 * one read into a block allocated on first use and passes it to OnData; a send event keeps sending
 * until no data is left or the socket refuses more. Failed reads and sends and close events all
 * end in OnDisconnect.
 */
#include "client/net/BaseSocket.h"

#include "platform/msg/MessageQueue.h"
#include "platform/sync/Thread.h"

#include <arpa/inet.h>

CBaseSocket::CBaseSocket(DWORD disconnectLParam, UINT disconnectMessage)
    : m_dwLastActivity(GetTickCount()), m_disconnectLParam(disconnectLParam), m_disconnectMessage(disconnectMessage)
{
}

CBaseSocket::~CBaseSocket() = default;

CCriticalSection& CBaseSocket::CreationLock()
{
    static CCriticalSection lock;
    return lock;
}

BYTE* CBaseSocket::GetReceiveBuffer(int& size)
{
    if (!m_receiveBlock)
        m_receiveBlock = std::make_unique<BYTE[]>(kReceiveBlockSize);
    size = kReceiveBlockSize;
    return m_receiveBlock.get();
}

void CBaseSocket::OnConnected()
{
    UINT port = 0;
    if (GetPeerName(m_peerText, port)) {
        // The address stays in network byte order; peer text that is not dotted IPv4 gives all
        // ones.
        in_addr a{};
        m_peerAddress = inet_pton(AF_INET, m_peerText.c_str(), &a) == 1 ? a.s_addr : 0xFFFFFFFFu;
    }
    m_dwLastActivity = GetTickCount();
    FILETIME utc{}, local{};
    GetSystemTimeAsFileTime(&utc);
    m_connectTime = FileTimeToLocalFileTime(&utc, &local) ? FileTimeToU64(local) : 0;
}

void CBaseSocket::OnDisconnect(int error)
{
    if (m_disconnected || m_hSocket == INVALID_SOCKET)
        return;
    // Set before OnClosing, so that a nested call from that hook returns at the test above.
    m_disconnected = true;
    OnClosing(error);
    Close();
    if (m_disconnectMessage)
        PostThreadMessageA(GetCurrentThreadId(), m_disconnectMessage, reinterpret_cast<WPARAM>(this),
                           static_cast<LPARAM>(m_disconnectLParam));
}

void CBaseSocket::OnReceive(int)
{
    m_dwLastActivity = GetTickCount();
    int size = 0;
    BYTE* block = GetReceiveBuffer(size);
    const int n = Receive(block, size);
    if (n == 0) {
        OnDisconnect(0);
        return;
    }
    if (n == SOCKET_ERROR) {
        const int error = WSAGetLastError();
        if (error != static_cast<int>(WSAEWOULDBLOCK))
            OnDisconnect(error);
        return;
    }
    OnData(block, n);
    // This runs after OnData, so the object must outlive that call even if the handler
    // disconnects.
    m_bytesReceived += static_cast<ULONGLONG>(n);
}

void CBaseSocket::OnSend(int)
{
    int error = 0;
    Lock();
    for (;;) {
        LONG length = 0;
        const BYTE* data = GetSendData(length);
        if (!data || length <= 0 || m_hSocket == INVALID_SOCKET)
            break;
        const int sent = Send(data, length);
        if (sent == SOCKET_ERROR) {
            error = WSAGetLastError();
            break;
        }
        // A send may take fewer bytes than offered, so the hook gets the real count.
        OnSent(sent);
        m_bytesSent += static_cast<ULONGLONG>(sent);
    }
    Unlock();
    // Disconnecting waits until after Unlock, so OnClosing and Close run without the send lock. A
    // would-block error only ends this round.
    if (error != 0 && error != static_cast<int>(WSAEWOULDBLOCK))
        OnDisconnect(error);
}

void CBaseSocket::OnClose(int error)
{
    OnDisconnect(error == static_cast<int>(WSAEWOULDBLOCK) ? 0 : error);
}
