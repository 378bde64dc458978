/*
 * Supplies the listening thread with the event receiver's port, asked of the settings at each
 * call, and with a new event socket per connection, after idle ones have been dropped.
 */
#include "client/net/EventThread.h"

#include "client/core/EventReceiverSettings.h"
#include "client/net/EventSocket.h"

CEventThread::CEventThread(CNetworkEventList& list, CEventReceiverSettings& settings, size_t maxConnections)
    : CListeningThread(maxConnections), m_list(list), m_settings(settings)
{
}

CEventThread::~CEventThread() = default;

UINT CEventThread::GetPort()
{
    return m_settings.GetPort();
}

std::unique_ptr<CBaseSocket> CEventThread::CreateConnection(UINT closeMessage, DWORD connectionId)
{
    DropIdle(kIdleSeconds);
    return std::make_unique<CEventSocket>(m_list, m_settings, connectionId, closeMessage);
}
