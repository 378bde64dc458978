/*
 * Drives a CMsgSocket1 subclass over a loopback TCP connection against a plain socket that sends
 * and collects raw bytes, so the byte format and the reaction to bad input are seen from outside.
 * The fixture connects the pair on the test thread, so events are handled only while a test pumps
 * messages: a test acts, calls PumpUntil on a condition, then reads what the socket recorded.
 * Handler results are set in fields of the test socket before the peer writes. The last test has
 * no peer and looks at the posted thread message instead.
 */
#include "client/net/MessageHeader.h"
#include "client/net/MsgSocket.h"
#include "platform/msg/tests/PumpUntil.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

// Builds the bytes by hand rather than through the socket's sending code: type and body length as
// 32-bit little-endian values, then the body. "hello" gives 8 + 5 = 13 bytes.
std::vector<BYTE> Frame(LONG type, const std::string& body)
{
    std::vector<BYTE> out(kMsgHeaderSize + body.size());
    WriteLe32(out.data(), type);
    WriteLe32(out.data() + 4, static_cast<LONG>(body.size()));
    std::copy(body.begin(), body.end(), out.begin() + kMsgHeaderSize);
    return out;
}

struct Received {
    LONG type;
    std::string body;
};

class TestMsgSocket : public CMsgSocket1 {
public:
    TestMsgSocket() : CMsgSocket1(7, 0) {}

    std::vector<Received> messages;
    // -1 means not called yet. An orderly close reports 0, so tests wait for a value >= 0 rather
    // than a non-zero one.
    int closingError = -1;
    int connectError = -1;
    int sendRoomCalls = 0;
    int flushEvents = 0;
    LONG answer = 0;        // result of every OnMessage
    int keepCount = 0;      // answer 10035 this many times before taking
    using CMsgSocket::m_wnd;

    LONG OnMessage(LONG type, const BYTE* body, LONG length) override
    {
        // Returns before recording, so a refused message leaves no entry in messages and shows up
        // only when it is offered again.
        if (keepCount > 0) {
            --keepCount;
            return static_cast<LONG>(WSAEWOULDBLOCK);
        }
        messages.push_back({type, std::string(reinterpret_cast<const char*>(body), static_cast<size_t>(length))});
        return answer;
    }
    void OnSendRoom() override { ++sendRoomCalls; }
    void OnClosing(int error) override { closingError = error; }

protected:
    void OnConnect(int error) override
    {
        connectError = error;
        if (error == 0)
            OnConnected();
    }
    void OnNotifyEvent(WPARAM w, LPARAM l) override
    {
        ++flushEvents;
        CMsgSocket::OnNotifyEvent(w, l);
    }
};

// The peer: a plain socket that writes raw bytes and reads what comes.
class RawPeer : public CAsyncSocket {
public:
    std::vector<BYTE> received;
    bool closed = false;

protected:
    void OnReceive(int) override
    {
        BYTE buffer[65536];
        int n;
        // Reads until nothing is waiting, since one event may stand for more data than the buffer
        // holds; a result of 0 or an error ends the loop.
        while ((n = Receive(buffer, sizeof(buffer))) > 0)
            received.insert(received.end(), buffer, buffer + n);
    }
    void OnClose(int) override { closed = true; }
};

class Listener : public CAsyncSocket {
public:
    RawPeer* into = nullptr;

protected:
    void OnAccept(int) override { Accept(*into); }
};

// A message socket connected to a raw peer, both on the test thread.
class MsgSocketTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // OnAccept dereferences this pointer, so it is set before the listener can receive a
        // connection.
        listener.into = &peer;
        // Port 0 lets the system pick a free port; GetSockName below finds out which one to
        // connect to.
        ASSERT_TRUE(listener.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1"));
        ASSERT_TRUE(listener.Listen());
        std::string address;
        UINT port = 0;
        ASSERT_TRUE(listener.GetSockName(address, port));
        {
            CAutoLock lock(CBaseSocket::CreationLock());
            ASSERT_TRUE(socket.Create(0, SOCK_STREAM, FD_ALL_EVENTS, nullptr));
        }
        socket.Connect("127.0.0.1", port);
        // Both ends must be ready: the connect can complete before OnAccept has run, and the peer
        // would then have no socket to write with.
        ASSERT_TRUE(PumpUntil([&] { return socket.connectError >= 0 && peer.m_hSocket != INVALID_SOCKET; }));
        ASSERT_EQ(socket.connectError, 0);
    }

    void PeerWrite(const std::vector<BYTE>& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            const int n = peer.Send(bytes.data() + done, static_cast<int>(bytes.size() - done));
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                ASSERT_TRUE(PumpUntil([&] { return false; }, 10)); // let the reader drain
        }
    }

    Listener listener;
    RawPeer peer;
    TestMsgSocket socket;
};

