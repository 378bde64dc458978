// The bounded frame queue: bound, drop of the newest, wake-ups, and a
// producer/consumer run with the pools recycling frames under many threads.
#include "client/media/FrameAllocator.h"
#include "client/media/FrameQueueEx.h"
#include "platform/sync/Event.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

TEST(FrameQueueEx, BoundRefusesTheNewestAndStillSignals)
{
    CFrameAllocator allocator;
    CFrameQueueEx queue(2);
    IFrame* frames[3] = {allocator.Alloc(10), allocator.Alloc(10), allocator.Alloc(10)};
    EXPECT_EQ(queue.Push(frames[0], 1), 1);
    EXPECT_EQ(queue.Push(frames[1], 2), 1);
    // Drain the event so that the refused push is seen to set it again.
    ASSERT_EQ(WaitForSingleObject(queue.GetEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(queue.Push(frames[2], 3), 0);
    EXPECT_EQ(WaitForSingleObject(queue.GetEvent(), 0), WAIT_OBJECT_0);
    EXPECT_EQ(queue.GetCount(), 2);

    // The refused frame stays the caller's: its only reference.
    frames[2]->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 2);
    // The queue holds its own references.
    frames[0]->Release();
    frames[1]->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 2);

    IFrame* out = nullptr;
    UINT_PTR tag = 0;
    ASSERT_EQ(queue.Pop(&out, &tag), 1);
    EXPECT_EQ(out, frames[0]);
    EXPECT_EQ(tag, 1u);
    out->Release();
    ASSERT_EQ(queue.Pop(&out, &tag), 1);
    EXPECT_EQ(tag, 2u);
    out->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

// A draining consumer is woken by the first frame after it found the queue
// empty, and by nothing while it drains: a full queue included.
TEST(FrameQueueEx, WakesADrainingConsumerOnlyWhenItWaits)
{
    CFrameAllocator allocator;
    CFrameQueueEx queue(3);
    queue.SetWakeOnlyWhenWaiting();
    IFrame* frame = allocator.Alloc(10);
    auto signalled = [&] { return WaitForSingleObject(queue.GetEvent(), 0) == WAIT_OBJECT_0; };
    auto pop = [&] {
        IFrame* out = nullptr;
        const BOOL got = queue.Pop(&out, nullptr);
        if (out)
            out->Release();
        return got;
    };
    // Steps in order: what the consumer or a producer does, and whether the
    // event is set afterwards (the check itself takes the signal).
    struct Step {
        const char* what;
        bool push;
        BOOL result;
        bool signal;
    };
    const Step steps[] = {
        {"first push before the consumer ran", true, 1, true},
        {"second push while it drains", true, 1, false},
        {"third", true, 1, false},
        {"refused by the full queue", true, 0, false},
        {"pop", false, 1, false},
        {"pop", false, 1, false},
        {"push while draining", true, 1, false},
        {"pop", false, 1, false},
        {"pop", false, 1, false},
        {"pop finds it empty: the consumer sleeps", false, 0, false},
        {"push wakes it", true, 1, true},
        {"push while it is awake", true, 1, false},
        {"pop", false, 1, false},
        {"pop", false, 1, false},
        {"empty again", false, 0, false},
        {"empty once more", false, 0, false},
        {"push wakes it", true, 1, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.push ? queue.Push(frame, 1) : pop(), step.result);
        EXPECT_EQ(signalled(), step.signal);
    }
    queue.Clear();
    frame->Release();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

TEST(FrameQueueEx, EmptyQueueAndNullFrame)
{
    CFrameQueueEx queue(5);
    IFrame* out = reinterpret_cast<IFrame*>(1);
    UINT_PTR tag = 9;
    EXPECT_EQ(queue.Pop(&out, &tag), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(tag, 0u);
    EXPECT_EQ(queue.IsEmpty(), 1);
    EXPECT_EQ(queue.Push(nullptr, 1), 0);
    EXPECT_EQ(WaitForSingleObject(queue.GetEvent(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "a null frame is refused before anything else";
}

TEST(FrameQueueEx, MaximumTable)
{
    struct Case {
        LONG set, expected;
    };
    const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {50, 50}};
    CFrameQueueEx queue(7);
    EXPECT_EQ(queue.GetMax(), 7);
    for (const Case& c : cases) {
        queue.SetMax(c.set);
        EXPECT_EQ(queue.GetMax(), c.expected) << c.set;
    }
    CFrameQueueEx unclamped(0);
    EXPECT_EQ(unclamped.GetMax(), 0) << "the constructor keeps the value as given";
}

TEST(FrameQueueEx, ClearReleasesEveryFrameAndQueryAnswersItsId)
{
    CFrameAllocator allocator;
    CFrameQueueEx queue(10);
    for (int i = 0; i < 4; ++i) {
        IFrame* f = allocator.Alloc(100);
        queue.Push(f, 0);
        f->Release();
    }
    EXPECT_EQ(allocator.GetInUseCount(), 4);
    queue.Clear();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    EXPECT_EQ(queue.IsEmpty(), 1);

    void* out = nullptr;
    EXPECT_EQ(queue.QueryInterface(IID_IFrameQueueEx, &out), S_OK);
    EXPECT_EQ(out, static_cast<IFrameQueueEx*>(&queue));
    EXPECT_EQ(queue.QueryInterface(IID_IFrame, &out), E_NOINTERFACE);
}

// Several producers take frames of mixed sizes from one allocator, stamp
// them and push them through a small queue; one consumer checks each frame's
// stamp and order and releases it. The pools must recycle: no frame may be
// lost or handed out twice, and the pools never grow beyond what can be in
// flight at once.
TEST(FrameQueueEx, ProducersAndConsumerWithRecyclingPools)
{
    constexpr int kProducers = 4;
    constexpr int kFramesEach = 3000;
    constexpr LONG kQueueMax = 8;
    const DWORD sizes[] = {500, 3000, 9000, 60000};

    CFrameAllocator allocator;
    CFrameQueueEx queue(kQueueMax);
    std::atomic<int> producersDone{0};
    std::atomic<long> refused{0};

    auto producer = [&](int id) {
        for (int seq = 0; seq < kFramesEach; ++seq) {
            IFrame* frame = allocator.Alloc(sizes[(seq + id) % 4]);
            ASSERT_NE(frame, nullptr);
            BYTE* d = frame->GetData();
            std::memcpy(d, &id, sizeof id);
            std::memcpy(d + 4, &seq, sizeof seq);
            std::memset(d + 8, static_cast<int>(seq & 0xFF), frame->GetSize() - 8);
            frame->GetMeta()->SetSource(id);
            frame->GetMeta()->SetTime(seq);
            // A full queue drops the frame; the producer then offers it
            // again so that the consumer can check the order of all of them.
            while (!queue.Push(frame, static_cast<UINT_PTR>(id + 1))) {
                ++refused;
                std::this_thread::yield();
            }
            frame->Release();
        }
        ++producersDone;
    };

    std::vector<int> next(kProducers, 0);
    long received = 0;
    bool orderOk = true;
    bool contentOk = true;
    std::thread consumer([&] {
        for (;;) {
            IFrame* frame = nullptr;
            UINT_PTR tag = 0;
            while (queue.Pop(&frame, &tag)) {
                int id = -1, seq = -1;
                const BYTE* d = frame->GetData();
                std::memcpy(&id, d, sizeof id);
                std::memcpy(&seq, d + 4, sizeof seq);
                if (id < 0 || id >= kProducers || tag != static_cast<UINT_PTR>(id + 1) ||
                    frame->GetMeta()->GetSource() != id || frame->GetMeta()->GetTime() != seq) {
                    contentOk = false;
                } else {
                    if (seq != next[id])
                        orderOk = false;
                    next[id] = seq + 1;
                    const BYTE fill = static_cast<BYTE>(seq & 0xFF);
                    const DWORD size = frame->GetSize();
                    if (d[8] != fill || d[size / 2] != fill || d[size - 1] != fill || d[size] != 0)
                        contentOk = false;
                }
                ++received;
                frame->Release();
            }
            if (producersDone.load() == kProducers && queue.IsEmpty())
                break;
            WaitForSingleObject(queue.GetEvent(), 1000);
        }
    });

    std::vector<std::thread> producers;
    for (int i = 0; i < kProducers; ++i)
        producers.emplace_back(producer, i);
    for (auto& t : producers)
        t.join();
    consumer.join();

    EXPECT_EQ(received, long{kProducers} * kFramesEach);
    EXPECT_TRUE(orderOk);
    EXPECT_TRUE(contentOk);
    EXPECT_EQ(allocator.GetInUseCount(), 0);
    // In flight at most: the queue, one frame per producer and one in the
    // consumer's hand, in each of the four classes.
    const LONG bound = 4 * (kQueueMax + kProducers + 1);
    EXPECT_LE(allocator.GetFreeCount(), bound);
    EXPECT_GT(allocator.GetFreeCount(), 0);
}

// Many threads allocating and releasing at once from the same classes, with
// reference frames crossing threads: the counters must balance.
TEST(FrameAllocator, ConcurrentAllocAndReleaseBalance)
{
    constexpr int kThreads = 6;
    constexpr int kRounds = 4000;
    CFrameAllocator allocator;
    CFrameQueueEx handOver(64);
    std::atomic<bool> stop{false};

    // One thread releases what the others hand over, often the last holder.
    std::thread releaser([&] {
        while (!stop.load() || !handOver.IsEmpty()) {
            IFrame* f = nullptr;
            if (handOver.Pop(&f, nullptr))
                f->Release();
            else
                WaitForSingleObject(handOver.GetEvent(), 10);
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                IFrame* f = allocator.Alloc(static_cast<DWORD>((i * 7 + t) % 12000));
                IFrame* r = allocator.AllocRef(f);
                // Refused or not, the worker's own reference goes here.
                handOver.Push(r, 0);
                r->Release();
                f->Release();
                if (i % 500 == 0)
                    allocator.Trim();
            }
        });
    }
    for (auto& w : workers)
        w.join();
    stop = true;
    SetEvent(handOver.GetEvent());
    releaser.join();
    EXPECT_EQ(allocator.GetInUseCount(), 0);
}

} // namespace
