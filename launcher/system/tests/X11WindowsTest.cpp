// Windows of programs outside the suite, on an X server of the test's own.
#include "launcher/system/Utilities.h"
#include "platform/sys/X11Windows.h"

#include "StubFixture.h"
#include "XvfbServer.h"

#include <QDeadlineTimer>

using namespace zem::launcher;

namespace {

// Starts Xvfb on a free display for the test and points DISPLAY at it.
class X11WindowsTest : public StubFixture {
protected:
    void SetUp() override
    {
        StubFixture::SetUp();
        if (!CXvfbServer::Available())
            GTEST_SKIP() << "Xvfb is not installed";
        const char* saved = std::getenv("DISPLAY");
        m_hadDisplay = saved != nullptr;
        m_savedDisplay = saved ? saved : "";
        m_display = m_server.Start();
        ASSERT_FALSE(m_display.empty()) << "Xvfb did not start";
        setenv("DISPLAY", m_display.c_str(), 1);
    }
    void TearDown() override
    {
        StubFixture::TearDown();
        if (m_hadDisplay)
            setenv("DISPLAY", m_savedDisplay.c_str(), 1);
        else
            unsetenv("DISPLAY");
    }

    // Waits up to 20 s for the window, or for its program to end.
    bool WaitUntilFound(const std::string& title, HANDLE program)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (FindX11WindowByTitle(title))
                return true;
            if (WaitForSingleObject(program, 10) == WAIT_OBJECT_0)
                return false;
        }
        return false;
    }

    CXvfbServer m_server;
    std::string m_display;
    std::string m_savedDisplay;
    bool m_hadDisplay = false;
};

TEST_F(X11WindowsTest, NetworkMeterWindowIsFoundShownAndClosed)
{
    HANDLE meter = StartStub(PlaceStub(m_dir + "/NetMeter"), "x11window", "NetMeter");
    const bool found = WaitUntilFound("NetMeter", meter);
    DWORD early = 0;
    GetExitCodeProcess(meter, &early);
    ASSERT_TRUE(found) << "on " << m_display << ", the program's exit code " << early;
    EXPECT_TRUE(FindWindowByTitleAnywhere("NetMeter"));
    EXPECT_TRUE(FindX11WindowByTitle("netmeter")); // as FindWindow: any case
    EXPECT_FALSE(FindWindowByTitleAnywhere("NetMeter 2"));
    EXPECT_FALSE(FindWindowByTitleAnywhere("Net"));
    EXPECT_TRUE(ShowWindowByTitle("NetMeter"));
    zem::launcher::CloseWindowByTitle("NetMeter");
    EXPECT_EQ(WaitForSingleObject(meter, 20000), WAIT_OBJECT_0);
    DWORD code = 99;
    GetExitCodeProcess(meter, &code);
    EXPECT_EQ(code, 0u); // it ended on the close request, not killed
    EXPECT_FALSE(CloseX11WindowByTitle("NetMeter")); // gone: nothing to close
}

TEST(X11Windows, WithoutDisplayNothingIsFound)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    for (const char* display : {"", ":987654"}) {
        setenv("DISPLAY", display, 1);
        EXPECT_FALSE(FindX11WindowByTitle("NetMeter")) << display;
        EXPECT_FALSE(CloseX11WindowByTitle("NetMeter")) << display;
        EXPECT_FALSE(BringX11WindowToFront("NetMeter")) << display;
    }
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

} // namespace
