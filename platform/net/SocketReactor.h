#pragma once
// Internals of platform/net: the one thread that watches every socket's
// descriptor (epoll) and posts each network event to the owning thread's
// window as WM_SOCKET_NOTIFY. Not for use outside this folder.
//
// An event is posted once per arming: after a read event the descriptor is
// not watched for reading until the owner arms it again (after Receive), so a
// busy peer never floods the owner's queue. Everything is under one lock, so
// after Remove returns no further post for the token is made.

#include "platform/base/Types.h"

namespace zem::net {

enum ArmBits : unsigned {
    kArmRead = 1,    // FD_READ or FD_ACCEPT
    kArmWrite = 2,   // FD_WRITE
    kArmConnect = 4, // FD_CONNECT, then FD_WRITE
};

class SocketReactor {
public:
    static SocketReactor& Instance();

    // A new registration for fd; returns its token (never 0, never reused).
    UINT_PTR Add(int fd, HWND hwnd, unsigned arm, bool accepting);
    void Arm(UINT_PTR token, unsigned bits);
    void Remove(UINT_PTR token);

private:
    SocketReactor();
    void Run();
    struct Impl;
    Impl* m_impl; // lives as long as the process: the reactor thread never ends
};

} // namespace zem::net
