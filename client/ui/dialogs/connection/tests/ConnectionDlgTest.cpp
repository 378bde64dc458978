// The connection dialog, the group login and the connection list on the
// client core's real models; end to end, a slot connected through the
// dialogs against the recording-server simulator over loopback.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/tests/SimServerRecord.h"
#include "platform/msg/tests/PumpUntil.h"
#include "client/ui/dialogs/connection/ConnectionDlg.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"
#include "framework/SystemUtil.h"
#include "framework/Uuid.h"
#include "tools/simulator/SimServer.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Tests the connection dialogs on their own and then as one path: a row button opens the
// connection dialog, the chosen address goes to a slot, the slot talks to a simulated server, and
// its state comes back as text in the row. The form tests check that what is typed leaves with the
// returned address and does not enter the book. Window answers are queued in a ModalScript before
// the click or DoModal that needs them. In the end-to-end tests results arrive through messages,
// so PumpUntil waits for them, and reconnect ticks are sent by hand to place a retry at a known
// moment.
CAddress1 Entry(const std::string& name, const std::string& login, const std::string& password,
                const std::string& host = "10.1.1.1", const std::string& port = "9000")
{
    CAddress1 r;
    UuidNew(&r.m_id);
    r.m_name = name;
    r.m_login = login;
    r.m_password = password;
    r.m_host = host;
    r.m_port = port;
    r.m_speed = 4;
    return r;
}

// Keeps a client core for one test; network is borrowed from the holder and ends with it. Tests
// add to the live book and groups before they build a dialog.
class ConnectionDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        holder = std::make_unique<CAppcHolder>(&environment);
        network = holder->GetAppc()->GetCore()->GetNetwork();
    }
    void TearDown() override
    {
        holder.reset();
        DialogTest::TearDown();
    }
    CAddressBook1& Book() { return *network->GetAddressBook(); }
    CAddressGroupList& Groups() { return *network->GetGroups(); }

    CAppEnvironment environment;
    std::unique_ptr<CAppcHolder> holder;
    CAppcCoreNetwork* network = nullptr;
};

// Builds the answer for a connection dialog. An empty argument leaves the field as the book entry
// filled it. The strings are captured by copy because the action runs later, when the dialog
// opens.
ModalScript::Action FillConnection(const std::string& port, const std::string& password)
{
    return [port, password](QWidget* w) {
        if (auto* dlg = dynamic_cast<CConnectionDlg*>(w)) {
            if (!port.empty())
                dlg->GetPortEdit()->setText(QString::fromStdString(port));
            if (!password.empty())
                dlg->GetPasswordEdit()->setText(QString::fromStdString(password));
            dlg->GetConnectButton()->click();
        }
    };
}

