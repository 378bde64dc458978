#pragma once
// The control connection to a recording server (port + 1): the login (plain
// or with the MD5 challenge), the keep-alive and liveness watchdog, and the
// hand-over of every control message to the connection's handlers.
//
// CSocketControl lives on its CSocketControlThread; everything it does runs
// there. Other threads reach the connection through the control send buffer,
// whose wake-up (WM_APP + 102) drains it into the socket on this thread.
//
// The plain login sends the password in the clear when the server offers no
// challenge: such servers speak nothing else. It is never logged.

#include "client/net/ExtChannel.h"
#include "client/net/LinkSocket.h"
#include "client/net/SocketBaseBuffer.h"
#include "framework/NotifyWnd.h"
#include "framework/WinThread.h"

#include <memory>
#include <optional>

class CSocketControl : public CLinkSocket {
public:
    static constexpr LONG kMsgLogin = 20;
    static constexpr LONG kMsgLoginReply = 21;
    static constexpr LONG kMsgKeepAlive = 34;
    static constexpr LONG kMsgChallengeLogin = 44;
    static constexpr LONG kMsgChallenge = 45;
    static constexpr LONG kLoginLength = 60;
    static constexpr LONG kReplyLength = 66;
    static constexpr LONG kChallengeLength = 124;
    static constexpr LONG kChallengeLoginLength = 224;

    // connection: the server slot (0..63) whose extension channel the socket
    // makes and keeps; -1 makes none.
    CSocketControl(CSocketControlBuffer& buffer, IConnectionLink& link, CAppProtocols* protocols,
                   int connection = -1);
    ~CSocketControl() override;

    CExtIfSocket2* GetExtChannel() const { return m_pChannel.get(); }

protected:
    void SendLogin(bool credentials) override;
    void SendChallengeLogin(const BYTE* challenge) override;
    void OnLoggedIn(const BYTE* reply) override;
    LONG OnChannelMessage(LONG type, const BYTE* body, LONG length) override;

private:
    [[maybe_unused]] CSocketControlBuffer& m_buffer;
    std::unique_ptr<CExtIfSocket2> m_pChannel;
};

class CSocketControlThread : public CWinThread, public CNotifyTarget2 {
public:
    static constexpr UINT kDrainMessage = WM_APP + 102;
    static constexpr UINT_PTR kTimerId = 9999;
    static constexpr UINT kTimerPeriod = 2000;

    // timeoutSec: session_timeout_sec of zure.ini (SessionTimeout()).
    // connection: the server slot, for the extension channel (-1: none).
    CSocketControlThread(const ServerEndpoint& address, CSocketControlBuffer& buffer, IConnectionLink& link,
                         CAppProtocols* protocols, int timeoutSec, int connection = -1);
    ~CSocketControlThread() override;

    static int SessionTimeout();

    BOOL InitInstance() override;
    int ExitInstance() override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    BOOL OnThreadMessage(const MSG& msg) override;

private:
    ServerEndpoint m_address;
    std::optional<CNotifyWnd2> m_pWnd;
    std::unique_ptr<CSocketControl> m_pSocket;
    CSocketControlBuffer& m_buffer;
    IConnectionLink& m_link;
    CAppProtocols* m_pProtocols;
    const int m_timeoutSec;
    const int m_connection;
};
