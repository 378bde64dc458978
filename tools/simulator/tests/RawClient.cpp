/*
 * Moves bytes between a loopback socket and whole messages, and scripts the two login exchanges on
 * top. Incoming bytes pass through Fill, the one caller of recv, into m_raw; Receive hands them on
 * to m_reader, while ReceiveRaw takes them straight from m_raw and so cannot reach bytes the
 * reader already holds. Each timed wait turns its time-out into one steady-clock deadline, so
 * partial reads do not extend it. LoginControl and LoginVideo expect a client that is already
 * connected.
 */
#include "tools/simulator/tests/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace zem::sim::test {

RawClient::~RawClient()
{
    Close();
}

bool RawClient::Connect(std::uint16_t port)
{
    Close();
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
        Close();
        return false;
    }
    // MessageReader keeps partial input and stays broken after a bad header, so a reused client
    // needs a new one.
    m_reader = MessageReader();
    m_eof = m_malformed = false;
    return true;
}

void RawClient::Close()
{
    // Setting m_fd to -1 afterwards makes a second call harmless, so Connect and the destructor
    // can both call this at any time.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawClient::SendBytes(const Bytes& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the peer into a false return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

bool RawClient::Send(std::int32_t type, const Bytes& body)
{
    return SendBytes(Frame(type, body));
}

bool RawClient::Fill(std::chrono::steady_clock::time_point deadline)
{
    // The cast drops fractions, so less than 1 ms left counts as expired. The check below also
    // keeps a negative value from poll, which would wait without limit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || m_fd < 0 || m_eof)
        return false;
    pollfd p{m_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return false;
    std::uint8_t buf[65536];
    const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
    // 0 is the peer's orderly end and a negative result an error such as a reset; both count as
    // end of stream.
    if (n <= 0) {
        m_eof = true;
        return false;
    }
    m_raw.insert(m_raw.end(), buf, buf + n);
    return true;
}

std::optional<Message> RawClient::Receive(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Message m;
    for (;;) {
        if (!m_raw.empty()) {
            m_reader.Append(m_raw.data(), m_raw.size());
            m_raw.clear();
        }
        // The reader is asked before the socket: if one recv brought two messages, the second call
        // returns the second one without waiting, even after the peer has closed.
        const auto r = m_reader.Next(m);
        if (r == MessageReader::Result::Ready)
            return m;
        if (r == MessageReader::Result::Malformed) {
            m_malformed = true;
            return std::nullopt;
        }
        if (!Fill(deadline))
            return std::nullopt;
    }
}

std::optional<Message> RawClient::ReceiveType(std::int32_t type, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Recomputed after each skipped message, so steady traffic of other types cannot stretch
        // the wait. Skipped messages are lost.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        auto m = Receive(left);
        if (!m)
            return std::nullopt;
        if (m->type == type)
            return m;
    }
}

bool RawClient::WaitClosed(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_eof) {
        m_raw.clear();
        // Fill returns false for a time-out and for end of stream alike; m_eof tells them apart.
        if (!Fill(deadline) && !m_eof)
            return false;
    }
    return true;
}

Bytes RawClient::ReceiveRaw(std::size_t n, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (m_raw.size() < n && Fill(deadline)) {
    }
    // Fewer than n bytes come back when time or the stream runs out, so callers check the size.
    // Any surplus stays in m_raw for the next read.
    const std::size_t take = std::min(n, m_raw.size());
    Bytes out(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(take));
    m_raw.erase(m_raw.begin(), m_raw.begin() + static_cast<std::ptrdiff_t>(take));
    return out;
}

// As long as the filled-in bodies: 30 + 30 bytes here, and one more for the video flags byte.
Bytes EmptyControlLogin() { return Bytes(60, 0); }
Bytes EmptyVideoLogin() { return Bytes(61, 0); }

Bytes ControlCredentials(const std::string& user, const std::string& password)
{
    ByteWriter w;
    w.Narrow(user, 30).Narrow(password, 30);
    return w.Take();
}

Bytes VideoCredentials(const std::string& user, const std::string& password, std::uint8_t flags)
{
    ByteWriter w;
    w.Narrow(user, 30).Narrow(password, 30).U8(flags);
    return w.Take();
}

Bytes ChallengeLoginBody(const std::string& user, const std::string& response, std::uint32_t flags)
{
    ByteWriter w;
    // Widens char by char, which is right for ASCII names only. 48 counts UTF-16 units, so each
    // text field takes 96 bytes.
    w.Wide(std::u16string(user.begin(), user.end()), 48);
    w.Wide(std::u16string(response.begin(), response.end()), 48);
    w.U32(5).U32(40).Zero(20).U32(flags);
    return w.Take();
}

Bytes Words(std::initializer_list<std::uint32_t> words)
{
    ByteWriter w;
    for (auto v : words)
        w.U32(v);
    return w.Take();
}

std::optional<std::uint32_t> LoginControl(RawClient& c, const std::string& user, const std::string& password)
{
    c.Send(msg::kCtlLogin, EmptyControlLogin());
    auto first = c.Receive();
    if (!first)
        return std::nullopt;
    // The type of the first answer picks the path: a challenge is answered with a digest, a plain
    // reply with the credentials themselves.
    if (first->type == msg::kCtlChallenge && first->body.size() == 124) {
        const std::u16string text = ReadWide(first->body, 0, 47);
        c.Send(msg::kCtlChallengeLogin, ChallengeLoginBody(user, ChallengeResponse(password, text)));
    } else if (first->type == msg::kCtlLoginReply && first->body.size() == 66) {
        const std::uint32_t status = ReadU32(first->body, 28);
        // These statuses end the login before any credentials are sent; others, 0 included, lead
        // on to the second request.
        if (status == 2 || status == 3 || status == 4)
            return status;
        c.Send(msg::kCtlLogin, ControlCredentials(user, password));
    } else {
        return std::nullopt;
    }
    auto reply = c.ReceiveType(msg::kCtlLoginReply);
    if (!reply)
        return std::nullopt;
    return ReadU32(reply->body, 28);
}

std::optional<std::uint32_t> LoginVideo(RawClient& c, const std::string& user, const std::string& password,
                                        Message* reply)
{
    c.Send(msg::kVidLogin, EmptyVideoLogin());
    auto first = c.Receive();
    if (!first)
        return std::nullopt;
    if (first->type == msg::kVidChallenge && first->body.size() == 124) {
        const std::u16string text = ReadWide(first->body, 0, 47);
        c.Send(msg::kVidChallengeLogin, ChallengeLoginBody(user, ChallengeResponse(password, text)));
    } else if (first->type == msg::kVidLoginReply && first->body.size() == 66) {
        const std::uint32_t status = ReadU32(first->body, 28);
        if (status == 2 || status == 3 || status == 4)
            return status;
        c.Send(msg::kVidLogin, VideoCredentials(user, password));
    } else {
        return std::nullopt;
    }
    auto last = c.ReceiveType(msg::kVidLoginReply);
    if (!last)
        return std::nullopt;
    // Gives the caller the other fields, such as the camera mask at byte 8. It stays untouched
    // when the sequence breaks or ends early with status 2, 3 or 4.
    if (reply)
        *reply = *last;
    return ReadU32(last->body, 28);
}

} // namespace zem::sim::test