TEST_F(ConnectionDlgTest, EntryFillsTheFormAndEditsStayWithThisConnection)
{
    Book().Add(Entry("North", "anna", "pw1", "10.0.0.1", "9000"));
    Book().Add(Entry("South", "ben", "", "10.0.0.2", "9100"));
    // A full copy, kept so that the ids can be compared after the dialog has been used.
    const CAddressBook1 before = Book();

    CConnectionDlg dlg(network);
    EXPECT_EQ(dlg.GetTitle(), "Connection");
    ASSERT_EQ(dlg.GetEntryList()->count(), 2);
    EXPECT_EQ(dlg.GetEntryList()->itemText(1).toStdString(), "South");
    EXPECT_EQ(dlg.GetHostEdit()->text().toStdString(), "10.0.0.1") << "the first entry is loaded";
    EXPECT_EQ(dlg.GetPasswordEdit()->echoMode(), QLineEdit::Password);
    dlg.GetEntryList()->setCurrentIndex(1);
    EXPECT_EQ(dlg.GetLoginEdit()->text().toStdString(), "ben");
    EXPECT_EQ(dlg.GetPortEdit()->text().toStdString(), "9100");
    EXPECT_TRUE(dlg.GetPasswordEdit()->text().isEmpty());

    // Sent as keys so that they pass whatever filters typing in this field. After "9100", the x
    // and the dash are dropped and the 7 is kept, giving "91007".
    QTest::keyClicks(dlg.GetPortEdit(), QStringLiteral("x7-"));
    EXPECT_EQ(dlg.GetPortEdit()->text().toStdString(), "91007") << "digits only";

    dlg.show();
    {
        // Without a login the form cannot be confirmed yet.
        ModalScript script;
        script.Then(AcceptBox());
        dlg.GetLoginEdit()->clear();
        dlg.GetConnectButton()->click();
        EXPECT_EQ(script.seen, std::vector<std::string>{"box:Form is not filled"});
        EXPECT_TRUE(dlg.isVisible());
        // Restores the login, so that the last click on this dialog can succeed.
        dlg.GetLoginEdit()->setText("ben");
    }
    {
        // Without a password it can: whether the server takes an empty
        // password is the server's to say.
        CConnectionDlg empty(network);
        empty.GetEntryList()->setCurrentIndex(1);
        empty.show();
        empty.GetConnectButton()->click();
        EXPECT_EQ(empty.result(), IDOK);
        EXPECT_EQ(empty.GetAddress().m_password, "");
    }
    dlg.GetPortEdit()->setText("9200");
    dlg.GetPasswordEdit()->setText("typed");
    dlg.GetConnectButton()->click();
    EXPECT_EQ(dlg.result(), IDOK);
    const CAddress1 chosen = dlg.GetAddress();
    EXPECT_EQ(chosen.m_name, "South");
    // The id is that of the book entry, although port and password were changed for this
    // connection.
    EXPECT_TRUE(chosen.SameId(before.GetAt(1)));
    EXPECT_EQ(chosen.m_port, "9200");
    EXPECT_EQ(chosen.m_password, "typed");
    // The speed was not touched in the dialog; it comes over from the chosen entry with the rest
    // of the record.
    EXPECT_EQ(chosen.m_speed, 4u);
    EXPECT_EQ(Book().GetAt(1).m_port, "9100") << "the address book is not changed";
    EXPECT_EQ(Book().GetAt(1).m_password, "");
}

// Host, port and login; an empty password is the server's to refuse.
TEST_F(ConnectionDlgTest, FormNeedsHostPortAndLogin)
{
    struct Case {
        const char* what;
        const char* host;
        const char* port;
        const char* login;
        const char* password;
        bool ok;
    } cases[] = {
        {"all four", "h", "1", "u", "p", true},
        {"no host", "", "1", "u", "p", false},
        {"no port", "h", "", "u", "p", false},
        {"no login", "h", "1", "", "p", false},
        {"no password", "h", "1", "u", "", true},
    };
    for (const Case& c : cases) {
        // A new dialog for each case. The book is empty in this test, so the fields hold only what
        // the case puts in.
        CConnectionDlg dlg(network);
        dlg.show();
        dlg.GetHostEdit()->setText(c.host);
        dlg.GetPortEdit()->setText(c.port);
        dlg.GetLoginEdit()->setText(c.login);
        dlg.GetPasswordEdit()->setText(c.password);
        ModalScript script;
        // An answer is queued only where a box is expected, so the count of seen boxes below is 0
        // or 1.
        if (!c.ok)
            script.Then(AcceptBox());
        dlg.GetConnectButton()->click();
        EXPECT_EQ(dlg.isVisible(), !c.ok) << c.what;
        EXPECT_EQ(script.seen.size(), c.ok ? 0u : 1u) << c.what;
    }
}

