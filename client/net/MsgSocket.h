#pragma once
// CMsgSocket: the message framing of the server protocol over CBaseSocket.
// An outgoing and an incoming byte queue under one lock; a hidden
// notification window carries wake-ups from other threads to the socket's
// thread; each complete incoming message goes to DispatchOne/OnMessage.
//
// Thread rules: network events, OnMessage, SendMsg and the destructor belong
// to the socket's thread (the creating thread). QueueMsg, RequestFlush,
// RequestSendRoom and GetPendingBytes may be called from any thread.
//
// Messages are queued whole or not at all. A message that does not fit in
// the 10 MiB send queue closes the connection with WSAENOBUFS; one that
// cannot fit in the receive queue closes it with 22, as a malformed one does,
// so that a half-stored message can never put the stream out of step.
//
// Lock order: a send buffer's lock, then this socket's lock; never the
// other way (CSocketBaseBuffer::DrainTo holds its lock across SendMsg).
//
// CMsgSocket1 adds INetSocket, through which protocol objects send.

#include "client/net/BaseSocket.h"
#include "client/net/NetSocket.h"
#include "framework/ByteFifo.h"
#include "framework/NotifyWnd.h"

class CMsgSocket : public CBaseSocket, public CNotifyTarget {
public:
    static constexpr LONG kLowWaterMark = 1000;

    CMsgSocket(DWORD disconnectLParam, UINT disconnectMessage);
    ~CMsgSocket() override;

    virtual LONG OnMessage(LONG type, const BYTE* body, LONG length);
    virtual void OnSendRoom() {}
    virtual void OnQueued(LONG type, LONG length) { (void)type, (void)length; }
    virtual LONG DispatchOne(LONG type, const BYTE* body, LONG length) { return OnMessage(type, body, length); }

    // Socket's thread: queues one message and sends at once.
    void SendMsg(LONG type, const void* body, LONG length);
    // Any thread: queues one message of up to three parts; does not send.
    // False when it did not fit (the connection is then closed).
    bool QueueMsg(LONG type, const void* p1, LONG n1, const void* p2 = nullptr, LONG n2 = 0,
                  const void* p3 = nullptr, LONG n3 = 0);
    void RequestFlush();
    void RequestSendRoom();
    LONG GetPendingBytes();

    void Lock() override { m_cs.Enter(); }
    void Unlock() override { m_cs.Leave(); }
    const BYTE* GetSendData(LONG& length) override;
    void OnSent(LONG n) override;
    void OnData(const BYTE* bytes, int n) override;

    // Received messages processed and bytes waiting, for tests and the log.
    LONG GetReceiveQueued() const { return m_receiveQueue.GetCount(); }

protected:
    void OnNotifyTimer() override {}
    void OnNotifyWakeup() override;
    void OnNotifyEvent(WPARAM wParam, LPARAM lParam) override;

    CNotifyWnd m_wnd;

private:
    CCriticalSection m_cs;
    BOOL m_bFlushPending = FALSE;  // guarded by m_cs
    LONG m_lowWater = kLowWaterMark;
    BOOL m_bRoomWanted = FALSE;    // guarded by m_cs
    BOOL m_bOverflow = FALSE;      // guarded by m_cs: a queued message did not fit
    CByteFifo m_sendQueue;         // guarded by m_cs
    CByteFifo m_receiveQueue;      // socket's thread only
};

class CMsgSocket1 : public CMsgSocket, public INetSocket {
public:
    using CMsgSocket::CMsgSocket;

    void Send(LONG type, const void* body, LONG length) override;
    void RequestSendRoom() override { CMsgSocket::RequestSendRoom(); }
    LONG GetPendingBytes() override { return CMsgSocket::GetPendingBytes(); }
    using CAsyncSocket::Send;
};
