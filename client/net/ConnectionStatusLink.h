#pragma once
// The sockets' view of a connection over the connection slot's
// CConnectionStatus and its control models: status reports go to the status
// (which becomes connected once both channels have logged in), control
// messages through the catalogue into the models. The connection's state
// node owns one per connection; the socket threads call it.

#include "client/core/ConnectionStatus.h"
#include "client/net/ConnectionLink.h"
#include "client/net/ControlMessages.h"

class CConnectionStatusLink : public IConnectionLink {
public:
    // models may be null: control messages are then not taken.
    CConnectionStatusLink(CConnectionStatus& status, IControlModels* models) : m_status(status), m_pModels(models) {}

    void SetError(int error) override { m_status.SetError(error); }
    void SetLoggedIn(int channel) override
    {
        m_status.SetLoggedIn(channel == kChannelControl ? CConnectionStatus::kChannelControl
                                                        : CConnectionStatus::kChannelVideo);
    }
    void SetChallengeValue(DWORD value) override { m_status.SetChallengeValue(value); }
    DWORD GetChallengeValue() override { return m_status.GetChallengeValue(); }
    void SetControlAlive(BOOL alive) override { m_status.SetControlAlive(alive); }
    DWORD GetProtocolVersion() override { return m_status.GetProtocolVersion(); }
    void SetVersions(DWORD serverValue, DWORD protocolVersion) override
    {
        m_status.SetVersions(serverValue, protocolVersion);
    }
    void SetRemoteText(const std::string& text) override { m_status.SetRemoteText(text); }
    void SetVideoAlive(BOOL alive) override { m_status.SetVideoAlive(alive); }
    void SetTimeLimit(int seconds) override { m_status.SetTimeLimit(seconds); }
    BOOL OnControlMessage(LONG type, const BYTE* body, LONG length) override
    {
        return m_pModels ? DispatchControlMessage(*m_pModels, type, body, length) : FALSE;
    }

private:
    CConnectionStatus& m_status;
    IControlModels* m_pModels;
};
