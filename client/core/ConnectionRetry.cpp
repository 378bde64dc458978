#include "client/core/ConnectionRetry.h"

#include "client/core/ConnectionStatus.h"

void CConnectionRetry::Set(const CAddress1& address, int mode, IConnectionRetryTarget* connection)
{
    m_address = address;
    m_mode = mode;
    m_pConnection = connection;
}

void CConnectionRetry::Clear()
{
    m_address = CAddress1();
    m_pConnection = nullptr;
}

void CConnectionRetry::OnTimer()
{
    if (m_pConnection == nullptr || m_address.m_host.empty())
        return;
    CConnectionStatus* status = m_pConnection->GetStatus();
    const int state = status->GetState();
    const int error = status->GetError();
    if (state == CConnectionStatus::kStateFailed
        && (error == kErrorLoginTimeRestriction || error == kErrorAccountExpired)) {
        Clear();
        return;
    }
    if (state != CConnectionStatus::kStateIdle && state != CConnectionStatus::kStateFailed)
        return;
    // Connect replaces the link; copies, because a Connect that lands in
    // ConnectTo again would overwrite the record it was handed.
    const CAddress1 address = m_address;
    m_pConnection->Connect(address, m_mode);
}
