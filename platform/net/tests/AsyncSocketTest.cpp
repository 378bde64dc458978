/*
 * Runs real loopback connections through CAsyncSocket and checks the order and error numbers of
 * its callbacks. Listener, client and server all live on the test thread, so no callback runs
 * until that thread dispatches messages; the tests start an operation, pump until a recorded value
 * changes and then compare. Error fields start at -1 because 0 is a valid outcome. The last test
 * checks the errno mapping alone, without sockets.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/msg/MessageQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <sys/socket.h>

namespace {

// Runs the calling thread's message loop until the condition holds or the
// generous limit passes; the socket events arrive through this loop.
bool PumpUntil(const std::function<bool()>& done, int limitMs = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        // Sleeps until a message arrives or the remaining time is over; the queue is then emptied
        // before done is asked again.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    return true;
}

// Records callbacks instead of acting on them, apart from reading and accepting. Send events are
// only counted and stay out of events.
class RecordingSocket : public CAsyncSocket {
public:
    std::vector<std::string> events;
    std::string received;
    int connectError = -1;
    int closeError = -1;
    int sendEvents = 0;
    bool readOnEvent = true;
    CAsyncSocket* acceptInto = nullptr;

protected:
    void OnConnect(int error) override
    {
        connectError = error;
        events.push_back("connect");
    }
    void OnSend(int) override { ++sendEvents; }
    void OnReceive(int) override
    {
        events.push_back("receive");
        if (!readOnEvent)
            return;
        char buffer[4096];
        const int n = Receive(buffer, sizeof(buffer));
        if (n > 0)
            received.append(buffer, static_cast<size_t>(n));
    }
    void OnClose(int error) override
    {
        closeError = error;
        events.push_back("close");
    }
    void OnAccept(int) override
    {
        events.push_back("accept");
        if (acceptInto)
            Accept(*acceptInto);
    }
};

// A listener and a connected pair on loopback, all on the test thread.
struct LoopbackPair {
    RecordingSocket listener, client, server;

    bool Open()
    {
        // Port 0 lets the system choose a free port; GetSockName reads it back for the client.
        if (!listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1") || !listener.Listen())
            return false;
        std::string address;
        UINT port = 0;
        listener.GetSockName(address, port);
        // Must be set before pumping, as OnAccept comes once per arming and Accept is what arms it
        // again.
        listener.acceptInto = &server;
        if (!client.Create())
            return false;
        // Connect returns FALSE even when it succeeds, so would-block is the expected start and
        // TRUE counts as failure here.
        if (client.Connect("127.0.0.1", port) || WSAGetLastError() != static_cast<int>(WSAEWOULDBLOCK))
            return false;
        return PumpUntil([&] { return client.connectError >= 0 && server.m_hSocket != INVALID_SOCKET; });
    }
};

TEST(AsyncSocket, ConnectReportsSuccessThenWritable)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    EXPECT_EQ(pair.client.connectError, 0);
    EXPECT_TRUE(PumpUntil([&] { return pair.client.sendEvents == 1; }));
    std::string peer;
    UINT port = 0;
    ASSERT_TRUE(pair.client.GetPeerName(peer, port));
    EXPECT_EQ(peer, "127.0.0.1");
}

TEST(AsyncSocket, RefusedConnectIsReportedThroughOnConnect)
{
    // A bound socket that does not listen: connecting to its port is refused.
    CAsyncSocket closedPort;
    ASSERT_TRUE(closedPort.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1"));
    std::string address;
    UINT port = 0;
    ASSERT_TRUE(closedPort.GetSockName(address, port));

    RecordingSocket client;
    ASSERT_TRUE(client.Create());
    EXPECT_FALSE(client.Connect("127.0.0.1", port));
    EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
    ASSERT_TRUE(PumpUntil([&] { return client.connectError >= 0; }));
    // Holds whether connect fails at once, and Connect posts the outcome, or the reactor finds it
    // later in SO_ERROR.
    EXPECT_EQ(client.connectError, static_cast<int>(WSAECONNREFUSED));
}

TEST(AsyncSocket, DataThenOrderlyCloseGivesReceiveBeforeCloseZero)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    ASSERT_EQ(pair.server.Send("hello", 5), 5);
    // Closing right after the send puts the end of the stream behind the five bytes. The client's
    // Receive arms reading again, the next probe finds 0 and OnClose(0) follows.
    pair.server.Close();
    ASSERT_TRUE(PumpUntil([&] { return pair.client.closeError >= 0; }));
    EXPECT_EQ(pair.client.received, "hello");
    EXPECT_EQ(pair.client.closeError, 0);
    ASSERT_GE(pair.client.events.size(), 2u);
    EXPECT_EQ(pair.client.events.back(), "close");
    EXPECT_EQ(std::count(pair.client.events.begin(), pair.client.events.end(), "close"), 1);
}

TEST(AsyncSocket, ResetByPeerIs10054)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    linger hard{1, 0}; // close with RST
    // Set on the raw descriptor because CAsyncSocket has no call for socket options. The client's
    // probing recv then fails with ECONNRESET, which maps to 10054.
    setsockopt(static_cast<int>(pair.server.m_hSocket), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    pair.server.Close();
    ASSERT_TRUE(PumpUntil([&] { return pair.client.closeError >= 0; }));
    EXPECT_EQ(pair.client.closeError, static_cast<int>(WSAECONNRESET));
}

TEST(AsyncSocket, FullSendBufferWouldBlockThenOnSendWhenDrained)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    // Waits out the OnSend of the connect, so that a count of 2 below can only come from the full
    // buffer.
    ASSERT_TRUE(PumpUntil([&] { return pair.client.sendEvents == 1; }));
    pair.server.readOnEvent = false;
    std::vector<char> block(1 << 16, 'x');
    size_t total = 0;
    // Ends because nothing is pumped or read here: the kernel buffers fill up, and Send may take
    // less than a block before it fails.
    for (;;) {
        const int n = pair.client.Send(block.data(), static_cast<int>(block.size()));
        if (n == SOCKET_ERROR) {
            EXPECT_EQ(WSAGetLastError(), static_cast<int>(WSAEWOULDBLOCK));
            break;
        }
        total += static_cast<size_t>(n);
    }
    pair.server.readOnEvent = true;
    char buffer[1 << 16];
    size_t read = 0;
    ASSERT_TRUE(PumpUntil([&] {
        int n;
        // The condition itself drains the server until Receive fails with would-block, which frees
        // room for the client. OnReceive may take some bytes as well, so read need not equal
        // total.
        while ((n = pair.server.Receive(buffer, sizeof(buffer))) > 0)
            read += static_cast<size_t>(n);
        return pair.client.sendEvents == 2;
    }));
    EXPECT_GT(read, 0u);
    EXPECT_GT(total, 0u);
}

TEST(AsyncSocket, EventsQueuedBeforeCloseAreNotDelivered)
{
    LoopbackPair pair;
    ASSERT_TRUE(pair.Open());
    ASSERT_TRUE(PumpUntil([&] { return pair.client.sendEvents == 1; }));
    ASSERT_EQ(pair.server.Send("x", 1), 1);
    // Wait until the read event sits in the queue, without dispatching it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    MSG msg;
    // PM_NOREMOVE leaves the event queued, so that Close runs with it still pending.
    while (!PeekMessage(&msg, nullptr, WM_SOCKET_NOTIFY, WM_SOCKET_NOTIFY, PM_NOREMOVE)) {
        ASSERT_LT(std::chrono::steady_clock::now(), end);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
    }
    const size_t before = pair.client.events.size();
    pair.client.Close();
    // The window still exists after Close, so the message reaches OnWindowMessage, which drops it
    // since m_token is 0.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
    EXPECT_EQ(pair.client.events.size(), before);
    EXPECT_TRUE(pair.client.received.empty());
}

TEST(SocketError, ErrnoMapsToWindowsSocketNumbers)
{
    const struct {
        int err;
        DWORD wsa;
    } cases[] = {
        {0, 0},
        {EAGAIN, WSAEWOULDBLOCK},
        {EINPROGRESS, WSAEWOULDBLOCK},
        {ECONNRESET, WSAECONNRESET},
        {EPIPE, WSAECONNRESET},
        {ECONNREFUSED, WSAECONNREFUSED},
        {ECONNABORTED, WSAECONNABORTED},
        {ETIMEDOUT, WSAETIMEDOUT},
        {ENOTCONN, WSAENOTCONN},
        {EHOSTUNREACH, WSAEHOSTUNREACH},
        {EADDRINUSE, WSAEADDRINUSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WsaErrorFromErrno(c.err), c.wsa) << c.err;
}

} // namespace
