/*
 * Checks three parts of event reception without a connection: decoding a 396-byte body into a
 * record, the list that keeps events, and the gate that checks frame headers in a byte stream.
 * Each Add to the list feeds two stores: the newest 21 events, read by index, and the events not
 * yet taken, which FetchNew empties. Clear affects the first store only. The list tests add more
 * than a store holds and then check both ends of what is left.
 */
#include "client/net/EventSocket.h"
#include "client/net/NetworkEventList.h"
#include "framework/Notify.h"
#include "tools/simulator/EventSender.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lives on the test's stack, so the reference counts are fixed numbers and Release deletes
// nothing. It must be unsubscribed before it goes out of scope.
struct Fired : ICallback {
    std::vector<INT64> values;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    HRESULT OnNotify(IUnknown*, INT64, UINT64, INT64 value) override
    {
        values.push_back(value);
        return S_OK;
    }
};

CNetworkEventRecord Record(const std::string& text)
{
    CNetworkEventRecord r;
    r.eventText = text;
    return r;
}

TEST(NetworkEventBody, FieldsAreReadFromTheirOffsets)
{
    zem::sim::OutsideEvent e;
    e.login = std::string(32, 'L'); // fills its field: no terminator
    e.password = "pw";
    e.receiverPassword = "recv";
    e.text = std::string(128, 'T');
    e.source = "cam 1";
    // Four different bytes, so a wrong byte order or a shifted offset changes the value.
    e.serverPort = 0x01020304;
    e.loginOption = 0xA0B0C0D0;
    // Above 0x7FFF, so reading the field as a signed 16-bit value would give -2 and fail the
    // comparison.
    e.actionKind = 0xFFFE;
    e.actionParameter = 5;
    const zem::sim::Bytes body = zem::sim::EventBody(e);
    CNetworkEventRecord r;
    std::string receiverPassword;
    ASSERT_TRUE(ReadNetworkEvent(body.data(), static_cast<LONG>(body.size()), r, receiverPassword));
    EXPECT_EQ(r.login, std::string(32, 'L'));
    EXPECT_EQ(r.password, "pw");
    EXPECT_EQ(receiverPassword, "recv");
    EXPECT_EQ(r.eventText, std::string(128, 'T'));
    EXPECT_EQ(r.source, "cam 1");
    EXPECT_EQ(r.port, 0x01020304u);
    EXPECT_EQ(r.loginOption, 0xA0B0C0D0u);
    EXPECT_EQ(r.actionKind, 0xFFFE);
    EXPECT_EQ(r.actionParameter, 5);
}

TEST(NetworkEventBody, OtherLengthsAreRefused)
{
    // One byte longer than a real body, so the longest length tried below still lies inside the
    // buffer.
    std::vector<BYTE> body(397, 0);
    CNetworkEventRecord r;
    std::string pw;
    for (LONG n : {0L, 395L, 397L})
        EXPECT_FALSE(ReadNetworkEvent(body.data(), n, r, pw)) << n;
    EXPECT_FALSE(ReadNetworkEvent(nullptr, 396, r, pw));
}

TEST(NetworkEventList, TheTwentySecondEventDropsTheOldestAndIsNotifiedAtTwenty)
{
    CNetworkEventList list;
    Fired fired;
    list.GetAddedNotify().GetNotifyCallback()->Subscribe(&fired, 1);
    // The notified value is the new event's index. It climbs from 0 to 20, then stays at 20,
    // because the 22nd event pushes out "e0" and takes the last place again.
    for (int i = 0; i < 22; ++i)
        list.Add(Record("e" + std::to_string(i)));
    list.GetAddedNotify().GetNotifyCallback()->Unsubscribe(&fired, 1);
    ASSERT_EQ(list.GetCount(), 21);
    ASSERT_EQ(fired.values.size(), 22u);
    EXPECT_EQ(fired.values[0], 0);
    EXPECT_EQ(fired.values[20], 20);
    EXPECT_EQ(fired.values[21], 20);
    CNetworkEventRecord r;
    ASSERT_TRUE(list.GetAt(0, r));
    EXPECT_EQ(r.eventText, "e1");
    EXPECT_FALSE(list.GetAt(21, r));
    EXPECT_FALSE(list.GetAt(-1, r));
}