TEST_F(MsgSocketTest, HeaderSplitOverTwoReadsIsReadOnceComplete)
{
    const auto frame = Frame(42, "hello");
    PeerWrite({frame.begin(), frame.begin() + 3});
    // Waiting for the 3 bytes to be queued forces two separate reads; otherwise TCP could deliver
    // both writes together and the split would go untested.
    ASSERT_TRUE(PumpUntil([&] { return socket.GetReceiveQueued() == 3; }));
    EXPECT_TRUE(socket.messages.empty());
    PeerWrite({frame.begin() + 3, frame.end()});
    ASSERT_TRUE(PumpUntil([&] { return socket.messages.size() == 1; }));
    EXPECT_EQ(socket.messages[0].type, 42);
    EXPECT_EQ(socket.messages[0].body, "hello");
    EXPECT_EQ(socket.GetReceiveQueued(), 0);
}

TEST_F(MsgSocketTest, BatchedMessagesAreDispatchedInOrder)
{
    std::vector<BYTE> batch;
    for (LONG type : {1, 2, 3}) {
        // Message n has type n and an n-byte body, so a swap or a wrong boundary shows in either
        // value. The batch is 9 + 10 + 11 = 30 bytes.
        const auto f = Frame(type, std::string(static_cast<size_t>(type), 'a'));
        batch.insert(batch.end(), f.begin(), f.end());
    }
    PeerWrite(batch);
    ASSERT_TRUE(PumpUntil([&] { return socket.messages.size() == 3; }));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(socket.messages[i].type, static_cast<LONG>(i + 1));
        EXPECT_EQ(socket.messages[i].body.size(), i + 1);
    }
}

TEST_F(MsgSocketTest, MalformedHeaderClosesWithBadCommand)
{
    // Type 10001 is one above the limit. The header alone decides, so no body is needed to trigger
    // the close.
    PeerWrite(Frame(10001, ""));
    ASSERT_TRUE(PumpUntil([&] { return socket.closingError >= 0; }));
    EXPECT_EQ(socket.closingError, static_cast<int>(ERROR_BAD_COMMAND));
    EXPECT_EQ(socket.m_hSocket, INVALID_SOCKET);
    EXPECT_TRUE(socket.messages.empty());
}

TEST_F(MsgSocketTest, HandlerResultOtherThanWouldBlockClosesWithIt)
{
    // Neither 0 nor WSAEWOULDBLOCK, so the handler's result must arrive unchanged as the closing
    // error.
    socket.answer = 1238;
    PeerWrite(Frame(5, "x"));
    ASSERT_TRUE(PumpUntil([&] { return socket.closingError >= 0; }));
    EXPECT_EQ(socket.closingError, 1238);
}

TEST_F(MsgSocketTest, WouldBlockKeepsTheMessageForTheNextReadEvent)
{
    socket.keepCount = 1;
    PeerWrite(Frame(1, "first"));
    // The count reaching 0 proves that the first message was offered and refused before the second
    // is written. The second arrival then causes the read that offers "first" again, ahead of
    // "second".
    ASSERT_TRUE(PumpUntil([&] { return socket.keepCount == 0; }));
    EXPECT_TRUE(socket.messages.empty());
    PeerWrite(Frame(2, "second"));
    ASSERT_TRUE(PumpUntil([&] { return socket.messages.size() == 2; }));
    EXPECT_EQ(socket.messages[0].body, "first");
    EXPECT_EQ(socket.messages[1].body, "second");
    EXPECT_EQ(socket.closingError, -1);
}