// With an empty book the typed server gets a name, so the slot connects it
// instead of dropping a nameless record.
TEST_F(ConnectionDlgTest, ServerTypedIntoAnEmptyBookIsNamedAndConnects)
{
    CConnectionDlg dlg(network);
    EXPECT_EQ(dlg.GetEntryList()->count(), 0);
    EXPECT_TRUE(dlg.GetHostEdit()->text().isEmpty());
    EXPECT_TRUE(dlg.GetPortEdit()->text().isEmpty());
    dlg.show();
    dlg.GetHostEdit()->setText("192.0.2.5");
    dlg.GetPortEdit()->setText("9300");
    dlg.GetLoginEdit()->setText("op");
    dlg.GetPasswordEdit()->setText("pw");
    dlg.GetConnectButton()->click();
    ASSERT_EQ(dlg.result(), IDOK);
    // Without a book entry to take a name from, the name is made of host and port.
    EXPECT_EQ(dlg.GetAddress().m_name, "192.0.2.5:9300");
    // GUID{} is all zeros, so the comparison shows that an id was really assigned.
    EXPECT_NE(dlg.GetAddress().m_id, GUID{}) << "a fresh id";

    CAppcCoreConnection* slot = network->GetConnection(5);
    slot->ConnectTo(dlg.GetAddress());
    // An armed retry right after ConnectTo shows that the slot accepted the record. No server has
    // to answer for that.
    EXPECT_TRUE(slot->GetRetry().IsArmed());
    // Ends the attempt before the core is torn down.
    slot->Disconnect();
}

