#pragma once
// CAsyncSocket: a non-blocking TCP socket whose network events arrive as
// calls on the thread that created it, from that thread's message loop.
//
// Guarantees, as the socket layers above rely on them:
// - Every On* call runs on the owning thread (the thread that called Create),
//   from its message loop, never from inside Send, Receive or Connect.
// - OnReceive is called again only after Receive was called; while unread data
//   waits, one OnReceive is pending at a time (level, not per segment).
// - OnSend is called once the connect completes and then only after a Send
//   that failed with WSAEWOULDBLOCK, when the socket can take data again.
// - OnConnect(error) reports the outcome of a connect, also a refusal
//   (10061) that the network reported at once.
// - OnClose(error) comes once, after the received data has been read: 0 for
//   an orderly close by the peer, else the error (10054 for a reset).
// - Errors are Windows Sockets numbers, read by WSAGetLastError.
// - After Close nothing more is called, also for events already queued.
//
// All operations belong to the owning thread, except that a socket may be
// constructed on any thread before Create. Destroy on the owning thread.
// Watching the descriptors is one shared reactor thread's work (epoll).

#include "platform/base/Types.h"
#include "platform/msg/Window.h"
#include "platform/net/SocketError.h"

#include <string>

#include <sys/socket.h>

using SOCKET = UINT_PTR;
inline constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
inline constexpr int SOCKET_ERROR = -1;

// Network events, as WSAAsyncSelect numbers them.
inline constexpr long FD_READ = 0x01;
inline constexpr long FD_WRITE = 0x02;
inline constexpr long FD_OOB = 0x04;
inline constexpr long FD_ACCEPT = 0x08;
inline constexpr long FD_CONNECT = 0x10;
inline constexpr long FD_CLOSE = 0x20;
inline constexpr long FD_ALL_EVENTS = 0x3F;

// The message that carries a network event to the owning thread's window:
// wParam names the socket, lParam = event | error << 16.
inline constexpr UINT WM_SOCKET_NOTIFY = 0x0373;
constexpr LPARAM WSAMAKESELECTREPLY(long event, DWORD error)
{
    return static_cast<LPARAM>((static_cast<DWORD>(event) & 0xFFFFu) | (error << 16));
}
constexpr long WSAGETSELECTEVENT(LPARAM l) { return static_cast<long>(l & 0xFFFF); }
constexpr DWORD WSAGETSELECTERROR(LPARAM l) { return static_cast<DWORD>((l >> 16) & 0xFFFF); }

inline constexpr int SD_RECEIVE = 0;
inline constexpr int SD_SEND = 1;
inline constexpr int SD_BOTH = 2;

class CAsyncSocket : private IMessageHandler {
public:
    CAsyncSocket();
    virtual ~CAsyncSocket();
    CAsyncSocket(const CAsyncSocket&) = delete;
    CAsyncSocket& operator=(const CAsyncSocket&) = delete;

    // A TCP socket bound to port (0: any) on address (null: any), with the
    // events of interest. FALSE with the error when it cannot be made.
    BOOL Create(UINT port = 0, int type = SOCK_STREAM, long events = FD_ALL_EVENTS, const char* address = nullptr);
    // Dotted address or host name (resolved here, blocking, as on Windows).
    // FALSE with WSAEWOULDBLOCK while the connect is under way; OnConnect
    // follows with the outcome.
    BOOL Connect(const char* host, UINT port);
    BOOL Listen(int backlog = 5);
    // Hands a waiting connection to a socket without handle, owned by the
    // calling thread from then on.
    BOOL Accept(CAsyncSocket& connected);
    // Bytes sent or SOCKET_ERROR (WSAEWOULDBLOCK: try again after OnSend).
    int Send(const void* data, int length, int flags = 0);
    // Bytes read, 0 when the peer has closed, or SOCKET_ERROR.
    int Receive(void* buffer, int length, int flags = 0);
    BOOL ShutDown(int how = SD_SEND);
    BOOL GetPeerName(std::string& address, UINT& port) const;
    BOOL GetSockName(std::string& address, UINT& port) const;
    void Close();

    SOCKET m_hSocket = INVALID_SOCKET;

protected:
    virtual void OnReceive(int error) { (void)error; }
    virtual void OnSend(int error) { (void)error; }
    virtual void OnOutOfBandData(int error) { (void)error; }
    virtual void OnAccept(int error) { (void)error; }
    virtual void OnConnect(int error) { (void)error; }
    virtual void OnClose(int error) { (void)error; }

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL AttachDescriptor(int fd, long events);
    void Dispatch(long event, int error);
    void DispatchRead();
    BOOL Fail(int err);

    HWND m_hWnd = nullptr;      // created on the owning thread at Create/Accept
    DWORD m_ownerThread = 0;
    UINT_PTR m_token = 0;       // names this socket's registration with the reactor
    long m_events = 0;
    bool m_closeReported = false;
};
