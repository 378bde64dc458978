/*
 * Start, stop, accept and close requests arrive as thread messages, and OnThreadMessage passes
 * each to its handler on the listener thread. An accepted socket is moved into the connection
 * list, which owns it until its close message, an idle sweep or a stop removes it. The virtual
 * hooks run while the connection object still exists, so they can read its peer for the log.
 */
#include "client/net/ListeningThread.h"

#include "platform/base/Time.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sys/ErrorText.h"

#include <cstdio>

CListeningThread::CListeningThread(size_t maxConnections) : m_maxConnections(maxConnections) {}

CListeningThread::~CListeningThread() = default;

void CListeningThread::SetActive(BOOL active)
{
    PostThreadMessageA(m_nThreadID, active ? kStartMessage : kStopMessage, 0, 0);
}

int CListeningThread::ExitInstance()
{
    // Closes the listening socket and the connections while still on the thread that owns them,
    // before the base class finishes.
    OnStopListening();
    return CBaseThread2::ExitInstance();
}

BOOL CListeningThread::OnThreadMessage(const MSG& msg)
{
    switch (msg.message) {
    case kStartMessage:
        OnStartListening();
        return TRUE;
    case kStopMessage:
        OnStopListening();
        return TRUE;
    case kAcceptMessage:
        OnAcceptConnection(static_cast<int>(msg.wParam));
        return TRUE;
    case kClosedMessage:
        OnConnectionClosed(static_cast<DWORD>(msg.lParam));
        return TRUE;
    default:
        return CBaseThread2::OnThreadMessage(msg);
    }
}

void CListeningThread::OnStartListening()
{
    // A start while already listening is a restart: the old socket has to release its port first,
    // and its connections are dropped with it.
    OnStopListening();
    m_pListeningSocket = std::make_unique<CListeningSocket>();
    const UINT port = GetPort();
    // Reported before the attempt, so the line shows the port asked for, which is 0 when the
    // system is to choose, and a failure is logged after it.
    OnListening(TRUE, port);
    if (!m_pListeningSocket->Listen(port, kAcceptMessage)) {
        // The socket object stays, not listening, until the next stop or start.
        OnError(WSAGetLastError());
        return;
    }
    m_nListeningPort = m_pListeningSocket->GetLocalPort();
}

void CListeningThread::OnStopListening()
{
    if (m_pListeningSocket) {
        // The port has to be read before the reset, which destroys the socket that knows it.
        OnListening(FALSE, m_pListeningSocket->GetLocalPort());
        m_pListeningSocket.reset();
        m_nListeningPort = 0;
    }
    // Close messages of these connections still queued name ids that are
    // gone from the list and are ignored.
    m_connections.clear();
}

void CListeningThread::OnAcceptConnection(int error)
{
    if (error != 0) {
        OnError(error);
        return;
    }
    // An accept message can still be queued when a stop has already deleted the socket.
    if (!m_pListeningSocket)
        return;
    // The id is used up even if no connection comes of it, so ids in the log may have gaps but do
    // not name two attempts.
    const DWORD id = m_nextId++;
    std::unique_ptr<CBaseSocket> connection = CreateConnection(kClosedMessage, id);
    if (!connection)
        return;
    if (!m_pListeningSocket->Accept(*connection)) {
        OnError(WSAGetLastError());
        return;
    }
    connection->OnConnected();
    // With a bound of 64, the 65th connection is refused. It never enters the list, and the
    // unique_ptr closes it on return.
    if (m_connections.size() >= m_maxConnections) {
        // Accepted only to take it off the backlog: closing it here keeps a
        // flood of senders from holding an unbounded number of sockets.
        OnClientRefused(id, *connection);
        return;
    }
    m_connections.push_back(CConnection{id, std::move(connection)});
    OnClientConnected(id, *m_connections.back().socket);
}

void CListeningThread::OnConnectionClosed(DWORD id)
{
    // An id that is no longer listed matches nothing, and the message has no effect.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->id != id)
            continue;
        OnClientDisconnected(id, *it->socket);
        m_connections.erase(it);
        return;
    }
}

// Survivors move to a new list in their old order. The timed-out ones stay behind in the old list,
// and the assignment at the end destroys them.
void CListeningThread::DropIdle(DWORD seconds)
{
    const DWORD now = GetTickCount();
    // Computed in 64 bits, because 5,000,000 seconds is already 5,000,000,000 ms, more than a
    // DWORD holds.
    const ULONGLONG limit = static_cast<ULONGLONG>(seconds) * 1000u;
    std::vector<CConnection> kept;
    kept.reserve(m_connections.size());
    for (CConnection& c : m_connections) {
        // Unsigned subtraction survives a tick wrap: last activity 0xFFFFFF00 and now 0x00000100
        // give 0x200, or 512 ms.
        const DWORD idle = now - c.socket->GetLastActivity();
        if (idle > limit)
            OnClientTimeout(c.id, *c.socket);
        else
            kept.push_back(std::move(c));
    }
    m_connections = std::move(kept);
}

void CListeningThread::LogConnection(const char* format, DWORD id, CBaseSocket& connection)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, static_cast<int>(id));
    LogLine(text, connection.GetPeerText(), connection.GetPeerAddress());
}

void CListeningThread::OnClientConnected(DWORD id, CBaseSocket& connection)
{
    LogConnection("Connected %d", id, connection);
}

void CListeningThread::OnClientDisconnected(DWORD id, CBaseSocket& connection)
{
    LogConnection("Disconnected %d", id, connection);
}

void CListeningThread::OnClientTimeout(DWORD id, CBaseSocket& connection)
{
    LogConnection("Timeout %d", id, connection);
}

void CListeningThread::OnClientRefused(DWORD id, CBaseSocket& connection)
{
    LogConnection("Refused %d", id, connection);
}

void CListeningThread::OnListening(BOOL start, UINT port)
{
    const std::string text = std::string(start ? "Start listening on port " : "Stop listening on port ") +
                             std::to_string(port);
    LogLine(text, "*", 0);
}

void CListeningThread::OnError(int error)
{
    std::string text = SystemErrorText(static_cast<DWORD>(error));
    // System error texts may end in a line break, which would split the log entry.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    LogLine("ERROR: " + text, "*", 0);
}
