/*
 * Turns descriptor readiness into window messages. One detached thread waits in epoll_wait and
 * passes each report to Handle, which finds the registration by its token, posts the events that
 * were armed and clears their bits. Owner threads call Add, Arm and Remove, which change the same
 * table under the same lock, so a report and a removal cannot overlap. A bit left set in armed
 * means that the kernel is still asked to watch for it.
 */
#include "platform/net/SocketReactor.h"

#include "platform/msg/MessageQueue.h"
#include "platform/net/AsyncSocket.h"

#include <cerrno>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zem::net {

struct SocketReactor::Impl {
    struct Entry {
        int fd;
        HWND hwnd;
        unsigned armed;
        bool accepting;
    };

    int epoll = -1;
    std::mutex lock;
    UINT_PTR nextToken = 1;                       // guarded by lock
    std::unordered_map<UINT_PTR, Entry> entries;  // guarded by lock

    // lock held. One-shot: the kernel disarms the descriptor after each
    // report, and the interest is renewed here from what is still armed.
    void Watch(UINT_PTR token, Entry& e, int op)
    {
        epoll_event ev{};
        ev.data.u64 = token;
        ev.events = EPOLLONESHOT;
        if (e.armed & kArmRead)
            ev.events |= EPOLLIN | EPOLLRDHUP;
        if (e.armed & (kArmWrite | kArmConnect))
            ev.events |= EPOLLOUT;
        epoll_ctl(epoll, op, e.fd, &ev);
    }

    // lock held.
    static void Post(const Entry& e, UINT_PTR token, long event, DWORD error)
    {
        PostMessage(e.hwnd, WM_SOCKET_NOTIFY, token, WSAMAKESELECTREPLY(event, error));
    }

    void Handle(UINT_PTR token, uint32_t events)
    {
        std::lock_guard guard(lock);
        // The report may have been fetched before Remove took the lock; tokens are not reused, so
        // it cannot hit a later registration with the same fd.
        auto it = entries.find(token);
        if (it == entries.end())
            return;
        Entry& e = it->second;
        // epoll reports both without being asked; they complete whatever is armed, and the owner
        // learns the error from its next socket call.
        const bool failed = (events & (EPOLLERR | EPOLLHUP)) != 0;
        if ((e.armed & kArmConnect) && (events & EPOLLOUT || failed)) {
            int err = 0;
            socklen_t len = sizeof(err);
            // Reading SO_ERROR also clears it, so this is done only for a connect; a later reset
            // stays for the owner's recv to find.
            getsockopt(e.fd, SOL_SOCKET, SO_ERROR, &err, &len);
            e.armed &= ~kArmConnect;
            Post(e, token, FD_CONNECT, WsaErrorFromErrno(err));
            if (err == 0) {
                // A connected socket is writable, so FD_WRITE follows directly. With armed 5 and
                // EPOLLOUT, FD_CONNECT and FD_WRITE are posted, armed becomes 1 and the descriptor
                // is watched for reading.
                e.armed &= ~kArmWrite;
                Post(e, token, FD_WRITE, 0);
            } else {
                e.armed = 0; // a failed connect reports nothing else
            }
        } else if ((e.armed & kArmWrite) && (events & EPOLLOUT || failed)) {
            e.armed &= ~kArmWrite;
            Post(e, token, FD_WRITE, 0);
        }
        if ((e.armed & kArmRead) && (events & (EPOLLIN | EPOLLRDHUP) || failed)) {
            e.armed &= ~kArmRead;
            Post(e, token, e.accepting ? FD_ACCEPT : FD_READ, 0);
        }
        // With nothing armed the descriptor stays disabled: a hang-up that
        // the kernel keeps reporting would otherwise wake this thread forever.
        if (e.armed)
            Watch(token, e, EPOLL_CTL_MOD);
    }
};

SocketReactor& SocketReactor::Instance()
{
    static SocketReactor* reactor = new SocketReactor(); // never destroyed: its thread runs to the end
    return *reactor;
}

SocketReactor::SocketReactor() : m_impl(new Impl())
{
    m_impl->epoll = epoll_create1(EPOLL_CLOEXEC);
    std::thread([this] { Run(); }).detach();
}

void SocketReactor::Run()
{
    epoll_event events[64];
    for (;;) {
        const int n = epoll_wait(m_impl->epoll, events, 64, -1);
        if (n < 0 && errno != EINTR)
            return;
        for (int i = 0; i < n; ++i)
            m_impl->Handle(events[i].data.u64, events[i].events);
    }
}

UINT_PTR SocketReactor::Add(int fd, HWND hwnd, unsigned arm, bool accepting)
{
    std::lock_guard guard(m_impl->lock);
    const UINT_PTR token = m_impl->nextToken++;
    auto& e = m_impl->entries.emplace(token, Impl::Entry{fd, hwnd, arm, accepting}).first->second;
    // Even with arm 0 epoll reports a hang-up; Handle then posts nothing and the one-shot leaves
    // the descriptor disabled until Arm.
    m_impl->Watch(token, e, EPOLL_CTL_ADD);
    return token;
}

void SocketReactor::Arm(UINT_PTR token, unsigned bits)
{
    std::lock_guard guard(m_impl->lock);
    auto it = m_impl->entries.find(token);
    if (it == m_impl->entries.end() || (it->second.armed & bits) == bits)
        return;
    it->second.armed |= bits;
    m_impl->Watch(token, it->second, EPOLL_CTL_MOD);
}

void SocketReactor::Remove(UINT_PTR token)
{
    std::lock_guard guard(m_impl->lock);
    auto it = m_impl->entries.find(token);
    if (it == m_impl->entries.end())
        return;
    // The descriptor must still be open here, so owners call Remove before close.
    epoll_ctl(m_impl->epoll, EPOLL_CTL_DEL, it->second.fd, nullptr);
    m_impl->entries.erase(it);
}

} // namespace zem::net
