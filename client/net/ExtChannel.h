#pragma once
// The data channel that the client's extension (the e-map) keeps on the
// control connection of each server slot, and the process-wide factory the
// control sockets make their channel with.
//
// A control socket makes its one channel on its own thread when it is
// created, hands it the server's challenge value once the login is accepted,
// offers it every control message that the connection's catalogue does not
// take, and deletes it with itself. So OnMessage and SetChallengeValue run
// on that socket thread; the implementation locks what it shares.

#include "platform/base/Types.h"

#include <functional>
#include <memory>

class CSocketControl;

class CExtIfSocket2 {
public:
    static constexpr int kNotMine = 22;

    virtual ~CExtIfSocket2() = default;
    virtual void SetChallengeValue(DWORD value) = 0;
    // 0 when the channel took the message, kNotMine when it is not the
    // channel's.
    virtual int OnMessage(DWORD type, const void* data, int length) = 0;
};

// connection: the server slot 0..63 of the socket.
using ExtChannelFactory = std::function<std::unique_ptr<CExtIfSocket2>(int connection, CSocketControl* owner)>;

// Installed by the holder of the extension; null removes it. Waits for a
// channel being made with the old factory, so once it returns the old
// factory is no longer running.
void SetExtChannelFactory(ExtChannelFactory factory);
// Null without a factory or for a socket that names no slot (connection < 0).
std::unique_ptr<CExtIfSocket2> CreateExtChannel(int connection, CSocketControl* owner);
