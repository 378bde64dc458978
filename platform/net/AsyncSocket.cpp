/*
 * Wraps a non-blocking TCP descriptor and turns reactor messages into virtual On* calls on the
 * owning thread. Create or Accept hands a descriptor to AttachDescriptor, which makes the message
 * window once and registers with SocketReactor under a token. The reactor posts WM_SOCKET_NOTIFY
 * to that window; OnWindowMessage checks the token, Dispatch picks the callback and DispatchRead
 * tells data from a close. An armed interest is spent when it is reported, so Connect, Accept,
 * Send and Receive arm what they wait for next. Close unregisters before it closes the descriptor.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/msg/MessageQueue.h"
#include "platform/net/SocketReactor.h"
#include "platform/sync/Thread.h"

#include <cassert>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <unistd.h>

using zem::net::SocketReactor;

namespace {

int Fd(SOCKET s) { return static_cast<int>(s); }

// Fills out with an IPv4 address and port: an empty host gives the wildcard address, dotted text
// is parsed directly, and only other text goes to getaddrinfo, which can block the calling thread.
bool Resolve(const char* host, UINT port, sockaddr_in& out)
{
    std::memset(&out, 0, sizeof(out));
    out.sin_family = AF_INET;
    out.sin_port = htons(static_cast<uint16_t>(port));
    if (!host || !*host) {
        out.sin_addr.s_addr = htonl(INADDR_ANY);
        return true;
    }
    if (inet_pton(AF_INET, host, &out.sin_addr) == 1)
        return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || !found)
        return false;
    out.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

BOOL NameOf(int fd, bool peer, std::string& address, UINT& port)
{
    sockaddr_in sa{};
    socklen_t len = sizeof(sa);
    const int rc = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &len)
                        : getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    if (rc != 0) {
        WSASetLastError(static_cast<int>(WsaErrorFromErrno(errno)));
        return FALSE;
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &sa.sin_addr, text, sizeof(text));
    address = text;
    port = ntohs(sa.sin_port);
    return TRUE;
}

} // namespace

CAsyncSocket::CAsyncSocket() = default;

CAsyncSocket::~CAsyncSocket()
{
    Close();
    if (m_hWnd)
        DestroyWindow(m_hWnd);
}

BOOL CAsyncSocket::Fail(int err)
{
    WSASetLastError(static_cast<int>(WsaErrorFromErrno(err)));
    return FALSE;
}

// Takes over fd: when no window can be made it closes fd, so the caller must not. The window
// outlives Close and serves later registrations of the same object, which ties the object to the
// thread of its first attach.
BOOL CAsyncSocket::AttachDescriptor(int fd, long events)
{
    if (!m_hWnd) {
        m_hWnd = CreateMessageWindow(static_cast<IMessageHandler*>(this));
        m_ownerThread = GetCurrentThreadId();
    }
    assert(m_ownerThread == GetCurrentThreadId());
    if (!m_hWnd) {
        close(fd);
        WSASetLastError(static_cast<int>(WSAENOBUFS));
        return FALSE;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_hSocket = static_cast<SOCKET>(fd);
    m_events = events;
    m_closeReported = false;
    unsigned arm = 0;
    if (events & (FD_READ | FD_ACCEPT | FD_CLOSE))
        arm |= zem::net::kArmRead;
    // The reactor may post before Add returns, but the message waits for this thread's loop, and
    // by then m_token is stored.
    m_token = SocketReactor::Instance().Add(fd, m_hWnd, arm, false);
    return TRUE;
}

BOOL CAsyncSocket::Create(UINT port, int type, long events, const char* address)
{
    if (m_hSocket != INVALID_SOCKET || type != SOCK_STREAM) {
        WSASetLastError(static_cast<int>(WSAEINVAL));
        return FALSE;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Fail(errno);
    if (port != 0 || (address && *address)) {
        sockaddr_in sa{};
        const int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
        if (!Resolve(address, port, sa) || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa)) != 0) {
            const int err = errno;
            close(fd);
            return Fail(err ? err : EADDRNOTAVAIL);
        }
    }
    // Read interest is armed only once the socket connects or listens: an
    // unconnected socket would report a hang-up at once.
    if (!AttachDescriptor(fd, events & ~(FD_READ | FD_ACCEPT | FD_CLOSE)))
        return FALSE;
    // AttachDescriptor stored the mask without the read bits; the full mask goes back so that
    // Connect can arm reading and Dispatch can filter by it.
    m_events = events;
    return TRUE;
}

BOOL CAsyncSocket::Connect(const char* host, UINT port)
{
    if (m_hSocket == INVALID_SOCKET)
        return Fail(ENOTSOCK);
    sockaddr_in sa{};
    if (!Resolve(host, port, sa)) {
        WSASetLastError(static_cast<int>(WSAHOST_NOT_FOUND));
        return FALSE;
    }
    const int rc = connect(Fd(m_hSocket), reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
    const int err = rc == 0 ? 0 : errno;
    // Read interest goes in together with the connect: with the default mask the bits are 4 | 1 =
    // 5.
    const unsigned readBits = (m_events & (FD_READ | FD_CLOSE)) ? zem::net::kArmRead : 0u;
    if (err == 0 || err == EINPROGRESS) {
        // The outcome comes as FD_CONNECT from the reactor, as on Windows
        // even when the loopback connects at once.
        SocketReactor::Instance().Arm(m_token, zem::net::kArmConnect | readBits);
        WSASetLastError(static_cast<int>(WSAEWOULDBLOCK));
        return FALSE;
    }
    // The posted reply carries m_token, so a Close before the message is handled also cancels this
    // outcome. A refusal travels as 0x10 | 10061 << 16, which OnWindowMessage splits again.
    if (err == ECONNREFUSED || err == ENETUNREACH || err == EHOSTUNREACH || err == ETIMEDOUT) {
        // Windows reports these through OnConnect; the caller waits for it.
        PostMessage(m_hWnd, WM_SOCKET_NOTIFY, m_token, WSAMAKESELECTREPLY(FD_CONNECT, WsaErrorFromErrno(err)));
        WSASetLastError(static_cast<int>(WSAEWOULDBLOCK));
        return FALSE;
    }
    return Fail(err);
}

BOOL CAsyncSocket::Listen(int backlog)
{
    if (m_hSocket == INVALID_SOCKET)
        return Fail(ENOTSOCK);
    if (listen(Fd(m_hSocket), backlog) != 0)
        return Fail(errno);
    // Re-register as a listener: its read events are FD_ACCEPT.
    SocketReactor::Instance().Remove(m_token);
    // A new Add gives a new token, so messages queued under the old one are dropped by
    // OnWindowMessage.
    m_token = SocketReactor::Instance().Add(Fd(m_hSocket), m_hWnd, zem::net::kArmRead, true);
    return TRUE;
}

BOOL CAsyncSocket::Accept(CAsyncSocket& connected)
{
    if (m_hSocket == INVALID_SOCKET || connected.m_hSocket != INVALID_SOCKET)
        return Fail(EINVAL);
    const int fd = accept4(Fd(m_hSocket), nullptr, nullptr, SOCK_CLOEXEC);
    // errno is kept because Arm makes system calls of its own. Arming happens even when accept4
    // failed, for example with EAGAIN after the waiting connection vanished; otherwise no further
    // FD_ACCEPT would come.
    const int err = fd < 0 ? errno : 0;
    SocketReactor::Instance().Arm(m_token, zem::net::kArmRead);
    if (fd < 0)
        return Fail(err);
    // The new socket inherits the listener's event mask and, being connected, is armed for reading
    // at once. No write interest is armed, so its first OnSend follows a Send that would block.
    return connected.AttachDescriptor(fd, m_events);
}

int CAsyncSocket::Send(const void* data, int length, int flags)
{
    if (m_hSocket == INVALID_SOCKET) {
        Fail(ENOTSOCK);
        return SOCKET_ERROR;
    }
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE instead of a SIGPIPE. The count
    // may be less than length; sending the rest is up to the caller.
    const ssize_t n = send(Fd(m_hSocket), data, static_cast<size_t>(length), flags | MSG_NOSIGNAL);
    if (n >= 0)
        return static_cast<int>(n);
    const int err = errno;
    // Only a full buffer arms write interest: a socket with room is writable all the time and
    // would post OnSend without need.
    if (err == EAGAIN || err == EWOULDBLOCK)
        SocketReactor::Instance().Arm(m_token, zem::net::kArmWrite);
    Fail(err);
    return SOCKET_ERROR;
}

int CAsyncSocket::Receive(void* buffer, int length, int flags)
{
    if (m_hSocket == INVALID_SOCKET) {
        Fail(ENOTSOCK);
        return SOCKET_ERROR;
    }
    const ssize_t n = recv(Fd(m_hSocket), buffer, static_cast<size_t>(length), flags);
    const int err = n < 0 ? errno : 0;
    // Renews the read interest that the last FD_READ spent. Unread bytes trigger a new event at
    // once, so a handler may read one chunk and return. Would-block also arms; 0, the end of the
    // stream, does not.
    if (n != 0 && (m_events & (FD_READ | FD_CLOSE)))
        SocketReactor::Instance().Arm(m_token, zem::net::kArmRead);
    if (n >= 0)
        return static_cast<int>(n);
    Fail(err);
    return SOCKET_ERROR;
}

BOOL CAsyncSocket::ShutDown(int how)
{
    if (m_hSocket == INVALID_SOCKET)
        return Fail(ENOTSOCK);
    const int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    return shutdown(Fd(m_hSocket), h) == 0 ? TRUE : Fail(errno);
}

BOOL CAsyncSocket::GetPeerName(std::string& address, UINT& port) const
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(static_cast<int>(WSAENOTSOCK));
        return FALSE;
    }
    return NameOf(Fd(m_hSocket), true, address, port);
}

BOOL CAsyncSocket::GetSockName(std::string& address, UINT& port) const
{
    if (m_hSocket == INVALID_SOCKET) {
        WSASetLastError(static_cast<int>(WSAENOTSOCK));
        return FALSE;
    }
    return NameOf(Fd(m_hSocket), false, address, port);
}

void CAsyncSocket::Close()
{
    if (m_hSocket == INVALID_SOCKET)
        return;
    // Unregister first: once Remove returns the reactor posts nothing more
    // for this token, and events already queued no longer match it.
    SocketReactor::Instance().Remove(m_token);
    m_token = 0;
    close(Fd(m_hSocket));
    m_hSocket = INVALID_SOCKET;
}

LRESULT CAsyncSocket::OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_SOCKET_NOTIFY)
        return DefWindowProc(hwnd, message, wParam, lParam);
    // Covers reuse of the object too: if token 3 was closed and Create got token 4, a queued
    // message with wParam 3 is dropped.
    if (m_token == 0 || wParam != m_token || m_hSocket == INVALID_SOCKET)
        return 0; // an event of a registration that was closed since
    Dispatch(WSAGETSELECTEVENT(lParam), static_cast<int>(WSAGETSELECTERROR(lParam)));
    return 0;
}

void CAsyncSocket::Dispatch(long event, int error)
{
    switch (event) {
    case FD_CONNECT:
        if (m_events & FD_CONNECT)
            OnConnect(error);
        break;
    case FD_WRITE:
        if (m_events & FD_WRITE)
            OnSend(error);
        break;
    case FD_ACCEPT:
        if (m_events & FD_ACCEPT)
            OnAccept(error);
        break;
    case FD_READ:
        // Not filtered here: the reactor posts no FD_CLOSE of its own, so a read event must reach
        // DispatchRead even when only FD_CLOSE is wanted.
        DispatchRead();
        break;
    default:
        break;
    }
}

// A read event is FD_READ while data waits; once the data is read and the
// peer has closed (or reset), it becomes the one FD_CLOSE, as Windows orders
// them.
void CAsyncSocket::DispatchRead()
{
    char probe;
    const ssize_t n = recv(Fd(m_hSocket), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n > 0) {
        if (m_events & FD_READ)
            OnReceive(0);
        else
            SocketReactor::Instance().Arm(m_token, zem::net::kArmRead);
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        SocketReactor::Instance().Arm(m_token, zem::net::kArmRead);
        return;
    }
    if (m_closeReported)
        return;
    // Set before the callback, which may Close the socket and Create it anew and so reset the
    // flag; setting it afterwards would suppress the new connection's OnClose.
    m_closeReported = true;
    const int error = n == 0 ? 0 : static_cast<int>(WsaErrorFromErrno(errno));
    if (m_events & FD_CLOSE)
        OnClose(error);
}
