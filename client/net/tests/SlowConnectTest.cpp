#include "client/net/SocketControl.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/net/tests/RecordingLink.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A listener whose accept queue is full: a further connect stays in its
// handshake (the server drops the SYN), like a connect to a slow server.
class FullListener {
public:
    FullListener()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        listen(m_fd, 0);
        socklen_t len = sizeof(sa);
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
        // Fill the queue (never accepted).
        for (int i = 0; i < 2; ++i) {
            m_fillers[i] = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            connect(m_fillers[i], reinterpret_cast<sockaddr*>(&sa), sizeof(sa));
        }
    }
    ~FullListener()
    {
        for (int f : m_fillers)
            close(f);
        close(m_fd);
    }
    int port = 0;

private:
    int m_fd = -1;
    int m_fillers[2] = {-1, -1};
};

// Control connection port = video port + 1, so the entry names port - 1.
TEST(SlowConnect, NoKeepAliveBeforeTheConnectCompletes)
{
    FullListener listener;
    RecordingLink link;
    CSocketControlBuffer buffer;
    CSocketControl socket(buffer, link, nullptr);
    ASSERT_TRUE(socket.Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr));
    socket.ConnectTo({"127.0.0.1", std::to_string(listener.port - 1), "operator", "secret"});
    PumpPending();
    ASSERT_FALSE(socket.IsConnected());
    // Five seconds into the connect: alive by the default timeout, nothing sent.
    socket.Tick(10, GetTickCount() + 5000);
    EXPECT_EQ(socket.GetPendingBytes(), 0);
    EXPECT_EQ(socket.GetBytesSent(), 0u);
    // A connect that hangs past the timeout is reported, still without a send.
    socket.Tick(10, GetTickCount() + 15000);
    EXPECT_EQ(socket.GetBytesSent(), 0u);
    std::lock_guard guard(link.lock);
    EXPECT_EQ(link.aliveReports, (std::vector<bool>{true, false}));
    EXPECT_EQ(link.firstError, 0);
}

} // namespace
