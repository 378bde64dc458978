// The archive opened on a worker while the window's thread pumps its
// messages: progress counts and the result cross from the worker to the
// window's thread, closing waits for an Open still running, and a second
// opening is refused while one runs. Run under ThreadSanitizer, these are
// where the two threads meet.
#include "client/core/ArchiveOpening.h"
#include "platform/msg/Window.h"
#include "platform/msg/tests/PumpUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kMsgOpening = WM_APP + 140;

// An archive whose Open reports one count after another from the worker
// until the test lets it end, then answers m_answer.
class CFakeArchive final : public IClientArchive {
public:
    HRESULT QueryInterface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }

    LONG Open(const char* path, LONG flags1, LONG flags2, LONG flags3, IProgressCallback* callback, LONG reserved1,
              LONG reserved2) override
    {
        m_path = path ? path : "";
        m_flags = {flags1, flags2, flags3, reserved1, reserved2};
        m_callback = callback;
        m_thread = std::this_thread::get_id();
        m_calls.fetch_add(1);
        LONG position = 0;
        while (!m_release.load()) {
            callback->Report(kArchiveProgressScan, ++position, 0, 0);
            if (m_reported.fetch_add(1) == 0)
                Signal();
            if (m_blockAfterFirst)
                WaitForRelease();
        }
        // Work goes on a little after the release, so that a close asked for
        // then finds Open still running.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
        while (std::chrono::steady_clock::now() < end)
            callback->Report(kArchiveProgressScan, ++position, 0, 0);
        m_returned = true;
        return m_answer;
    }
    LONG Close() override { return 0; }
    LONG Start() override { return 0; }
    LONG Stop() override { return 0; }
    LONGLONG GetOldestTime() override { return 0; }
    LONGLONG GetNewestTime() override { return 0; }
    LONG GetPercentOccupied() override { return 0; }

    void LetEnd()
    {
        {
            std::lock_guard lock(m_lock);
            m_release = true;
        }
        m_wake.notify_all();
    }
    // Waits until Open has reported once.
    void WaitForFirstReport()
    {
        std::unique_lock lock(m_lock);
        m_wake.wait(lock, [this] { return m_reported.load() > 0; });
    }

    LONG m_answer = kArchiveErrDamaged;
    // Open stops after its first report until released.
    bool m_blockAfterFirst = false;
    std::atomic<bool> m_release{false};
    std::atomic<bool> m_returned{false};
    std::atomic<int> m_calls{0};
    std::atomic<int> m_reported{0};
    // Written by Open before it returns; read after the worker was joined.
    std::string m_path;
    std::vector<LONG> m_flags;
    IProgressCallback* m_callback = nullptr;
    std::thread::id m_thread;

private:
    void Signal()
    {
        std::lock_guard lock(m_lock);
        m_wake.notify_all();
    }
    void WaitForRelease()
    {
        std::unique_lock lock(m_lock);
        m_wake.wait(lock, [this] { return m_release.load(); });
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
};

// The window of the test's thread: takes the counts and the result on the
// message, as the main window does.
class COpeningWindow final : public IMessageHandler {
public:
    explicit COpeningWindow(CArchiveOpening& opening) : m_opening(opening) { m_opening.SetWindow(m_window.GetSafeHwnd()); }

    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kMsgOpening)
            return DefWindowProc(hwnd, message, wParam, lParam);
        ++m_messages;
        LONG items = 0;
        if (m_opening.TakeProgress(items))
            m_counts.push_back(items);
        LONG result = 0;
        if (m_opening.TakeResult(result)) {
            m_results.push_back(result);
            m_resultThread = std::this_thread::get_id();
        }
        return 0;
    }

    CArchiveOpening& m_opening;
    CMessageWindow m_window{this};
    int m_messages = 0;
    std::vector<LONG> m_counts;
    std::vector<LONG> m_results;
    std::thread::id m_resultThread;
};

// Every count reported is posted (no interval between them), so that many
// cross while the window pumps.
class ArchiveOpeningTest : public ::testing::Test {
protected:
    // An Open left waiting by a failed check ends before the opening joins it.
    void TearDown() override
    {
        m_first.LetEnd();
        m_second.LetEnd();
    }
    CFakeArchive m_first;
    CFakeArchive m_second;
    CArchiveOpening m_opening{kMsgOpening, nullptr, 0};
    COpeningWindow m_window{m_opening};
};

