// Window titles and registered messages between programs.
#include "SysTestSupport.h"

#include "platform/msg/Message.h"
#include "platform/sys/WindowBus.h"

#include <cstdlib>

namespace {

// Points the runtime folder at the test's own m_dir, so titles published by one test cannot be
// found by another.
class WindowBusTest : public SysTest {
protected:
    void SetUp() override
    {
        SysTest::SetUp();
        // A runtime folder of this test only, inherited by the helper.
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
};

// Collects requests until count have come or one wait fails. The 30000 limit applies to a single
// wait, not to the total, and the result can exceed count if one Pump hands over several.
std::vector<WindowRequest> WaitAndPump(CWindowEndpoint& w, size_t count)
{
    std::vector<WindowRequest> got;
    while (got.size() < count && w.WaitForRequest(30000))
        w.Pump([&](const WindowRequest& r) { got.push_back(r); });
    return got;
}

} // namespace

TEST_F(WindowBusTest, AnotherProgramFindsPostsBringsAndCloses)
{
    auto window = CWindowEndpoint::Publish("ZUVIZ-IRUDUD-A");
    ASSERT_NE(window, nullptr);
    DWORD pid = 0;
    // The title is given in lower case on purpose: the lookup must ignore case.
    EXPECT_TRUE(FindWindowByTitle("zuviz-irudud-a", &pid));
    EXPECT_EQ(pid, GetCurrentProcessId());
    EXPECT_FALSE(FindWindowByTitle("ARCHIVE ZM-S"));

    const UINT display = RegisterWindowMessage("KESTRO ZEM-A DISPLAY");
    // The three helper runs finish before the window is pumped, so the requests have to queue and
    // keep their sending order. The helper registers another message first, so its number for this
    // name can differ from ours.
    ASSERT_EQ(RunHelper("post", {"ZUVIZ-IRUDUD-A", "KESTRO ZEM-A DISPLAY", "2"}), 0u);
    ASSERT_EQ(RunHelper("bring", {"ZUVIZ-IRUDUD-A"}), 0u);
    ASSERT_EQ(RunHelper("close", {"Zuviz-Irudud-A"}), 0u);
    const auto got = WaitAndPump(*window, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, WindowRequest::Kind::Message);
    EXPECT_EQ(got[0].message, display); // this program's number for the name
    EXPECT_EQ(got[0].messageName, "KESTRO ZEM-A DISPLAY");
    EXPECT_EQ(got[0].wParam, 2u);
    // The helper sends a fixed -1, which must arrive with its sign.
    EXPECT_EQ(got[0].lParam, -1);
    EXPECT_NE(got[0].senderProcessId, GetCurrentProcessId());
    EXPECT_EQ(got[1].kind, WindowRequest::Kind::BringToFront);
    EXPECT_EQ(got[2].kind, WindowRequest::Kind::Close);
    EXPECT_EQ(got[2].message, 0x0010u);
    // Nothing may be left over once the three requests are taken.
    EXPECT_EQ(window->Pump(nullptr), 0);
}

TEST_F(WindowBusTest, GoneWindowsAreNotFound)
{
    {
        // The endpoint lives in this inner block; its title must vanish with it.
        auto window = CWindowEndpoint::Publish("ARCHIVE ZM-S");
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(FindWindowByTitle("ARCHIVE ZM-S"));
    }
    EXPECT_FALSE(FindWindowByTitle("ARCHIVE ZM-S"));
    EXPECT_FALSE(BringWindowToFront("ARCHIVE ZM-S"));
    // The helper exits with 1 when CloseWindowByTitle fails.
    ASSERT_EQ(RunHelper("close", {"ARCHIVE ZM-S"}), 1u);
}

TEST_F(WindowBusTest, BroadcastReachesEveryWindow)
{
    auto a = CWindowEndpoint::Publish("VIDEO-SERVER-A");
    auto b = CWindowEndpoint::Publish("ZUVIZ-IRUDUD-A");
    ASSERT_TRUE(a && b);
    // The return value counts the windows reached, 2 here.
    EXPECT_EQ(BroadcastRegisteredMessage("KESTRO ZEM-A DISPLAY", 7, 8), 2);
    EXPECT_EQ(WaitAndPump(*a, 1).size(), 1u);
    const auto got = WaitAndPump(*b, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, RegisterWindowMessage("kestro zem-a display"));
    EXPECT_EQ(got[0].wParam, 7u);
}

TEST_F(WindowBusTest, FixedNumbersTravelAsNumbersAndRegisteredOnesOnlyByName)
{
    auto window = CWindowEndpoint::Publish("VIDEO-SERVER-A");
    ASSERT_NE(window, nullptr);
    // A registered number has meaning in its own program, so posting it as a plain number must
    // fail.
    EXPECT_FALSE(PostMessageToWindow("VIDEO-SERVER-A", RegisterWindowMessage("KESTRO ZEM-A DISPLAY"), 0, 0));
    EXPECT_FALSE(PostRegisteredMessageToWindow("VIDEO-SERVER-A", std::string(256, 'x'), 0, 0));
    ASSERT_TRUE(PostMessageToWindow("VIDEO-SERVER-A", WM_APP + 5, 1, 2));
    // A single request arrives: the two refused posts queued nothing.
    const auto got = WaitAndPump(*window, 1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_APP + 5);
    EXPECT_TRUE(got[0].messageName.empty());
    EXPECT_EQ(got[0].lParam, 2);
}
