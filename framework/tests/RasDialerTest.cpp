// The dialer against the scripted dial-up service: the codes posted to a
// window on this thread, the texts, the credentials and the hang-ups.
#include "framework/RasDialer.h"

#include "platform/base/Errors.h"
#include "platform/dialup/FakeDialup.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <gtest/gtest.h>

namespace {

// Lies in the WM_APP range, which starts at 0x8000, so it cannot collide with a system message
// such as the timer's.
constexpr UINT kProgressMessage = 0x8000 + 77;
// The number of WM_TIMER, by which the limit set in WaitFor arrives.
constexpr UINT WM_TIMER_MESSAGE = 0x0113;

// Collects the codes posted to its window.
class CCodeWindow final : public IMessageHandler {
public:
    CCodeWindow() : m_window(this) {}
    // Runs inside DispatchMessage on the test's own thread, so the codes and the flag need no
    // lock. The code travels in wParam.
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
        // GetMessage blocks while the queue is empty, so the timer is what ends the wait when the
        // code never comes.
        SetTimer(Hwnd(), 1, 10000, nullptr);
        MSG msg;
        // Collected codes are searched before anything is pumped, so a code from an earlier dial
        // satisfies the wait at once. Tests that dial again therefore clear codes first.
        while (std::find(codes.begin(), codes.end(), code) == codes.end() && !timedOut &&
               GetMessage(&msg, nullptr, 0, 0) > 0)
            DispatchMessage(&msg);
        KillTimer(Hwnd(), 1);
        // timedOut is never set back, so after one timeout every later wait on this window fails
        // too.
        return !timedOut;
    }
    std::vector<int> codes;
    bool timedOut = false;

private:
    CMessageWindow m_window;
};

// Each test gets a fresh fake service, window and dialer, and the dialer's progress is directed to
// the window before the test body runs.
class RasDialerTest : public ::testing::Test {
protected:
    RasDialerTest() : m_scope(&m_fake) {}
    void SetUp() override { m_dialer.SetNotifyWindow(m_window.Hwnd(), kProgressMessage); }

    // The order of these members matters: they are destroyed in reverse, so the dialer goes first,
    // then its window, then the scope, and the fake service outlives everything that refers to it.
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
    // Code 1 comes from Dial itself, before the service reports. The five logged states then give
    // only codes 2 to 5, so one of them is logged without a code of its own.
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(m_dialer.GetLogText(), "OpenPort\r\nPortOpened\r\nConnectDevice\r\nAuthenticate\r\nConnected\r\n");
    ASSERT_EQ(m_fake.Dialled().size(), 1u);
    EXPECT_EQ(m_fake.Dialled()[0].userName, "op");
    EXPECT_EQ(m_fake.Dialled()[0].password, "pw");
}

TEST_F(RasDialerTest, AnEmptyEntryIsConnectedAtOnce)
{
    // With no entry name there is nothing to dial: code 1 is followed directly by 5, and the
    // service sees no call.
    m_dialer.Dial("", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 5}));
    EXPECT_TRUE(m_fake.Dialled().empty());
}

TEST_F(RasDialerTest, EmptyUserAndPasswordComeFromTheSavedCredentials)
{
    CFakeDialup::Entry entry;
    // What the service stores for the entry. Dial is given an empty user and an empty password,
    // and these values must appear in the parameters the service receives.
    entry.saved = RASCREDENTIALSA{"saved-user", "saved-pw", ""};
    m_fake.AddEntry("branch", entry);
    m_dialer.Dial("branch", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    EXPECT_EQ(m_fake.Dialled()[0].userName, "saved-user");
    EXPECT_EQ(m_fake.Dialled()[0].password, "saved-pw");
}

TEST_F(RasDialerTest, FailuresEndWithCodeSixAndTheErrorText)
{
    // The fake was given no such entry, so the failure comes from the phone book and not from the
    // line.
    m_dialer.Dial("nowhere", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(6));
    EXPECT_EQ(m_dialer.GetErrorText(), "The system could not find the phone book entry for this connection.");

    CFakeDialup::Entry busy;
    // The script opens the port and then fails, which gives 1 for the dial, 2 for OpenPort and 6
    // for the failure.
    busy.states = {RASCS_OpenPort};
    busy.failWith = ERROR_NO_CARRIER;
    m_fake.AddEntry("busy", busy);
    // The 6 of the first failure is still in the list and would end the next wait before the
    // second dial had failed.
    m_window.codes.clear();
    m_dialer.Dial("busy", "", "", TRUE);
    ASSERT_TRUE(m_window.WaitFor(6));
    m_fake.WaitForReports();
    EXPECT_EQ(m_window.codes, (std::vector<int>{1, 2, 6}));
    EXPECT_EQ(m_dialer.GetErrorText(), "Cannot detect carrier.");
    // Each state is followed by a line break, but the error text closes the log without one.
    EXPECT_EQ(m_dialer.GetLogText(), "OpenPort\r\nCannot detect carrier.");
    EXPECT_EQ(m_dialer.GetConnection(), nullptr) << "hung up";
}

TEST_F(RasDialerTest, ADroppedLineReportsSeven)
{
    m_fake.AddEntry("office", {});
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    // The service finishes reporting the connect before the line is dropped, so the 7 belongs to
    // the drop alone.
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
    // Taken before Reset, which makes the dialer forget the connection; afterwards the handle is
    // needed to recognise it among the active ones.
    const HRASCONN kept = m_dialer.GetConnection();
    // The dial was made with FALSE, so Reset lets go of the connection without hanging up. The
    // service still lists it, while the dialer's entry name is empty.
    m_dialer.Reset();
    EXPECT_EQ(m_fake.HangUps(), 0);
    std::vector<RASCONNA> active;
    RasEnumConnectionsA(active, 256);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].connection, kept);
    EXPECT_EQ(m_dialer.GetEntry(), "");

    m_window.codes.clear();
    // The kept connection is still up, so this dial adds a second one. TRUE makes the next Reset
    // hang up, and only this second connection may go: two active become one.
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
    // Also clears the entry name, so the hang-up by name later on cannot mean branch.
    m_dialer.Reset(); // keeps it
    m_window.codes.clear();
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    // Without this the wait after the next dial would find the earlier 5 and return before that
    // dial had connected.
    m_window.codes.clear();
    m_dialer.Dial("office", "", "", FALSE);
    ASSERT_TRUE(m_window.WaitFor(5));
    m_fake.WaitForReports();
    // Takes no argument: the name is that of the last dial, office. It was dialled twice, both
    // times with FALSE, and no connection of it may remain, while branch stays.
    m_dialer.HangUpByEntryName();
    std::vector<RASCONNA> active;
    RasEnumConnectionsA(active, 256);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active[0].entryName, "branch");
}

