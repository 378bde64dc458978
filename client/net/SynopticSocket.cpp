/*
 * Runs one probe as a chain of events: Start begins the lookup, OnLookupDone connects, OnConnect
 * sends the keep-alive, and its answer or the timer ends in Report. m_bRunning guards each step,
 * so whatever arrives after the report is ignored.
 */
#include "client/net/SynopticSocket.h"

#include "client/net/ConnectionLink.h"
#include "platform/msg/MessageQueue.h"

CSynopticSocket::CSynopticSocket(ISynopticProbeSink& sink, UINT timeoutMs)
    : CMsgSocket(0, 0), m_sink(sink), m_probeWnd(this)
{
    {
        CAutoLock lock(CBaseSocket::CreationLock());
        Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr);
    }
    // The time-out counts from construction, not from Start. If it fires before Start it is
    // ignored, because m_bRunning is still FALSE.
    SetTimer(m_probeWnd.GetSafeHwnd(), kTimeoutTimer, timeoutMs, nullptr);
}

CSynopticSocket::~CSynopticSocket()
{
    KillTimer(m_probeWnd.GetSafeHwnd(), kTimeoutTimer);
    // Detached first, so that messages sent while the window is destroyed do not reach an object
    // in destruction.
    m_probeWnd.SetTarget(nullptr);
    m_probeWnd.DestroyWindow();
}

void CSynopticSocket::Start(const std::string& host, const std::string& port)
{
    m_host = host;
    m_port = port;
    m_bRunning = TRUE;
    m_lookupHandle = m_lookup.Start(m_probeWnd.GetSafeHwnd(), kLookupMessage, host);
}

LRESULT CSynopticSocket::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kLookupMessage)
        OnLookupDone(wParam, lParam);
    else if (message == WM_TIMER && wParam == kTimeoutTimer && m_bRunning)
        Report(FALSE);
    return 1;
}

void CSynopticSocket::OnLookupDone(WPARAM handle, LPARAM result)
{
    if (!m_bRunning || handle != m_lookupHandle)
        return;
    if (WSAGETASYNCERROR(result) != 0) {
        Report(FALSE);
        return;
    }
    // The control port follows the video port, read from the text as the
    // connections read it; a port out of range names no server.
    const int port = ServerPortNumber(m_port);
    // 65534 is the highest video port that works, giving control port 65535; 65535 would need
    // 65536.
    if (port < 0 || port >= 65535) {
        Report(FALSE);
        return;
    }
    // WSAEWOULDBLOCK means the connect is pending; OnConnect or the time-out settles it.
    if (!Connect(m_lookup.GetAddress().c_str(), static_cast<UINT>(port + 1)) &&
        WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
        Report(FALSE);
}

void CSynopticSocket::OnConnect(int error)
{
    if (!m_bRunning)
        return;
    if (error != 0) {
        Report(FALSE);
        return;
    }
    OnConnected();
    static const BYTE kZero[4] = {0, 0, 0, 0};
    SendMsg(kKeepAliveType, kZero, sizeof(kZero));
}

LONG CSynopticSocket::OnMessage(LONG type, const BYTE*, LONG)
{
    if (type == kKeepAliveReplyType && m_bRunning)
        Report(TRUE);
    return 0;
}

void CSynopticSocket::Report(BOOL reachable)
{
    // Cleared before the sink is called, so the probe already counts as idle there. ShutDown still
    // uses this object after the sink returns.
    m_bRunning = FALSE;
    KillTimer(m_probeWnd.GetSafeHwnd(), kTimeoutTimer);
    m_sink.OnProbeResult(reachable);
    ShutDown(SD_BOTH);
}
