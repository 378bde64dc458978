#pragma once
// CListeningSocket: a listening stream socket that turns each accept
// notification into a thread message, so that the listener thread handles
// accepts in its message map next to its start and stop requests.
//
// Belongs to the thread that created it (the listener thread).

#include "platform/net/AsyncSocket.h"

class CListeningSocket : public CAsyncSocket {
public:
    CListeningSocket() = default;
    ~CListeningSocket() override;

    // Listens on port (0: one the system chooses) on every local address,
    // with a backlog of 5. The address may be reused at once, so a restart on
    // the same port does not wait for the old connections' TIME_WAIT. FALSE
    // with the socket error (WSAGetLastError) when it cannot.
    BOOL Listen(UINT port, UINT acceptMessage);

    // The port actually listened on (the chosen one for port 0); 0 when not
    // listening.
    UINT GetLocalPort() const;

protected:
    void OnAccept(int error) override;

private:
    UINT m_nAcceptMessage = 0; // 0: no thread message
};
