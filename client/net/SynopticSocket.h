#pragma once
// CSynopticSocket: one reachability probe of a recording server, without a
// login: resolve the host (off this thread), connect to the control port
// (port + 1), send the keep-alive (type 34, four zero bytes) and wait for
// its answer (type 35). Reports exactly once: reachable on the answer;
// unreachable when the host cannot be resolved, the connect fails or no
// answer came within the time-out (60 s in the program).
//
// Lives on the thread that made it (the GUI thread), which never waits for
// the lookup or the connect. After the report the connection is shut down;
// the object stays until its owner deletes it.

#include "client/net/HostLookup.h"
#include "client/net/MsgSocket.h"
#include "framework/NotifyWnd.h"

#include <string>

// Told the result of a probe, on the probe's thread. The probe must not be
// deleted from inside the call.
struct ISynopticProbeSink {
    virtual void OnProbeResult(BOOL reachable) = 0;

protected:
    ~ISynopticProbeSink() = default;
};

class CSynopticSocket : public CMsgSocket, private CNotifyTarget2 {
public:
    static constexpr UINT kLookupMessage = WM_APP + 100;
    static constexpr UINT_PTR kTimeoutTimer = 9996;
    static constexpr UINT kDefaultTimeoutMs = 60000;
    static constexpr LONG kKeepAliveType = 34;
    static constexpr LONG kKeepAliveReplyType = 35;

    explicit CSynopticSocket(ISynopticProbeSink& sink, UINT timeoutMs = kDefaultTimeoutMs);
    ~CSynopticSocket() override;

    // Starts probing the server at host, control port = port text + 1 (the
    // text read by ServerPortNumber, as the connections read it).
    void Start(const std::string& host, const std::string& port);
    BOOL IsIdle() const { return m_bRunning ? FALSE : TRUE; }

    LONG OnMessage(LONG type, const BYTE* body, LONG length) override;

protected:
    void OnConnect(int error) override;

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnLookupDone(WPARAM handle, LPARAM result);
    void Report(BOOL reachable);

    ISynopticProbeSink& m_sink;
    CNotifyWnd2 m_probeWnd;
    CHostLookup m_lookup;
    UINT_PTR m_lookupHandle = 0;
    std::string m_host;
    std::string m_port;
    BOOL m_bRunning = FALSE;
};
