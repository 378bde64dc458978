// The dialer against the scripted dial-up service: the codes posted to a
// window on this thread, the texts, the credentials and the hang-ups.
#include "framework/RasDialer.h"

#include "platform/dialup/FakeDialup.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <gtest/gtest.h>

namespace {

constexpr UINT kProgressMessage = 0x8000 + 77;
constexpr UINT WM_TIMER_MESSAGE = 0x0113;

// Collects the codes posted to its window.
class CCodeWindow final : public IMessageHandler {
public:
    CCodeWindow() : m_window(this) {}
    LRESULT OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == kProgressMessage)
            codes.push_back(static_cast<int>(wParam));
        if (message == WM_TIMER_MESSAGE)
            timedOut = true;
        return 0;
    }
    HWND Hwnd() const { return m_window.GetSafeHwnd(); }
    // Pumps until the code arrives; false after 10 s.
    bool WaitFor(int code)
    {
        SetTimer(Hwnd(), 1, 10000, nullptr);
        MSG msg;
        while (std::find(codes.begin(), codes.end(), code) == codes.end() && !timedOut &&
               GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        KillTimer(Hwnd(), 1);
        return !timedOut;
    }
    std::vector<int> codes;
    bool timedOut = false;

private:
    CMessageWindow m_window;
};

class RasDialerTest : public ::testing::Test {
protected:
    RasDialerTest() : m_scope(&m_fake) {}
    void SetUp() override { m_dialer.SetNotifyWindow(m_window.Hwnd(), kProgressMessage); }

    CFakeDialup m_fake;
    CScopedDialupService m_scope;
    CCodeWindow m_window;
    CRasDialer m_dialer;
};

TEST_F(RasDialerTest, DialReportsEachStageAndLogsTheStates)
{
    m_fake.AddEntry("office", {});
    m_dialer.Dial("office", "op", "pw", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_dialer.GetLogText(), "OpenPort\r\nPortOpened\r\nConnectDevice\r\nAuthenticate\r\nConnected\r\n");
    ASSERT_EQ(m_fake.Dialled().size(), 1u);
    EXPECT_EQ(m_fake.Dialled()[0].userName, "op");
    EXPECT_EQ(m_fake.Dialled()[0].password, "pw");
}

TEST_F(RasDialerTest, AnEmptyEntryIsConnectedAtOnce)
{
    m_dialer.Dial("", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 5}));
    EXPECT_TRUE(m_fake.Dialled().empty());
}

TEST_F(RasDialerTest, EmptyUserAndPasswordComeFromTheSavedCredentials)
{
    CFakeDialup::Entry entry;
    entry.saved = RASCREDENTIALSA{"saved-user", "saved-pw", ""};
    m_fake.AddEntry("branch", entry);
    m_dialer.Dial("branch", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    EXPECT_EQ(m_fake.Dialled()[0].userName, "saved-user");
    EXPECT_EQ(m_fake.Dialled()[0].password, "saved-pw");
}

TEST_F(RasDialerTest, FailuresEndWithCodeSixAndTheErrorText)
{
    m_dialer.Dial("nowhere", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(6));
    EXPECT_EQ(m_dialer.GetErrorText(), "The system could not find the phone book entry for this connection.");

    CFakeDialup::Entry busy;
    busy.states = {RASCS_OpenPort};
    busy.failWith = ERROR_NO_CARRIER;
    m_fake.AddEntry("busy", busy);
    m_window.codes.clear();
    m_dialer.Dial("busy", "", "", TRUE);
    ASSERT_TRUE(m_window.WaitFor(6));
    m_fake.WaitForReports();
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 2, 6}));
    EXPECT_EQ(m_dialer.GetErrorText(), "Cannot detect carrier.");
    EXPECT_EQ(m_dialer.GetLogText(), "OpenPort\r\nCannot detect carrier.");
    EXPECT_EQ(m_dialer.GetConnection(), nullptr) << "hung up";
}

TEST_F(RasDialerTest, ADroppedLineReportsSeven)
{
    m_fake.AddEntry("office", {});
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_fake.WaitForReports();
    m_fake.DropLine(m_dialer.GetConnection());
    ASSERT_TRUE(m_window.WaitFor(7));
}

TEST_F(RasDialerTest, ResetKeepsAnEstablishedConnectionUnlessAskedToHangUp)
{
    m_fake.AddEntry("office", {});
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_fake.WaitForReports();
    const HRASCONN kept = m_dialer.GetConnection();
    m_dialer.Reset();
    EXPECT_EQ(m_fake.HangUps(), 0);
    std::vector<RASCONNA> active;
    RasEnumConnectionsA(active, 256);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].connection, kept);
    EXPECT_EQ(m_dialer.GetEntry(), "");

    m_window.codes.clear();
    m_dialer.Dial("office", "", "", TRUE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_fake.WaitForReports();
    m_dialer.Reset();
    EXPECT_EQ(m_fake.HangUps(), 1);
    RasEnumConnectionsA(active, 256);
    EXPECT_EQ(active.size(), 1u) << "only the dialer's own connection went";
}

TEST_F(RasDialerTest, HangUpByEntryNameEndsEveryConnectionOfTheEntry)
{
    m_fake.AddEntry("office", {});
    m_fake.AddEntry("branch", {});
    m_dialer.Dial("branch", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_dialer.Reset(); // keeps it
    m_window.codes.clear();
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_window.codes.clear();
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_fake.WaitForReports();
    m_dialer.HangUpByEntryName();
    std::vector<RASCONNA> active;
    RasEnumConnectionsA(active, 256);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].entryName, "branch");
}

TEST(RasDialerNames, StateNamesAndPhoneBook)
{
    EXPECT_STREQ(CRasDialer::StateName(RASCS_PortOpened), "PortOpened");
    EXPECT_STREQ(CRasDialer::StateName(RASCS_Disconnected), "Disconnected");
    EXPECT_STREQ(CRasDialer::StateName(static_cast<RASCONNSTATE>(0x999)), "Unknown event");
    CFakeDialup fake;
    fake.AddEntry("b", {});
    fake.AddEntry("a", {});
    CScopedDialupService scope(&fake);
    std::vector<std::string> entries{"stale"};
    EnumRasPhonebookEntries(entries);
    EXPECT_EQ(entries, (std::vector<std::string>{"a", "b"}));
}

} // namespace
