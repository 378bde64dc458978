/*
 * Pins down the queue's bounds: an append is taken whole or refused whole, consuming frees room at
 * once, and bytes keep their order across compaction. Each test builds its own queue with its own
 * limit, so no state passes between them.
 */
#include "framework/ByteFifo.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

TEST(ByteFifo, AppendThatDoesNotFitWholeIsRefusedWhole)
{
    CByteFifo q(CByteFifo::kSendBufferLimit);
    // One byte short of the limit, so two more bytes miss by one (6291457 against 6291456) while a
    // single byte still fits.
    std::vector<BYTE> big(CByteFifo::kSendBufferLimit - 1, 0x11);
    ASSERT_TRUE(q.Append(big.data(), static_cast<LONG>(big.size())));
    const BYTE two[] = {1, 2};
    EXPECT_FALSE(q.Append(two, 2));
    EXPECT_EQ(q.GetCount(), 6291455);
    EXPECT_TRUE(q.Append(two, 1)); // exactly at the limit
    EXPECT_EQ(q.GetCount(), 6291456);
    EXPECT_FALSE(q.Append(two, 1));
    EXPECT_TRUE(q.Append(two, 0)); // nothing always fits
    EXPECT_EQ(q.GetData()[6291455], 1);

    // Room made by consuming is room again.
    q.Consume(2);
    EXPECT_TRUE(q.CanAppend(2));
    EXPECT_TRUE(q.Append(two, 2));
}

TEST(ByteFifo, BadArgumentsAreRefused)
{
    CByteFifo q(16);
    const BYTE b = 0;
    EXPECT_FALSE(q.Append(&b, -1));
    EXPECT_FALSE(q.Append(nullptr, 1));
    // The count is over the limit of 16, so the call must fail before it reads from b, which is
    // only one byte long.
    EXPECT_FALSE(q.Append(&b, 17));
    EXPECT_EQ(q.GetCount(), 0);
}

TEST(ByteFifo, ConsumeClampsAndCompactionKeepsOrder)
{
    CByteFifo q(CByteFifo::kMessageSocketLimit);
    std::vector<BYTE> data(250000);
    std::iota(data.begin(), data.end(), 0); // wraps every 256 bytes
    ASSERT_TRUE(q.Append(data.data(), 150000));
    q.Consume(120000); // past the compaction threshold
    ASSERT_TRUE(q.Append(data.data() + 150000, 100000));
    // 150000 - 120000 + 100000 = 130000 bytes remain, and index 0 of the queue is now
    // data[120000].
    ASSERT_EQ(q.GetCount(), 130000);
    for (LONG i = 0; i < q.GetCount(); i += 997)
        ASSERT_EQ(q.GetData()[i], data[120000 + i]) << i;

    q.Consume(-5);
    EXPECT_EQ(q.GetCount(), 130000);
    q.Consume(1 << 30);
    EXPECT_EQ(q.GetCount(), 0);
    const BYTE x = 42;
    ASSERT_TRUE(q.Append(&x, 1));
    EXPECT_EQ(q.GetData()[0], 42);
    q.Clear();
    EXPECT_EQ(q.GetCount(), 0);
}
