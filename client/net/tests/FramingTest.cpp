/*
 * Checks message framing on bare byte queues, without sockets: which header values ReadMessages
 * accepts, and that AppendMessage queues a message completely or leaves the queue as it was.
 */
#include "client/net/MessageHeader.h"

#include <gtest/gtest.h>

namespace {

TEST(Framing, HeaderBounds)
{
    // Types 0 to 10000 and lengths 0 to 20000000 pass; one step outside either range gives 22.
    const struct {
        LONG type, length;
        LONG result;
    } cases[] = {
        {10000, 0, 0},       {0, 0, 0},          {10001, 0, 22}, {-1, 0, 22},
        {1, 20000000, 0},    {1, 20000001, 22},  {1, -1, 22},
    };
    for (const auto& c : cases) {
        CByteFifo fifo(CByteFifo::kMessageSocketLimit);
        BYTE header[8];
        WriteLe32(header, c.type);
        WriteLe32(header + 4, c.length);
        ASSERT_TRUE(fifo.Append(header, 8));
        int calls = 0;
        const LONG r = ReadMessages(fifo, [&](LONG, const BYTE*, LONG) { return ++calls, 0; });
        EXPECT_EQ(r, c.result) << c.type << " " << c.length;
        // A valid header waits for its body (or dispatches an empty one); a
        // bad one consumes nothing.
        EXPECT_EQ(calls, (c.result == 0 && c.length == 0) ? 1 : 0);
        EXPECT_EQ(fifo.GetCount(), c.result == 22 ? 8 : (c.length == 0 ? 0 : 8));
    }
}

TEST(Framing, AppendIsWholeOrNothing)
{
    CByteFifo fifo(100);
    EXPECT_TRUE(AppendMessage(fifo, 1, "0123456789", 10));
    const std::string big(90, 'x');
    // 18 bytes are queued; this message needs 8 + 45 + 45 = 98 more, which passes 100, so not even
    // its header may stay.
    EXPECT_FALSE(AppendMessage(fifo, 2, big.data(), 45, big.data(), 45));
    EXPECT_EQ(fifo.GetCount(), 18);
}

} // namespace