TEST_F(ConnectionDlgTest, GroupLoginFillsOnlyMissingCredentials)
{
    Book().Add(Entry("Full", "anna", "pw1"));
    Book().Add(Entry("NoLogin", "", "pw2"));
    Book().Add(Entry("NoPassword", "carl", ""));
    auto group = [](const std::string& name, std::vector<std::string> names) {
        CAddressGroup g;
        g.SetName(name);
        for (size_t i = 0; i < names.size(); ++i)
            g.SetItem(static_cast<int>(i), names[i]);
        return g;
    };
    // The second slot names a server that is not in the book. It must neither block the group nor
    // make the dialog ask for credentials.
    Groups().Add(group("stored", {"Full", "Missing server"}));
    Groups().Add(group("mixed", {"Full", "NoLogin", "NoPassword"}));
    // "Blank" enters the book only afterwards. That is enough, because a group holds names and the
    // dialog looks them up when it is built later.
    Groups().Add(group("empty host", {"Full", "Blank"}));
    CAddress1 blank = Entry("Blank", "u", "p", "");
    Book().Add(blank);
    const CAddressBook1 before = Book();

    CMultiConnection1Dlg dlg(network);
    ASSERT_EQ(dlg.GetGroupList()->count(), 3);
    EXPECT_TRUE(dlg.GetLoginEdit()->isHidden()) << "every server of the first group has its credentials";
    EXPECT_TRUE(dlg.GetPasswordEdit()->isHidden());
    dlg.show();
    dlg.GetConnectButton()->click();
    ASSERT_EQ(dlg.result(), IDOK) << "a slot naming no book entry is ignored";
    // The result has a record for each slot, so an index here is a slot number. A slot without a
    // matching entry keeps its place with an empty name.
    EXPECT_EQ(dlg.GetServers().size(), 64u);
    EXPECT_EQ(dlg.GetServers()[1].m_name, "");

    CMultiConnection1Dlg mixed(network);
    mixed.GetGroupList()->setCurrentIndex(1);
    // One server of this group lacks a login and another a password, so both fields are shown.
    EXPECT_FALSE(mixed.GetLoginEdit()->isHidden());
    EXPECT_FALSE(mixed.GetPasswordEdit()->isHidden());
    mixed.show();
    mixed.GetLoginEdit()->setText("typed-user");
    mixed.GetPasswordEdit()->setText("typed-pw");
    mixed.GetConnectButton()->click();
    ASSERT_EQ(mixed.result(), IDOK);
    const std::vector<CAddress1> servers = mixed.GetServers();
    EXPECT_EQ(mixed.GetGroup().GetName(), "mixed");
    // The typed values fill gaps only: "Full" keeps both of its own, "NoLogin" takes the typed
    // login and keeps "pw2", "NoPassword" stays "carl" and takes the typed password.
    struct Expect {
        const char* login;
        const char* password;
    } expect[] = {{"anna", "pw1"}, {"typed-user", "pw2"}, {"carl", "typed-pw"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(servers[i].m_login, expect[i].login) << i;
        EXPECT_EQ(servers[i].m_password, expect[i].password) << i;
    }
    EXPECT_EQ(Book().GetAt(1).m_login, "") << "the address book keeps what it had";
    EXPECT_EQ(Book().GetAt(2).m_password, "");

    // A server stored without a password, nothing typed: connected as it
    // is (the server answers whether it takes that).
    CMultiConnection1Dlg passwordless(network);
    passwordless.GetGroupList()->setCurrentIndex(1);
    passwordless.show();
    passwordless.GetLoginEdit()->setText("typed-user");
    passwordless.GetConnectButton()->click();
    ASSERT_EQ(passwordless.result(), IDOK);
    // Index 2 is "NoPassword". With nothing typed its password stays empty, and the form is
    // accepted all the same.
    EXPECT_EQ(passwordless.GetServers()[2].m_password, "");

    CMultiConnection1Dlg hostless(network);
    // Both servers of this group have credentials. The missing host of "Blank" alone keeps the
    // form from being confirmed.
    hostless.GetGroupList()->setCurrentIndex(2);
    hostless.show();
    ModalScript script;
    script.Then(AcceptBox());
    hostless.GetConnectButton()->click();
    EXPECT_EQ(script.seen, std::vector<std::string>{"box:Form is not filled"});
    EXPECT_TRUE(hostless.isVisible());
}

TEST_F(ConnectionDlgTest, WithoutGroupsTheConnectionListOpensAndTheAnswerIsCancel)
{
    {
        ModalScript script;
        script.Then([](QWidget* w) {
            if (auto* list = dynamic_cast<CMultiConnection2Dlg*>(w))
                list->GetCloseButton()->click();
        });
        CMultiConnection1Dlg dlg(network);
        EXPECT_FALSE(dlg.GetConnectButton()->isEnabled());
        // With no groups to choose from, DoModal shows the connection list. The script sees that
        // window and not the group login.
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(script.seen, std::vector<std::string>{"dlg:Connection list"});
        // Counts windows for which no answer was queued; zero means that nothing else opened.
        EXPECT_EQ(script.unexpected, 0);
    }

    // With groups, the list button opens the list and the dialog then ends
    // with IDCANCEL.
    Book().Add(Entry("North", "anna", "pw"));
    CAddressGroup g;
    g.SetName("site");
    g.SetItem(0, "North");
    Groups().Add(g);
    CMultiConnection1Dlg withGroups(network);
    EXPECT_TRUE(withGroups.GetConnectButton()->isEnabled());
    EXPECT_EQ(withGroups.GetListButton()->toolTip().toStdString(), "Go to connection list dialog");
    // The steps follow the order in which the windows open: the group login first, where the list
    // button is clicked, and then the list, which is closed.
    ModalScript again;
    again.Then([](QWidget* w) {
             if (auto* dlg = dynamic_cast<CMultiConnection1Dlg*>(w))
                 dlg->GetListButton()->click();
         })
        .Then([](QWidget* w) {
            if (auto* list = dynamic_cast<CMultiConnection2Dlg*>(w))
                list->GetCloseButton()->click();
        });
    EXPECT_EQ(withGroups.DoModal(), IDCANCEL);
    EXPECT_EQ(again.seen, (std::vector<std::string>{"dlg:Connection", "dlg:Connection list"}));
    EXPECT_EQ(again.unexpected, 0);
}

TEST_F(ConnectionDlgTest, ListShowsFourPagesOfSixteenSlots)
{
    CMultiConnection2Dlg list(network);
    EXPECT_EQ(list.GetStrip().GetPageCount(), 4);
    EXPECT_EQ(list.GetStrip().GetSelected(), 0);
    for (int p = 0; p < 4; ++p) {
        CMultiConnection2Panel1* panel = list.GetPanel(p);
        EXPECT_EQ(panel->GetPage(), p);
        // Row 15 is the last of a page; four pages of sixteen rows cover the 64 slots.
        EXPECT_EQ(panel->GetStateLabel(15)->text().toStdString(), "Disconnected");
        EXPECT_EQ(panel->GetRowButton(15)->GetCaption(), "Connect ...");
        EXPECT_TRUE(panel->GetServerLabel(0)->text().isEmpty());
    }
    // A state message for a row past the page is ignored.
    list.GetPanel(0)->RefreshRow(16, 3);
    list.GetPanel(0)->RefreshRow(-1, 3);
}

// End to end: a slot connected through the list's row button and the
// connection dialog, against a simulated server.
class ConnectionListEndToEnd : public ConnectionDlgTest {
protected:
    void SetUp() override
    {
        ConnectionDlgTest::SetUp();
        cfg.users[kSimOperator] = kSimPassword;
        server = std::make_unique<zem::sim::SimServer>(cfg);
        // The server is started before its record is added to the book, because the record is made
        // from the running server.
        ASSERT_TRUE(server->Start());
        Book().Add(SimServerRecord(*server, "sim"));
        slot = network->GetConnection(0);
        // Init comes before the timer is stopped, since the timer belongs to the slot's notify
        // window.
        slot->Init();
        // The test gives the ticks itself.
        KillTimer(slot->GetNotifyWindow(), CAppcCoreConnection::kReconnectTimer);
    }
    void TearDown() override
    {
        // The slot is disconnected and closed first, while the server and the core it uses still
        // exist.
        slot->Disconnect();
        slot->Uninit();
        server->Stop();
        ConnectionDlgTest::TearDown();
    }
    // SendMessage returns only after the window has handled the message, so whatever the tick
    // started can be checked on the next line.
    void Tick() { SendMessage(slot->GetNotifyWindow(), WM_TIMER, CAppcCoreConnection::kReconnectTimer, 0); }
    // The label changes while messages are handled, so the wait has to pump them; a plain sleep
    // would never see the new text.
    bool RowReads(CMultiConnection2Panel1* panel, const char* state)
    {
        return PumpUntil([&] { return panel->GetStateLabel(0)->text() == QLatin1String(state); });
    }
    void ConnectThroughTheRow(CMultiConnection2Panel1* panel)
    {
        ModalScript script;
        // Both arguments are empty, so the dialog connects with the port and password of the "sim"
        // entry. The click returns once the dialog has closed, and the connection itself goes on
        // after that.
        script.Then(FillConnection("", ""));
        panel->GetRowButton(0)->click();
    }

    zem::sim::ServerConfig cfg;
    std::unique_ptr<zem::sim::SimServer> server;
    CAppcCoreConnection* slot = nullptr;
};

TEST_F(ConnectionListEndToEnd, RefusedPasswordShowsTheErrorAndIsRetriedAtTheNextTick)
{
    server->SetRefusal(zem::sim::Target::All, 1);
    CMultiConnection2Dlg list(network);
    list.show();
    CMultiConnection2Panel1* panel = list.GetPanel(0);
    ConnectThroughTheRow(panel);
    ASSERT_TRUE(RowReads(panel, "Error")) << panel->GetStateLabel(0)->text().toStdString();
    // 5 is the Windows code for "access denied"; here it stands for the server's refusal 1.
    EXPECT_EQ(slot->GetStatus()->GetError(), 5);
    std::string denied;
    // The expected text is fetched the same way from the code, so the test does not depend on the
    // wording or the language of the system's message.
    FormatErrorText(denied, 5);
    EXPECT_EQ(panel->GetMessageLine()->text().toStdString(), " sim\r\n " + denied);
    // The slot has failed but is still in use, as it waits to try again. The button therefore
    // offers to end it and not to connect.
    EXPECT_EQ(panel->GetRowButton(0)->GetCaption(), "Disconnect");
    // Compared only up to the colon, because the port is the one the server was started on.
    EXPECT_NE(panel->GetServerLabel(0)->text().toStdString().find("operator@127.0.0.1:"), std::string::npos);

    // Lifts the refusal, so the next attempt can succeed. The tick that follows starts it.
    server->SetRefusal(zem::sim::Target::All, std::nullopt);
    Tick();
    ASSERT_TRUE(RowReads(panel, "Connected"));
    EXPECT_EQ(panel->GetRowButton(0)->GetCaption(), "Disconnect");

    // Paging through the tabs leaves the rows as their slots are.
    for (int page : {1, 0}) {
        list.GetStrip().SelectPage(page);
        PumpPending();
    }
    EXPECT_EQ(panel->GetStateLabel(0)->text().toStdString(), "Connected");
    EXPECT_TRUE(panel->isVisible());

    // A click on the message line clears it.
    QTest::mouseClick(panel->GetMessageLine(), Qt::LeftButton);
    EXPECT_TRUE(panel->GetMessageLine()->text().isEmpty());

    // "Disconnect", answered No, leaves the slot; Yes breaks it.
    {
        ModalScript script;
        script.Then(AnswerNo());
        panel->GetRowButton(0)->click();
        EXPECT_EQ(script.seen, std::vector<std::string>{"box:'sim'\r\nBreak the current connection?"});
        // Read directly from the slot, since the row would look the same if only its label had
        // stayed behind.
        EXPECT_EQ(slot->GetStatus()->GetState(), CConnectionStatus::kStateConnected);
    }
    {
        ModalScript script;
        script.Then(AcceptBox());
        panel->GetRowButton(0)->click();
    }
    ASSERT_TRUE(RowReads(panel, "Disconnected"));
    EXPECT_TRUE(panel->GetServerLabel(0)->text().isEmpty());
    // Disconnecting by hand also ends the retrying, so a later tick has nothing to start.
    EXPECT_FALSE(slot->GetRetry().IsArmed());
}

TEST_F(ConnectionListEndToEnd, RefusalsThatRetryingCannotCureAreNotRetried)
{
    CMultiConnection2Dlg list(network);
    list.show();
    CMultiConnection2Panel1* panel = list.GetPanel(0);
    for (const std::uint32_t status : {4u, 3u}) {
        // The second round finds the slot still failed from the first, and its button would ask to
        // disconnect. The slot has to be idle before the same button opens the connection dialog
        // again.
        if (slot->GetStatus()->GetState() != CConnectionStatus::kStateIdle) {
            ModalScript script;
            script.Then(AcceptBox());
            panel->GetRowButton(0)->click();
            ASSERT_TRUE(RowReads(panel, "Disconnected"));
        }
        server->SetRefusal(zem::sim::Target::All, status);
        ConnectThroughTheRow(panel);
        ASSERT_TRUE(RowReads(panel, "Error")) << status;
        // Status 4 becomes error 1239 and status 3 becomes 1931. Both codes differ from the 5 of
        // the refusal that is retried.
        EXPECT_EQ(slot->GetStatus()->GetError(), status == 4 ? 1239 : 1931);
        // The failed slot stops both channels. A retry is an attempt the
        // tick starts itself: its link threads would be running when the
        // tick returns, before any byte reaches the server. (The server's
        // log cannot tell: a login the stopped channel sent just before may
        // still be read after the ticks.)
        ASSERT_TRUE(PumpUntil([&] { return !slot->HasLinkThreads(); }));
        for (int tick = 0; tick < 3; ++tick) {
            Tick();
            // Checked before any messages are pumped, so a retry started by the tick could not
            // have ended unnoticed.
            EXPECT_FALSE(slot->HasLinkThreads()) << status << " tick " << tick;
            PumpPending();
        }
        EXPECT_FALSE(slot->GetRetry().IsArmed()) << status;
        // This wait is meant to run out: for its full 500 milliseconds the slot must not leave the
        // failed state.
        EXPECT_FALSE(PumpUntil([&] { return slot->GetStatus()->GetState() != CConnectionStatus::kStateFailed; }, 500));
        EXPECT_EQ(panel->GetStateLabel(0)->text().toStdString(), "Error");
        // The first error is still the one reported after three ticks, so nothing has replaced the
        // reason for the refusal.
        EXPECT_EQ(slot->GetStatus()->GetError(), status == 4 ? 1239 : 1931);
    }
}

} // namespace
