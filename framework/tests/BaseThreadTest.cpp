// The worker thread bases: start, stop signal, waited-for stop and deletion.

#include "framework/BaseThread.h"
#include "framework/tests/TaskTestSupport.h"
#include "platform/msg/MessageQueue.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"

#include <gtest/gtest.h>

using namespace zem::test;

namespace {

// A loop that waits on its work event and the stop event together, as the
// video and sound threads do.
class CWorkLoop : public CBaseThread1 {
public:
    CWorkLoop(CCounter& work, std::atomic<bool>& destroyed)
        : m_hWork(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_work(work), m_destroyed(destroyed)
    {
    }
    ~CWorkLoop() override
    {
        CloseHandle(m_hWork);
        m_destroyed = true;
    }
    HANDLE WorkEvent() const { return m_hWork; }

    int Run() override
    {
        const HANDLE handles[] = {m_hStopEvent, m_hWork};
        for (;;) {
            const DWORD r = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
            if (r != WAIT_OBJECT_0 + 1)
                return 5;
            m_work.Arrive();
        }
    }

private:
    HANDLE m_hWork;
    CCounter& m_work;
    std::atomic<bool>& m_destroyed;
};

class CQuitCounting : public CBaseThread2 {
public:
    explicit CQuitCounting(std::atomic<bool>& destroyed, CCounter* handled = nullptr)
        : m_destroyed(destroyed), m_pHandled(handled)
    {
    }
    ~CQuitCounting() override { m_destroyed = true; }
    int ExitInstance() override { return 42; }

protected:
    BOOL OnThreadMessage(const MSG& msg) override
    {
        if (msg.message != WM_APP + 101 || !m_pHandled)
            return FALSE;
        m_pHandled->Arrive();
        return TRUE;
    }

private:
    std::atomic<bool>& m_destroyed;
    CCounter* m_pHandled;
};

} // namespace

TEST(BaseThread1Test, StopReturnsOnceTheLoopHasSeenTheEventAndDeletesTheObject)
{
    CCounter work;
    std::atomic<bool> destroyed{false};
    auto* thread = new CWorkLoop(work, destroyed);
    ASSERT_TRUE(thread->CreateThread());
    SetEvent(thread->WorkEvent());
    ASSERT_TRUE(work.WaitFor(1));
    EXPECT_EQ(thread->Stop(), 5u) << "the loop's own exit code";
    EXPECT_TRUE(destroyed.load());
}

TEST(BaseThread1Test, TheDefaultRunWaitsForTheStopEvent)
{
    auto* thread = new CBaseThread1;
    ASSERT_TRUE(thread->CreateThread());
    EXPECT_FALSE(thread->CreateThread()) << "one thread per object";
    EXPECT_EQ(thread->Stop(), 0u);
}

TEST(BaseThread2Test, StopAndDeleteEndsTheMessageLoopWithExitInstancesCode)
{
    std::atomic<bool> destroyed{false};
    CCounter handled;
    auto* thread = new CQuitCounting(destroyed, &handled);
    ASSERT_TRUE(thread->CreateThread());
    // The loop is running: it handles a thread message before the stop.
    ASSERT_TRUE(PostThreadMessageA(thread->m_nThreadID, WM_APP + 101, 0, 0));
    ASSERT_TRUE(handled.WaitFor(1));
    EXPECT_EQ(thread->StopAndDelete(), 42u);
    EXPECT_TRUE(destroyed.load());
}

// A stop that comes before the new thread has reached its loop must not be
// lost: the thread's queue exists from its creation.
TEST(BaseThread2Test, StopRightAfterStartDoesNotHang)
{
    for (int i = 0; i < 200; ++i) {
        std::atomic<bool> destroyed{false};
        auto* thread = new CQuitCounting(destroyed);
        ASSERT_TRUE(thread->CreateThread());
        EXPECT_EQ(thread->StopAndDelete(), 42u);
        EXPECT_TRUE(destroyed.load());
    }
}

TEST(WinThreadTest, TheMessageLoopEndsWithTheQuitCode)
{
    // The plain class-library loop: its exit code is the WM_QUIT's.
    class CPlain : public CWinThread {
    public:
        BOOL InitInstance() override { return TRUE; }
    };
    CPlain thread;
    ASSERT_TRUE(thread.CreateThread());
    ASSERT_TRUE(PostThreadMessageA(thread.m_nThreadID, WM_QUIT, 17, 0));
    WaitForSingleObject(thread.m_hThread, INFINITE);
    DWORD code = 0;
    GetExitCodeThread(thread.m_hThread, &code);
    EXPECT_EQ(code, 17u);
}

TEST(WinThreadTest, ARefusedInitInstanceEndsWithExitInstance)
{
    CWinThread thread; // InitInstance answers FALSE
    ASSERT_TRUE(thread.CreateThread());
    WaitForSingleObject(thread.m_hThread, INFINITE);
    DWORD code = 1;
    GetExitCodeThread(thread.m_hThread, &code);
    EXPECT_EQ(code, 0u);
}
