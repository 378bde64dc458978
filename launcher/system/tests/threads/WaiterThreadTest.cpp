// The wait for a started program: a helper thread waits for the child and
// ends the GUI thread's event loop, which meanwhile runs timers and window
// events. The two meet on the loop, the process handle and whatever the
// loop's handlers touch; ThreadSanitizer runs these too.
#include "../StubFixture.h"

#include "launcher/system/Utilities.h"

#include <QTimer>

#include <algorithm>
#include <atomic>

using namespace zem::launcher;

namespace {

class WaiterThreadTest : public StubFixture {};

// Children that end at once, before or while the loop starts, and one that
// ends only when the loop's own timer releases it; a timer keeps firing on
// the GUI thread through every wait.
TEST_F(WaiterThreadTest, ChildrenEndingEarlyOrLateEndTheWaitWhileTimersRun)
{
    const std::string quick = PlaceStub(m_dir + "/vcredist_x86");
    const std::string held = PlaceStub(m_dir + "/ORBIQ LDAP");
    const std::string release = m_dir + "/release";
    int ticks = 0;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start();

    setenv("ZEM_STUB_MODE", "exit", 1);
    for (int round = 0; round < 12; ++round)
        ShellAndWait(quick, {std::to_string(round)}, kWindowNormal);
    EXPECT_EQ(WaitForLog(12).size(), 12u);

    setenv("ZEM_STUB_MODE", "file", 1);
    setenv("ZEM_STUB_RELEASE", release.c_str(), 1);
    const int ticksBefore = ticks;
    QTimer::singleShot(30, [&] { std::ofstream(release) << "go"; });
    ShellAndWait(held, {}, kWindowNormal);
    EXPECT_TRUE(std::filesystem::exists(release));
    EXPECT_GT(ticks, ticksBefore) << "the GUI thread's timers stood still during the wait";
    unsetenv("ZEM_STUB_MODE");
    unsetenv("ZEM_STUB_RELEASE");
}

// A wait started from inside another wait's loop (a timer handler that
// starts a program, as the launcher's pages do): each waiter ends its own
// loop, the inner one first.
TEST_F(WaiterThreadTest, NestedWaitsEachEndTheirOwnLoop)
{
    const std::string program = PlaceStub(m_dir + "/NetMeter");
    const std::string release = m_dir + "/release";
    setenv("ZEM_STUB_MODE", "exit", 1);
    setenv("ZEM_STUB_MODE_NetMeter", "file", 1);
    setenv("ZEM_STUB_RELEASE", release.c_str(), 1);
    const std::string inner = PlaceStub(m_dir + "/vcredist_x86");
    std::atomic<bool> innerDone{false};
    QTimer::singleShot(5, [&] {
        ShellAndWait(inner, {"inner"}, kWindowNormal);
        innerDone = true;
        std::ofstream(release) << "go";
    });
    ShellAndWait(program, {"outer"}, kWindowNormal);
    EXPECT_TRUE(innerDone);
    // Both ran; which one logged first is the two processes' own race.
    auto lines = WaitForLog(2);
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, (std::vector<std::string>{"NetMeter|outer", "vcredist_x86|inner"}));
    unsetenv("ZEM_STUB_MODE");
    unsetenv("ZEM_STUB_MODE_NetMeter");
    unsetenv("ZEM_STUB_RELEASE");
}

} // namespace
