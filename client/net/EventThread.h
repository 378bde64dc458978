#pragma once
// CEventThread: the listener of the event receiver. Listens on the port of
// the receiver settings and makes a CEventSocket for each sender; before
// each new connection it drops those that received nothing for 300 s. Its
// log lines are discarded: nothing of a sender's traffic, and so no
// password, reaches the log.
//
// The owner (the network-events node) keeps the list and the settings alive
// until the thread is stopped.

#include "client/net/ListeningThread.h"

class CEventReceiverSettings;
class CNetworkEventList;

class CEventThread : public CListeningThread {
public:
    static constexpr DWORD kIdleSeconds = 300;

    CEventThread(CNetworkEventList& list, CEventReceiverSettings& settings,
                 size_t maxConnections = kDefaultMaxConnections);
    ~CEventThread() override;

protected:
    UINT GetPort() override;
    std::unique_ptr<CBaseSocket> CreateConnection(UINT closeMessage, DWORD connectionId) override;
    void LogLine(const std::string&, const std::string&, DWORD) override {}

private:
    CNetworkEventList& m_list;
    CEventReceiverSettings& m_settings;
};
