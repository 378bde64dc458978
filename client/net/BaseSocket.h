#pragma once
// CBaseSocket: a CAsyncSocket with a fixed receive block, byte counters, the
// stamp of its last activity and an optional thread message posted to the
// owning thread when the connection ends. Lives on the thread that created
// it; every operation belongs to that thread except the read-only getters
// of activity and counters, which the socket threads' watchdogs read.
//
// Subclasses supply the send data and take the received bytes through the
// virtual operations below; OnDisconnect ends the connection exactly once.

#include "platform/base/Time.h"
#include "platform/net/AsyncSocket.h"
#include "platform/sync/CriticalSection.h"

#include <atomic>
#include <memory>
#include <string>

class CBaseSocket : public CAsyncSocket {
public:
    static constexpr int kReceiveBlockSize = 20000;

    CBaseSocket(DWORD disconnectLParam, UINT disconnectMessage);
    ~CBaseSocket() override;

    virtual void OnConnected();
    // Closes the socket once (OnClosing, Close) and posts the disconnect
    // message, when one is set. A second call does nothing.
    virtual void OnDisconnect(int error);
    virtual void Lock() {}
    virtual const BYTE* GetSendData(LONG& length)
    {
        length = 0;
        return nullptr;
    }
    virtual void OnSent(LONG n) { (void)n; }
    virtual void Unlock() {}
    virtual BYTE* GetReceiveBuffer(int& size);
    virtual void OnData(const BYTE* bytes, int n) { (void)bytes, (void)n; }
    virtual void OnClosing(int error) { (void)error; }

    DWORD GetLastActivity() const { return m_dwLastActivity.load(); }
    ULONGLONG GetBytesSent() const { return m_bytesSent.load(); }
    ULONGLONG GetBytesReceived() const { return m_bytesReceived.load(); }
    ULONGLONG GetConnectTime() const { return m_connectTime; }
    const std::string& GetPeerText() const { return m_peerText; }
    DWORD GetPeerAddress() const { return m_peerAddress; }

    // Serialises socket creation across threads: every server socket is
    // created inside it.
    static CCriticalSection& CreationLock();

protected:
    void OnReceive(int error) override;
    void OnSend(int error) override;
    void OnClose(int error) override;

    std::atomic<DWORD> m_dwLastActivity;

private:
    const DWORD m_disconnectLParam;
    const UINT m_disconnectMessage;
    DWORD m_peerAddress = 0xFFFFFFFFu; // INADDR_NONE until connected
    std::string m_peerText;
    std::atomic<ULONGLONG> m_bytesSent{0};
    std::atomic<ULONGLONG> m_bytesReceived{0};
    ULONGLONG m_connectTime = 0;
    std::unique_ptr<BYTE[]> m_receiveBlock;
    bool m_disconnected = false;
};
