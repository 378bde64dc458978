#pragma once
// CLinkSocket: what the control and the video connection of one server
// entry share. It connects to the entry's port (plus the channel's offset),
// runs the login exchange (empty hello, credentials or challenge login, the
// server's verdict), hands every message first to the protocol plug-ins,
// reports errors, the login and liveness to the connection link, and keeps
// an idle connection open with the channel's keep-alive.
//
// A subclass says what differs: the login bodies it sends, what it takes
// from the accepted login reply, and the messages of its own channel.
//
// Lives on its socket thread; every operation runs there.

#include "client/net/AppProtocols.h"
#include "client/net/ConnectionLink.h"
#include "client/net/LoginMessages.h"
#include "client/net/MsgSocket.h"

#include <memory>

class CLinkSocket : public CMsgSocket1 {
public:
    // The numbers that set one channel apart from the other.
    struct Channel {
        int link;         // IConnectionLink::kChannelVideo or kChannelControl
        UINT portOffset;  // added to the entry's (video) port
        LONG msgLoginReply;
        LONG msgChallenge;
        LONG msgKeepAlive;
        LONG keepAliveLength; // zero bytes, at most 4
        void (IConnectionLink::*setAlive)(BOOL);
    };

    ~CLinkSocket() override;

    void ConnectTo(const ServerEndpoint& address);
    // One watchdog tick (every 2 s): reports liveness and sends a keep-alive
    // after more than 2 s without input. A channel that is not logged in
    // more than timeout seconds after ConnectTo is reported not alive, input
    // or not. timeout 0: nothing at all.
    // now: GetTickCount() of the tick (given by tests).
    void Tick(int timeoutSec, DWORD now = GetTickCount());
    BOOL IsConnected() const { return m_bConnected; }
    BOOL IsLoggedIn() const { return m_login.IsLoggedIn(); }

    LONG OnMessage(LONG type, const BYTE* body, LONG length) final;
    void OnDisconnect(int error) override;
    void OnSendRoom() override;

protected:
    CLinkSocket(const Channel& channel, IConnectionLink& link, CAppProtocols* protocols);

    void OnConnect(int error) override;

    // The empty hello (credentials false) or the credential login.
    virtual void SendLogin(bool credentials) = 0;
    // Answers a challenge (kChallengeBodyLength bytes) with the challenge login.
    virtual void SendChallengeLogin(const BYTE* challenge) = 0;
    // The server has accepted the login; called once, before the link hears of it.
    virtual void OnLoggedIn(const BYTE* reply) { (void)reply; }
    // Every other message of the channel.
    virtual LONG OnChannelMessage(LONG type, const BYTE* body, LONG length) = 0;

    ServerEndpoint m_address;
    IConnectionLink& m_link;

private:
    void LoggedIn(const BYTE* reply);

    const Channel m_channel;
    std::unique_ptr<CAppProtocolHandler> m_pProtocols;
    CLoginExchange m_login;
    BOOL m_bConnected = FALSE;
    DWORD m_dwAttemptStart = GetTickCount(); // reset by ConnectTo
};
