#include "client/core/ConnectionRetry.h"

#include "client/core/ConnectionStatus.h"

#include <algorithm>

void CConnectionRetry::Set(const CAddress1& address, int mode, IConnectionRetryTarget* connection)
{
    m_address = address;
    m_mode = mode;
    m_pConnection = connection;
    ResetBackoff();
}

void CConnectionRetry::Clear()
{
    m_address = CAddress1();
    m_pConnection = nullptr;
    ResetBackoff();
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
    if (state == CConnectionStatus::kStateConnected)
        ResetBackoff();
    if (state != CConnectionStatus::kStateIdle && state != CConnectionStatus::kStateFailed)
        return;
    if (state == CConnectionStatus::kStateFailed && error == kErrorAccessDenied) {
        // The refusal stays in the status until the next Connect, so the
        // first tick that sees it starts its wait and later ticks count down.
        if (m_waitTicks == 0) {
            m_waitTicks = m_nextBackoff;
            m_nextBackoff = std::min(m_nextBackoff * 2, kMaxBackoffTicks);
        }
        if (--m_waitTicks > 0)
            return;
    } else {
        m_waitTicks = 0;
    }
    // Connect replaces the link; copies, because a Connect that lands in
    // ConnectTo again would overwrite the record it was handed.
    const CAddress1 address = m_address;
    m_pConnection->Connect(address, m_mode);
}
