/*
 * Checks the buffer to which threads append outgoing messages and from which a socket thread
 * drains them. Append frames a message, queues it and posts a wake-up to the target thread;
 * DrainTo moves the queued bytes into a message socket, where CaptureSocket splits them into
 * messages again. The test thread makes itself the wake target, so posted wake-ups can be counted
 * in its own queue. The wake target is set before the appends whose wake-ups are counted.
 */
#include "client/net/MessageHeader.h"
#include "client/net/MsgSocket.h"
#include "client/net/SocketBaseBuffer.h"
#include "platform/msg/tests/PumpUntil.h"
#include "platform/sync/Thread.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr UINT kDrainMessage = WM_APP + 102;

// Reads the buffer's queue as the socket thread would see it, by draining it
// into an unconnected message socket and reading that socket's queue back.
class CaptureSocket : public CMsgSocket {
public:
    CaptureSocket() : CMsgSocket(0, 0) {}
    // ReadMessages consumes what it reads, so it works on a copy of the send data. OnSent then
    // marks the original bytes as sent, and the next Take returns only what was drained since.
    std::vector<std::pair<LONG, std::vector<BYTE>>> Take()
    {
        std::vector<std::pair<LONG, std::vector<BYTE>>> out;
        LONG n = 0;
        const BYTE* data = GetSendData(n);
        CByteFifo copy(CByteFifo::kMessageSocketLimit);
        if (data && n > 0) {
            EXPECT_TRUE(copy.Append(data, n));
        }
        EXPECT_EQ(ReadMessages(copy,
                               [&](LONG type, const BYTE* body, LONG length) {
                                   out.emplace_back(type, std::vector<BYTE>(body, body + length));
                                   return 0;
                               }),
                  0);
        EXPECT_EQ(copy.GetCount(), 0) << "a partial message was left";
        OnSent(n);
        return out;
    }
};

// Removes what it counts, so each call reports only the messages posted since the one before.
int CountPosted(UINT message)
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, reinterpret_cast<HWND>(-1), message, message, PM_REMOVE))
        ++count;
    return count;
}

TEST(SocketBaseBuffer, EveryAppendWakesAndOneDrainMovesAllInOrder)
{
    CSocketControlBuffer buffer;
    buffer.SetWakeTarget(GetCurrentThreadId(), kDrainMessage, 0, 0);
    ASSERT_TRUE(buffer.Append(1, "a", 1));
    ASSERT_TRUE(buffer.Append(2, "bb", 2));
    ASSERT_TRUE(buffer.Append(3, "ccc", 3));
    // Wake-ups are not merged: three appends post three messages, though the first drain already
    // takes everything.
    EXPECT_EQ(CountPosted(kDrainMessage), 3);
    CaptureSocket socket;
    buffer.DrainTo(socket);
    const auto messages = socket.Take();
    ASSERT_EQ(messages.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(messages[i].first, static_cast<LONG>(i + 1));
        EXPECT_EQ(messages[i].second.size(), i + 1);
    }
    EXPECT_EQ(buffer.GetQueuedBytes(), 0);
    buffer.DrainTo(socket);
    EXPECT_TRUE(socket.Take().empty());
}

TEST(SocketBaseBuffer, HeaderOnlyAndPartsShapes)
{
    CSocketBaseBuffer buffer;
    ASSERT_TRUE(buffer.Append(7, nullptr, 0));
    EXPECT_EQ(buffer.GetQueuedBytes(), 8);
    // The length decides, not the pointer: "x" with length 0 adds nothing, and the body is just
    // "head".
    ASSERT_TRUE(buffer.AppendParts(47, "head", 4, "x", 0));
    ASSERT_TRUE(buffer.AppendParts(47, "head", 4, "tail", 4));
    CaptureSocket socket;
    buffer.DrainTo(socket);
    const auto messages = socket.Take();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_TRUE(messages[0].second.empty());
    EXPECT_EQ(std::string(messages[1].second.begin(), messages[1].second.end()), "head");
    EXPECT_EQ(std::string(messages[2].second.begin(), messages[2].second.end()), "headtail");
}