// A dial-up service whose reports the test makes by hand, so that a report
// can arrive after the line was hung up, as one already under way on the
// service's thread does.
class CHandDialup final : public IDialupService {
public:
    // Only remembers the callback and hands out the handle; nothing is reported until the test
    // calls Report. Handles count up from 1, so the handle of an earlier dial no longer matches
    // m_line.
    DWORD Dial(const RASDIALPARAMSA&, RasDialFunc2 callback, ULONG_PTR callbackId, HRASCONN* connection) override
    {
        m_callback = callback;
        m_id = callbackId;
        m_up = true;
        // Every dial is a new connection, as with the real service.
        m_line = reinterpret_cast<HRASCONN>(reinterpret_cast<uintptr_t>(m_line) + 1);
        *connection = m_line;
        return 0;
    }
    DWORD HangUp(HRASCONN connection) override
    {
        // True only for the current line while it is up, so a second hang-up of the same line gets
        // ERROR_INVALID_HANDLE. m_line keeps its value, which lets Report still name the line
        // afterwards.
        const bool was = m_up && connection == m_line;
        m_up = false;
        return was ? 0 : ERROR_INVALID_HANDLE;
    }
    DWORD GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status) override
    {
        // A line that was hung up has no status, even though its last state is still stored.
        if (!m_up || connection != m_line)
            return ERROR_INVALID_HANDLE;
        status->state = m_state;
        return 0;
    }
    // Succeeds without filling anything in, so a dial with empty user and password goes ahead with
    // them empty.
    DWORD GetCredentials(const std::string&, RASCREDENTIALSA*) override { return 0; }
    DWORD EnumConnections(std::vector<RASCONNA>& out, size_t) override
    {
        out.clear();
        if (m_up)
            out.push_back(RASCONNA{m_line, "line"});
        return 0;
    }
    DWORD EnumEntries(std::vector<std::string>& out, size_t) override
    {
        out = {"line"};
        return 0;
    }
    // Reports a state of the line, whether or not it is still up.
    void Report(RASCONNSTATE state)
    {
        // Stored before the callback runs, so a callback that asks for the connection status gets
        // the state being reported.
        m_state = state;
        // Called directly on the test's thread, so the dialer has dealt with the report when
        // Report returns. There must have been a Dial before, since the callback is null until
        // then.
        m_callback(m_id, 0, m_line, 0, state, 0, 0);
    }

private:
    HRASCONN m_line = nullptr;
    RasDialFunc2 m_callback = nullptr;
    ULONG_PTR m_id = 0;
    bool m_up = false;
    RASCONNSTATE m_state = RASCS_OpenPort;
};

// The operator cancels a dial (the dialer is reset) while the service is
// still reporting: what the line reports afterwards, up or down, reaches
// nobody, so no server group is connected over a line that was given up.
TEST(RasDialerLateReports, ALineHungUpReportsNothingMore)
{
    CHandDialup service;
    CScopedDialupService scope(&service);
    CCodeWindow window;
    CRasDialer dialer;
    dialer.SetNotifyWindow(window.Hwnd(), kProgressMessage);
    // The same dialer goes through both late states, so the second round also shows that it can
    // dial again after a reset.
    for (const RASCONNSTATE late : {RASCS_Connected, RASCS_Disconnected}) {
        SCOPED_TRACE(CRasDialer::StateName(late));
        window.codes.clear();
        // TRUE makes the Reset below hang up the line, which turns the later report into one for a
        // dead connection.
        dialer.Dial("line", "", "", TRUE);
        service.Report(RASCS_OpenPort);
        dialer.Reset();
        service.Report(late);
        // Posted behind whatever the dialer posted.
        PostMessage(window.Hwnd(), kProgressMessage, 99, 0);
        // Code 99 is the test's own marker. Once it has arrived, anything the dialer posted for
        // the late report would stand before it, so the list {1, 2, 99} proves that nothing was
        // posted.
        ASSERT_TRUE(window.WaitFor(99));
        EXPECT_EQ(window.codes, (std::vector<int>{1, 2, 99}));
        EXPECT_EQ(dialer.GetConnection(), nullptr);
        // Reset emptied the log, and the late state must not be written into it either.
        EXPECT_EQ(dialer.GetLogText(), "");
    }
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
    // Starts filled to show that the list is replaced and not appended to. The names come back as
    // a, b although b was added first.
    std::vector<std::string> entries{"stale"};
    EnumRasPhonebookEntries(entries);
    EXPECT_EQ(entries, (std::vector<std::string>{"a", "b"}));
}

} // namespace