TEST(NetworkEventList, EveryEventIsTakenOnceInOrderAlsoAfterClear)
{
    CNetworkEventList list;
    Fired cleared;
    list.GetClearedNotify().GetNotifyCallback()->Subscribe(&cleared, 1);
    // 30 events overflow the 21 shown but not the untaken ones, so FetchNew must still return all
    // 30 after the list is cleared.
    for (int i = 0; i < 30; ++i)
        list.Add(Record(std::to_string(i)));
    list.Clear();
    list.GetClearedNotify().GetNotifyCallback()->Unsubscribe(&cleared, 1);
    EXPECT_EQ(cleared.values.size(), 1u);
    EXPECT_EQ(list.GetCount(), 0);
    std::vector<CNetworkEventRecord> out;
    ASSERT_EQ(list.FetchNew(out), 30u);
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(out[static_cast<size_t>(i)].eventText, std::to_string(i));
    EXPECT_EQ(list.FetchNew(out), 0u);
}

// Nobody has taken the events: the list keeps the newest, drops the oldest
// and goes on accepting; the shown list is not affected.
TEST(NetworkEventList, BeyondTheUntakenLimitTheOldestGoAndNewEventsStillArrive)
{
    CNetworkEventList list;
    const size_t limit = CNetworkEventList::kMaxUndelivered;
    // Ten more than the limit, so the events "0" to "9" are dropped and "10" becomes the oldest
    // one left.
    for (size_t i = 0; i < limit + 10; ++i)
        list.Add(Record(std::to_string(i)));
    EXPECT_EQ(list.GetDroppedCount(), 10u);
    EXPECT_EQ(list.GetCount(), 21);
    CNetworkEventRecord newest;
    ASSERT_TRUE(list.GetAt(20, newest));
    EXPECT_EQ(newest.eventText, std::to_string(limit + 9));
    std::vector<CNetworkEventRecord> out;
    ASSERT_EQ(list.FetchNew(out), limit);
    EXPECT_EQ(out.front().eventText, "10");
    EXPECT_EQ(out.back().eventText, std::to_string(limit + 9));
    // Drained, the list takes events without dropping again.
    list.Add(Record("after"));
    out.clear();
    ASSERT_EQ(list.FetchNew(out), 1u);
    EXPECT_EQ(out[0].eventText, "after");
    EXPECT_EQ(list.GetDroppedCount(), 10u);
}

// The header check of the event connection, fed in pieces.
TEST(EventFrameGate, PassesWholeGoodFramesAndStopsAtTheFirstBadHeader)
{
    std::vector<BYTE> good(CEventFrameGate::kFrameSize, 0);
    good[0] = 1;
    // The length is little endian: 396 is 0x018C, so 0x8C comes first and 0x01 second.
    good[4] = 396 & 0xFF;
    good[5] = 396 >> 8;
    std::vector<BYTE> bytes = good;
    bytes.insert(bytes.end(), good.begin(), good.end());
    std::vector<BYTE> bad(8, 0);
    bad[0] = 1;
    // The type is still 1; only the length, 255 instead of 396, makes this header bad.
    bad[4] = 0xFF;
    bytes.insert(bytes.end(), bad.begin(), bad.end());

    // The steps cut the headers at different places: byte by byte, across their edges, exactly
    // after a header or a frame, and not at all. The verdict must not depend on the cuts.
    for (int step : {1, 3, 8, 404, 1000}) {
        SCOPED_TRACE(step);
        CEventFrameGate gate;
        size_t passed = 0;
        for (size_t at = 0; at < bytes.size() && !gate.IsBad(); at += static_cast<size_t>(step)) {
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(step), bytes.size() - at));
            const int ok = gate.Feed(bytes.data() + at, n);
            if (ok > 0)
                passed += static_cast<size_t>(ok);
        }
        EXPECT_TRUE(gate.IsBad());
        // Never more than the two good frames and the bad header's bytes
        // that came before its last byte.
        EXPECT_GE(passed, 2u * CEventFrameGate::kFrameSize);
        EXPECT_LT(passed, 2u * CEventFrameGate::kFrameSize + 8u);
        // A bad gate stays bad: even the start of a good frame passes 0 bytes.
        EXPECT_EQ(gate.Feed(good.data(), 8), 0);
    }
}

} // namespace
