#pragma once
// CListeningThread: a small TCP server on a worker thread. The thread owns
// one listening socket and the connections it accepted; everything it does
// (start, stop, accepts, the connections' own network events) runs on that
// thread, from its message loop, so the listening socket and the connection
// list need no lock. Other threads only post start and stop (SetActive).
//
// A subclass supplies the port, makes the connection object of each
// accepted connection and decides where the log lines go.
//
// Connections are named by a 32-bit id that the thread hands out (0, 1, 2,
// ... for the life of the thread); a connection's close message carries that
// id, never the object's address, so a close message that arrives after the
// object is gone (the listener stopped meanwhile, or it was dropped as idle)
// cannot name another object.
//
// The number of open connections is bounded: a connection accepted beyond
// the bound is closed at once.

#include "client/net/BaseSocket.h"
#include "client/net/ListeningSocket.h"
#include "framework/BaseThread.h"
#include "platform/msg/Message.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CListeningThread : public CBaseThread2 {
public:
    static constexpr UINT kStartMessage = WM_APP + 101;
    static constexpr UINT kStopMessage = WM_APP + 102;
    static constexpr UINT kAcceptMessage = WM_APP + 103;
    // wParam: not read; lParam: the connection's id.
    static constexpr UINT kClosedMessage = WM_APP + 104;
    static constexpr size_t kDefaultMaxConnections = 64;

    explicit CListeningThread(size_t maxConnections = kDefaultMaxConnections);
    ~CListeningThread() override;

    // Any thread: posts start (flag non-zero) or stop to the listener thread.
    void SetActive(BOOL active);

    // Any thread: the port listened on now (the system's choice when the
    // port asked for was 0), 0 while not listening.
    UINT GetListeningPort() const { return m_nListeningPort.load(); }

    int ExitInstance() override;

protected:
    virtual UINT GetPort() = 0;
    // A new, not yet connected connection object whose close posts
    // closeMessage with connectionId as lParam (CBaseSocket's disconnect
    // message and lParam), or null.
    virtual std::unique_ptr<CBaseSocket> CreateConnection(UINT closeMessage, DWORD connectionId) = 0;
    virtual void LogLine(const std::string& text, const std::string& peerText, DWORD peerAddress) = 0;

    virtual void OnClientConnected(DWORD id, CBaseSocket& connection);
    virtual void OnClientDisconnected(DWORD id, CBaseSocket& connection);
    virtual void OnClientTimeout(DWORD id, CBaseSocket& connection);
    virtual void OnClientRefused(DWORD id, CBaseSocket& connection);
    virtual void OnListening(BOOL start, UINT port);
    virtual void OnError(int error);

    // Listener thread: closes and deletes the connections that received
    // nothing for more than seconds (tick difference taken modulo 2^32, so a
    // wrap of the tick count does no harm).
    void DropIdle(DWORD seconds);
    // Listener thread, for tests and the log.
    size_t GetConnectionCount() const { return m_connections.size(); }

    BOOL OnThreadMessage(const MSG& msg) override;

private:
    struct CConnection {
        DWORD id;
        std::unique_ptr<CBaseSocket> socket;
    };

    void OnStartListening();
    void OnStopListening();
    void OnAcceptConnection(int error);
    void OnConnectionClosed(DWORD id);
    void LogConnection(const char* format, DWORD id, CBaseSocket& connection);

    const size_t m_maxConnections;
    std::unique_ptr<CListeningSocket> m_pListeningSocket; // listener thread only
    std::vector<CConnection> m_connections;                // listener thread only, in order of acceptance
    DWORD m_nextId = 0;                                    // listener thread only
    std::atomic<UINT> m_nListeningPort{0};
};