TEST_F(ArchiveOpeningTest, CountsAndResultCrossToTheWindowsThreadWhileOpenRuns)
{
    m_first.m_answer = kArchiveErrDamaged;
    ASSERT_TRUE(m_opening.Start(&m_first, "/srv/archive"));
    EXPECT_TRUE(m_opening.IsStarted());

    // The worker reports on while this thread takes its counts; it ends only
    // once many were taken here.
    ASSERT_TRUE(PumpUntil([&] { return m_window.m_counts.size() >= 20; }));
    EXPECT_TRUE(m_opening.IsOpening());
    EXPECT_TRUE(m_window.m_results.empty());
    m_first.LetEnd();
    ASSERT_TRUE(PumpUntil([&] { return !m_window.m_results.empty(); }));

    EXPECT_EQ(m_window.m_results, std::vector<LONG>{kArchiveErrDamaged});
    EXPECT_EQ(m_window.m_resultThread, std::this_thread::get_id());
    EXPECT_NE(m_first.m_thread, std::this_thread::get_id());
    EXPECT_FALSE(m_opening.IsOpening());
    EXPECT_FALSE(m_opening.IsStarted());
    EXPECT_EQ(m_opening.GetResult(), kArchiveErrDamaged);
    // The archive was asked as the client asks it, with the callback the
    // opening hands out.
    EXPECT_EQ(m_first.m_path, "/srv/archive");
    EXPECT_EQ(m_first.m_flags, (std::vector<LONG>{0, 1, 0, 0, 0}));
    EXPECT_EQ(m_first.m_callback, m_opening.GetProgress());
    // Only newer counts are shown, each once.
    for (size_t i = 1; i < m_window.m_counts.size(); ++i)
        EXPECT_LT(m_window.m_counts[i - 1], m_window.m_counts[i]);
    EXPECT_GE(m_window.m_counts.front(), 1);

    // Messages still queued find nothing more to take.
    PumpPending();
    EXPECT_EQ(m_window.m_results.size(), 1u);
    LONG result = 0;
    EXPECT_FALSE(m_opening.TakeResult(result));
}

TEST_F(ArchiveOpeningTest, JoinWaitsForAnOpenStillRunningAndHandsNoResultOver)
{
    m_first.m_answer = kArchiveOk;
    ASSERT_TRUE(m_opening.Start(&m_first, "archive"));
    ASSERT_TRUE(PumpUntil([&] { return !m_window.m_counts.empty(); }));

    // Closing while the worker still reports: the posts go on meanwhile.
    m_first.LetEnd();
    m_opening.Join();
    EXPECT_TRUE(m_first.m_returned.load());
    EXPECT_FALSE(m_opening.IsOpening());
    EXPECT_FALSE(m_opening.IsStarted());
    EXPECT_EQ(m_opening.GetResult(), kArchiveOk);

    // What the worker posted before it ended is handled without a result.
    PumpPending();
    EXPECT_TRUE(m_window.m_results.empty());
    LONG result = 1;
    EXPECT_FALSE(m_opening.TakeResult(result));
    // Joining again, and the destructor after it, wait for nothing.
    m_opening.Join();
}

TEST_F(ArchiveOpeningTest, SecondOpeningIsRefusedUntilTheFirstWasTaken)
{
    m_first.m_blockAfterFirst = true;
    m_first.m_answer = kArchiveErrInUse;
    m_second.LetEnd();
    m_second.m_answer = kArchiveOk;

    EXPECT_FALSE(m_opening.Start(nullptr, "archive"));
    EXPECT_FALSE(m_opening.IsStarted());
    ASSERT_TRUE(m_opening.Start(&m_first, "archive"));
    m_first.WaitForFirstReport();
    // Running.
    EXPECT_TRUE(m_opening.IsOpening());
    EXPECT_FALSE(m_opening.Start(&m_second, "other"));
    // Ended, its result not taken yet.
    m_first.LetEnd();
    // Released, Open returns within milliseconds; no message is handled
    // meanwhile, so the result stays untaken.
    while (m_opening.IsOpening())
        std::this_thread::yield();
    EXPECT_TRUE(m_first.m_returned.load());
    EXPECT_TRUE(m_opening.IsStarted());
    EXPECT_FALSE(m_opening.Start(&m_second, "other"));
    ASSERT_TRUE(PumpUntil([&] { return !m_window.m_results.empty(); }));
    EXPECT_EQ(m_window.m_results, std::vector<LONG>{kArchiveErrInUse});
    EXPECT_EQ(m_second.m_calls.load(), 0);

    // Once taken, another opening may start.
    ASSERT_TRUE(m_opening.Start(&m_second, "other"));
    ASSERT_TRUE(PumpUntil([&] { return m_window.m_results.size() == 2; }));
    EXPECT_EQ(m_window.m_results.back(), kArchiveOk);
    EXPECT_EQ(m_first.m_calls.load(), 1);
    EXPECT_EQ(m_second.m_calls.load(), 1);
}

// The callback answers as a part of the object that owns the opening.
TEST_F(ArchiveOpeningTest, ProgressCallbackSharesItsOwnersIdentity)
{
    CArchiveOpening alone(kMsgOpening);
    void* out = nullptr;
    ASSERT_EQ(alone.GetProgress()->QueryInterface(IID_IProgressCallback, &out), S_OK);
    EXPECT_EQ(out, alone.GetProgress());
    alone.GetProgress()->Release();
    EXPECT_EQ(alone.GetProgress()->QueryInterface(IID_IArchiveFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    struct COwner final : IUnknown {
        HRESULT QueryInterface(REFIID, void** out) override
        {
            *out = this;
            ++refs;
            return S_OK;
        }
        ULONG AddRef() override { return ++refs; }
        ULONG Release() override { return --refs; }
        ULONG refs = 1;
    } owner;
    CArchiveOpening part(kMsgOpening, &owner);
    EXPECT_EQ(part.GetProgress()->AddRef(), 2u);
    ASSERT_EQ(part.GetProgress()->QueryInterface(IID_IArchiveFactory, &out), S_OK);
    EXPECT_EQ(out, &owner);
    EXPECT_EQ(part.GetProgress()->Release(), 2u);
    EXPECT_EQ(owner.refs, 2u);
}

} // namespace