TEST_F(MsgSocketTest, MessageLargerThanTheReceiveQueueClosesWith22)
{
    // A valid header whose body can never fit in the 10 MiB receive queue.
    std::vector<BYTE> big = Frame(7, "");
    // 15000000 is below the 20000000 header limit, so the header passes, but the queue holds only
    // 10485760 bytes. The 11 MiB sent are enough to fill it.
    WriteLe32(big.data() + 4, 15000000);
    big.resize(kMsgHeaderSize + 11 * 1024 * 1024, 0x55);
    size_t done = 0;
    // The sending sits inside the condition because reader and writer share this thread: when Send
    // takes no more, the loop breaks and the pump lets the reader drain before the next try.
    ASSERT_TRUE(PumpUntil([&] {
        while (done < big.size() && peer.m_hSocket != INVALID_SOCKET) {
            const int n = peer.Send(big.data() + done, static_cast<int>(big.size() - done));
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        return socket.closingError >= 0;
    }));
    EXPECT_EQ(socket.closingError, static_cast<int>(ERROR_BAD_COMMAND));
    EXPECT_TRUE(socket.messages.empty());
}

TEST_F(MsgSocketTest, OrderlyPeerCloseDisconnectsWithZero)
{
    peer.Close();
    ASSERT_TRUE(PumpUntil([&] { return socket.closingError >= 0; }));
    EXPECT_EQ(socket.closingError, 0);
}

TEST_F(MsgSocketTest, SendMsgFramesLittleEndian)
{
    // 0x0102 has two different bytes, so a swapped order would show. The sent count includes the
    // header: 8 + 3 = 11.
    socket.SendMsg(0x0102, "abc", 3);
    ASSERT_TRUE(PumpUntil([&] { return peer.received.size() == 11; }));
    const std::vector<BYTE> expected = {0x02, 0x01, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c'};
    EXPECT_EQ(peer.received, expected);
    EXPECT_EQ(socket.GetBytesSent(), 11u);
}

TEST_F(MsgSocketTest, QueueMsgConcatenatesPartsAndSkipsEmptyOnes)
{
    // The middle part has length 5 but a null pointer, so it adds nothing: the length field says 4
    // and the whole message takes 12 bytes.
    socket.QueueMsg(9, "ab", 2, nullptr, 5, "cd", 2);
    socket.RequestFlush();
    ASSERT_TRUE(PumpUntil([&] { return peer.received.size() == 12; }));
    EXPECT_EQ(ReadLe32(peer.received.data() + 4), 4);
    EXPECT_EQ(std::string(peer.received.begin() + 8, peer.received.end()), "abcd");
}

TEST_F(MsgSocketTest, FiveFlushRequestsFromOtherThreadsGiveOneEvent)
{
    socket.QueueMsg(1, "x", 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < 5; ++i)
        threads.emplace_back([&] { socket.RequestFlush(); });
    // This thread does not pump until all five requests are made, so none is handled in between
    // and they must share one event.
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE(PumpUntil([&] { return peer.received.size() == 9; }));
    // Delivers any further event still waiting; without it, a surplus one could be missed by the
    // count.
    PumpPending();
    EXPECT_EQ(socket.flushEvents, 1);
}

TEST_F(MsgSocketTest, SendRoomWaitsUntilTheQueueIsAtTheLowWaterMark)
{
    // 1001 bytes queued and not yet sent: no wake-up yet.
    socket.QueueMsg(1, std::string(993, 'z').data(), 993);
    ASSERT_EQ(socket.GetPendingBytes(), 1001);
    socket.RequestSendRoom();
    MSG msg;
    // PM_NOREMOVE only looks. Removing a wake-up here would take it away from the socket.
    EXPECT_FALSE(PeekMessage(&msg, socket.m_wnd.GetSafeHwnd(), CNotifyWnd::kWakeupMessage,
                             CNotifyWnd::kWakeupMessage, PM_NOREMOVE));
    // Sending empties the queue, and the request made above is answered then, without being
    // repeated.
    socket.RequestFlush();
    ASSERT_TRUE(PumpUntil([&] { return socket.sendRoomCalls == 1; }));
    EXPECT_EQ(socket.GetPendingBytes(), 0);
}

TEST_F(MsgSocketTest, SendQueueOverflowQueuesNothingAndClosesWithAnError)
{
    // Two messages that together exceed the 10 MiB queue: the second is
    // refused whole, and the connection is given up rather than left with
    // a stream the peer can no longer follow.
    const std::vector<BYTE> body(6 * 1024 * 1024, 0x11);
    // Starts as true so that the check for false proves the second call returned it.
    bool first = false, second = true;
    std::thread other([&] {
        first = socket.QueueMsg(3, body.data(), static_cast<LONG>(body.size()));
        second = socket.QueueMsg(4, body.data(), static_cast<LONG>(body.size()));
    });
    // Nothing is pumped before the join, so the first message is still queued whole: 8 + 6291456
    // bytes. Both would need 12582928, more than the 10485760 available.
    other.join();
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    EXPECT_EQ(socket.GetPendingBytes(), static_cast<LONG>(kMsgHeaderSize + body.size()));
    ASSERT_TRUE(PumpUntil([&] { return socket.closingError >= 0; }));
    EXPECT_EQ(socket.closingError, static_cast<int>(WSAENOBUFS));
}

TEST(MsgSocketDisconnect, DisconnectPostsTheThreadMessageOnce)
{
    constexpr UINT kDisconnectMessage = WM_APP + 200;
    class Socket : public CMsgSocket {
    public:
        Socket() : CMsgSocket(77, kDisconnectMessage) {}
    } socket;
    ASSERT_TRUE(socket.Create());
    socket.OnDisconnect(10054);
    socket.OnDisconnect(10054);
    MSG msg;
    // The window handle -1 limits the peek to messages posted to the thread itself. PM_REMOVE
    // takes the first one, so the second peek finds only a duplicate.
    ASSERT_TRUE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), kDisconnectMessage, kDisconnectMessage, PM_REMOVE));
    EXPECT_EQ(msg.wParam, reinterpret_cast<WPARAM>(&socket));
    EXPECT_EQ(msg.lParam, 77);
    EXPECT_FALSE(PeekMessage(&msg, reinterpret_cast<HWND>(-1), kDisconnectMessage, kDisconnectMessage, PM_REMOVE));
}

} // namespace
