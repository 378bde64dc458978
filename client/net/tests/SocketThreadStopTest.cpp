#include "client/net/SocketControl.h"
#include "client/net/SocketThreadStop.h"
#include "client/net/tests/RecordingLink.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "tools/simulator/SimServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A control thread whose exit is held up until the test lets it go, as a
// thread stuck in a slow call would be.
class SlowExitThread : public CSocketControlThread {
public:
    SlowExitThread(const ServerEndpoint& a, CSocketControlBuffer& b, IConnectionLink& l, HANDLE release,
                   HANDLE exited)
        : CSocketControlThread(a, b, l, nullptr, 10), m_release(release), m_exited(exited)
    {
    }
    int ExitInstance() override
    {
        WaitForSingleObject(m_release, INFINITE);
        const int code = CSocketControlThread::ExitInstance();
        SetEvent(m_exited); // everything the exit touches has been touched
        return code;
    }

private:
    HANDLE m_release;
    HANDLE m_exited;
};

TEST(SocketThreadStop, ALateOldThreadLeavesItsSuccessorAlone)
{
    zem::sim::SimServer server(zem::sim::ServerConfig{});
    ASSERT_TRUE(server.Start());
    const ServerEndpoint address{"127.0.0.1", std::to_string(server.VideoPort()), "operator", "secret"};
    CSocketControlBuffer buffer;
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE exited = CreateEvent(nullptr, TRUE, FALSE, nullptr);

    RecordingLink oldLink;
    auto old = std::make_unique<SlowExitThread>(address, buffer, oldLink, release, exited);
    ASSERT_TRUE(old->CreateThread());
    ASSERT_TRUE(oldLink.WaitUntil([&] { return oldLink.controlLoggedIn; }));
    // The stop gives up: the old thread is parked, not destroyed.
    EXPECT_FALSE(StopSocketThread(std::move(old), 100));
    EXPECT_EQ(GetParkedSocketThreads(), 1u);

    RecordingLink newLink;
    std::unique_ptr<CWinThread> successor = std::make_unique<CSocketControlThread>(address, buffer, newLink, nullptr, 10);
    ASSERT_TRUE(successor->CreateThread());
    ASSERT_TRUE(newLink.WaitUntil([&] { return newLink.controlLoggedIn; }));

    // The old thread ends now; its exit must not detach the new thread.
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(exited, 30000), WAIT_OBJECT_0);

    const auto mark = server.Log().LastSeq();
    const BYTE confirm[5] = {1, 0, 0, 0, 0};
    ASSERT_TRUE(buffer.Append(32, confirm, 5));
    EXPECT_TRUE(server.Log().WaitFor(zem::sim::Match::Msg(zem::sim::Channel::Control, 32), 30s, mark));
    EXPECT_TRUE(StopSocketThread(std::move(successor)));
    // The parked thread has ended by now and is deleted by the next look.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (GetParkedSocketThreads() != 0 && std::chrono::steady_clock::now() < end)
        std::this_thread::yield();
    EXPECT_EQ(GetParkedSocketThreads(), 0u);
    CloseHandle(release);
    CloseHandle(exited);
    server.Stop();
}

} // namespace
