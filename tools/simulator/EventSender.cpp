/*
 * Sends events over one TCP connection in lockstep: the next message goes out only after the
 * answer to the one before has been read and checked. SendOutsideEvents drives this: Connect gives
 * the descriptor, Socket owns it, EventBody lays out the fixed-size body and ReadExactly waits for
 * the answer. The first failure ends the run with its result, and the events after it are not
 * sent.
 */
#include "tools/simulator/EventSender.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zem::sim {
namespace {

// A text field without room for a terminator when the text fills it.
void Field(ByteWriter& w, const std::string& s, std::size_t width)
{
    const std::size_t n = std::min(s.size(), width);
    w.Raw(s.data(), n).Zero(width - n);
}

// Owns the descriptor, so every return path of SendOutsideEvents closes it. Copying is deleted
// because two owners would close the same number twice; a negative value means there is nothing to
// close.
class Socket {
public:
    explicit Socket(int fd) : m_fd(fd) {}
    ~Socket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

int Connect(const std::string& host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &res) != 0)
        return -1;
    int fd = -1;
    for (auto* a = res; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A failed address is closed and fd set back to -1, which lets the loop try the next one;
        // if none connects, -1 is returned.
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(res);
    return fd;
}

// Reads exactly n bytes; 0 on success, else the result that ended it.
int ReadExactly(int fd, std::uint8_t* out, std::size_t n, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole read, so bytes trickling in do not extend the wait. A poll
    // that ends without data comes back to this check, which returns 1 once the time is up.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t got = 0;
    while (got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return 1;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        const ssize_t r = ::recv(fd, out + got, n - got, 0);
        if (r == 0)
            return 2;
        if (r < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return 2;
        }
        got += static_cast<std::size_t>(r);
    }
    return 0;
}

} // namespace

// The fields add up to 128 + 3 * 32 + 128 + 32 + 12 = 396 bytes; longer texts are cut so that the
// later offsets hold.
Bytes EventBody(const OutsideEvent& e)
{
    ByteWriter w;
    w.Zero(128);
    Field(w, e.login, 32);
    Field(w, e.password, 32);
    Field(w, e.receiverPassword, 32);
    Field(w, e.text, 128);
    Field(w, e.source, 32);
    w.U32(e.serverPort).U32(e.loginOption).U16(e.actionKind).U16(e.actionParameter);
    return w.Take();
}

const char* ToString(SendResult r)
{
    switch (r) {
    case SendResult::Acknowledged: return "acknowledged";
    case SendResult::Closed: return "closed without acknowledgement";
    case SendResult::ConnectFailed: return "connect failed";
    case SendResult::TimedOut: return "timed out";
    case SendResult::BadAnswer: return "unexpected answer";
    }
    return "?";
}

SendResult SendOutsideEvents(const std::string& host, std::uint16_t port, const std::vector<OutsideEvent>& events,
                             std::chrono::milliseconds timeout)
{
    Socket s(Connect(host, port));
    if (s.Fd() < 0)
        return SendResult::ConnectFailed;
    for (const auto& e : events) {
        const Bytes msg = Frame(kEventMessageType, EventBody(e));
        std::size_t sent = 0;
        while (sent < msg.size()) {
            // send may take only part of the message, hence the loop. MSG_NOSIGNAL makes a
            // connection closed by the peer an error return instead of a SIGPIPE, which by default
            // ends the process.
            const ssize_t n = ::send(s.Fd(), msg.data() + sent, msg.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                if (n < 0 && errno == EINTR)
                    continue;
                return SendResult::Closed;
            }
            sent += static_cast<std::size_t>(n);
        }
        std::uint8_t ack[12];
        const int r = ReadExactly(s.Fd(), ack, sizeof ack, timeout);
        if (r == 1)
            return SendResult::TimedOut;
        if (r == 2)
            return SendResult::Closed;
        if (ReadI32(ack, 0) != kEventAckType || ReadI32(ack, 4) != 4)
            return SendResult::BadAnswer;
    }
    // An empty list also gets here, once the connection is made.
    return SendResult::Acknowledged;
}

} // namespace zem::sim