TEST(SocketBaseBuffer, MessageBeyondTheLimitIsDroppedWholeAndCounted)
{
    CSocketBaseBuffer buffer;
    const std::vector<BYTE> body(4 * 1024 * 1024, 0x22);
    // One message takes 4194304 + 8 bytes and fits; a second would bring the total to 8388624 and
    // is refused. The short third one shows that the refusal left the queue usable.
    ASSERT_TRUE(buffer.Append(1, body.data(), static_cast<LONG>(body.size())));
    EXPECT_FALSE(buffer.Append(2, body.data(), static_cast<LONG>(body.size())));
    EXPECT_TRUE(buffer.Append(3, "ok", 2)); // smaller messages still fit
    EXPECT_EQ(buffer.GetDroppedCount(), 1u);
    CaptureSocket socket;
    buffer.DrainTo(socket);
    const auto messages = socket.Take();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].first, 1);
    EXPECT_EQ(messages[0].second.size(), body.size());
    EXPECT_EQ(messages[1].first, 3);
}

TEST(SocketBaseBuffer, WithoutWakeTargetNothingIsPosted)
{
    CSocketBaseBuffer buffer;
    buffer.SetWakeTarget(GetCurrentThreadId(), kDrainMessage, 0, 0);
    // Thread id 0 removes the target. Append still queues and succeeds, but has nobody to wake.
    buffer.SetWakeTarget(0, 0, 0, 0);
    ASSERT_TRUE(buffer.Append(1, "a", 1));
    EXPECT_EQ(CountPosted(kDrainMessage), 0);
}

TEST(SocketBaseBuffer, ConcurrentAppendsNeverInterleave)
{
    CSocketBaseBuffer buffer;
    constexpr int kPerThread = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&buffer, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // The fill byte names the thread and the size follows from the index, so a
                // mixed-up or misplaced message can be recognised. All 8000 messages take 268000
                // bytes, far below the limit.
                const std::vector<BYTE> body(static_cast<size_t>(1 + i % 50), static_cast<BYTE>(t));
                ASSERT_TRUE(buffer.Append(t, body.data(), static_cast<LONG>(body.size())));
            }
        });
    for (auto& th : threads)
        th.join();
    CaptureSocket socket;
    buffer.DrainTo(socket);
    const auto messages = socket.Take();
    ASSERT_EQ(messages.size(), 4u * kPerThread);
    // Threads may alternate in any order, but each one's own messages must stay in sequence. next
    // counts them per thread: a thread's 51st message, index 50, has size 1 again.
    int next[4] = {};
    for (const auto& [type, body] : messages) {
        ASSERT_GE(type, 0);
        ASSERT_LT(type, 4);
        EXPECT_EQ(body.size(), static_cast<size_t>(1 + next[type] % 50));
        for (BYTE b : body)
            ASSERT_EQ(b, static_cast<BYTE>(type));
        ++next[type];
    }
}

// A socket thread that gave up waiting for its predecessor attaches; the
// predecessor, ending late, must leave the newer thread's target and queue.
TEST(SocketBaseBuffer, LateOldThreadCannotDetachItsSuccessor)
{
    CSocketVideoBuffer buffer;
    const DWORD oldThread = 1001;
    buffer.SetWakeTarget(oldThread, kDrainMessage, 0, 0);
    buffer.Clear();
    buffer.SetWakeTarget(GetCurrentThreadId(), kDrainMessage, 0, 0); // the successor
    buffer.Clear();
    ASSERT_TRUE(buffer.Append(5, "keep", 4));
    // Takes away the wake-up for "keep", so the count below covers only the append made after the
    // refused release.
    CountPosted(kDrainMessage);
    EXPECT_FALSE(buffer.ReleaseWakeTarget(oldThread));
    // 8 + 4 bytes: the refused release has not emptied the queue.
    EXPECT_EQ(buffer.GetQueuedBytes(), 12);
    ASSERT_TRUE(buffer.Append(6, nullptr, 0));
    EXPECT_EQ(CountPosted(kDrainMessage), 1);
    // With the current target's id the release succeeds and also discards what is still queued.
    EXPECT_TRUE(buffer.ReleaseWakeTarget(GetCurrentThreadId()));
    EXPECT_EQ(buffer.GetQueuedBytes(), 0);
}

} // namespace
