#pragma once
// The sending side of a message socket as protocol objects see it. Every
// operation may be called from any thread.

#include "platform/base/Types.h"

class INetSocket {
public:
    // Queues one message and has the socket's thread send it. A message that
    // does not fit in the socket's queue is not queued; the connection is then
    // closed with an error on its own thread.
    virtual void Send(LONG type, const void* body, LONG length) = 0;
    // One OnSendRoom on the socket's thread once at most 1000 bytes wait.
    virtual void RequestSendRoom() = 0;
    virtual LONG GetPendingBytes() = 0;

protected:
    ~INetSocket() = default;
};
