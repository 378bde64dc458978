// The main dialog connecting a server group that names a dial-up entry: the
// line is dialled first (through the scripted dial-up service) and the
// group's server, a simulated recording server over loopback, is connected
// only when the line reports that it is up. A refused line connects nothing,
// tells the operator why on the wait dialog and leaves no line up; the wait
// dialog's cancel hangs a dial in progress up.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/tests/MainDlgTestTree.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"
#include "client/core/tests/SimServerRecord.h"
#include "controls/PanelManagerModel.h"
#include "framework/RasDialer.h"
#include "platform/base/Guid.h"
#include "platform/dialup/FakeDialup.h"
#include "platform/msg/MessageQueue.h"
#include "tools/simulator/SimServer.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr const char* kLine = "Branch line";

class MainDlgDialupTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        MainDlgTreeTest::SetUp();
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(m_holder->Init());
        CAddress1 record = SimServerRecord(m_server, "North");
        UuidCreate(&record.m_id);
        Network()->GetAddressBook()->RemoveAll();
        Network()->GetAddressBook()->Add(record);
        m_holder->SaveDefaultSettings();
        m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        m_dialog->SetAskFunction([](UINT, UINT) { return IDYES; });
        m_dialog->OnInitDialog();
        // The wait dialog is a child of the main window: seen only with it.
        m_dialog->show();
    }
    void TearDown() override
    {
        // The service's reports reach the dialer of the tree: all made first.
        m_fake.WaitForReports();
        if (m_dialog)
            m_dialog->OnDestroy();
        TearDownTree();
        m_server.Stop();
        SettingsTest::TearDown();
    }

    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
    CConnectionStatus* Slot0() { return Network()->GetConnection(0)->GetStatus(); }
    CWaitDlg& Wait() { return m_dialog->GetWaitDlg(); }

    static CAddressGroup Group(const std::string& name, const std::string& line)
    {
        CAddressGroup group;
        group.SetName(name);
        group.SetNumber(4);
        group.SetDialupEntry(line);
        group.SetItem(0, "North");
        return group;
    }
    // Connects the group as the connect dialog hands it over: with its
    // servers resolved against the address book.
    void Connect(const CAddressGroup& group)
    {
        std::vector<CAddress1> servers;
        group.ResolveServers(*Network()->GetAddressBook(), servers);
        m_dialog->ConnectGroup(group, servers);
    }
    // Waits until the window has handled everything posted to it so far:
    // the status notice of an idle slot, posted behind the rest, comes
    // through last.
    void Drain()
    {
        CPanelManagerModel& popups = m_dialog->GetPanelManagerModel();
        const std::string kept = popups.GetStatus();
        popups.SetStatus("");
        ASSERT_TRUE(PostMessage(m_dialog->GetSafeHwnd(), CZemora_CDlg::kMsgConnectionState, 2, 63));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !popups.GetStatus().empty(); }, 10000));
        popups.SetStatus(kept.c_str());
    }
    // Every report of the line made and handled by the window.
    void SettleLine()
    {
        m_fake.WaitForReports();
        Drain();
    }
    std::vector<std::string> LinesUp()
    {
        std::vector<RASCONNA> connections;
        m_fake.EnumConnections(connections, 256);
        std::vector<std::string> names;
        for (const RASCONNA& c : connections)
            names.push_back(c.entryName);
        return names;
    }
    // Nothing of the group is connected or connecting, and the server saw no
    // client at all.
    void ExpectNothingConnected()
    {
        EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
        EXPECT_EQ(Slot0()->GetState(), CConnectionStatus::kStateIdle);
        EXPECT_TRUE(m_server.Connections().empty());
    }
    static CFakeDialup::Entry Line(std::vector<RASCONNSTATE> states, DWORD failWith = 0)
    {
        CFakeDialup::Entry entry;
        entry.saved = RASCREDENTIALSA{"branch-user", "line-secret", ""};
        entry.states = std::move(states);
        entry.failWith = failWith;
        return entry;
    }

    CFakeDialup m_fake;
    CScopedDialupService m_scope{&m_fake};
    zem::sim::SimServer m_server{[] {
        zem::sim::ServerConfig cfg;
        cfg.users[kSimOperator] = kSimPassword;
        // The book is saved and read back, so the client has the password's
        // digest only: the server asks for the challenge login.
        cfg.login = zem::sim::LoginMode::Challenge;
        return cfg;
    }()};
};

} // namespace

// The line is dialled with the credentials saved with its entry, the servers
// wait for it, and when it is up the group's server connects and the wait
// dialog goes; the line stays up with the group, and Disconnect hangs it up.
TEST_F(MainDlgDialupTest, TheServersConnectWhenTheLineIsUpAndDisconnectHangsItUp)
{
    m_fake.AddEntry(kLine, Line({RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice, RASCS_Authenticate,
                                 RASCS_Connected}));
    Connect(Group("Branch", kLine));
    const std::vector<RASDIALPARAMSA> dialled = m_fake.Dialled();
    ASSERT_EQ(dialled.size(), 1u);
    EXPECT_EQ(dialled[0].entryName, kLine);
    EXPECT_EQ(dialled[0].userName, "branch-user");
    EXPECT_EQ(dialled[0].password, "line-secret");
    // The window has not yet heard from the line: nothing may connect yet.
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
    EXPECT_EQ(Slot0()->GetState(), CConnectionStatus::kStateIdle);

    ASSERT_TRUE(QTest::qWaitFor([&] { return Slot0()->IsConnected() != FALSE; }, 60000));
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateGroupConnected);
    EXPECT_EQ(Network()->GetModel()->GetGroupName(), "Branch");
    EXPECT_EQ(Slot0()->GetAddress().m_name, "North");
    EXPECT_FALSE(Wait().isVisible());
    EXPECT_EQ(LinesUp(), std::vector<std::string>{kLine});
    EXPECT_EQ(m_fake.Dialled().size(), 1u);

    m_dialog->Disconnect();
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
    EXPECT_EQ(Slot0()->GetState(), CConnectionStatus::kStateIdle);
    EXPECT_TRUE(LinesUp().empty());
}

// A line that is refused, cannot be dialled or whose entry is missing: the
// wait dialog shows the reason with its cancel, nothing of the group is
// connected, no line is left up; the cancel takes the reason away and still
// connects nothing.
TEST_F(MainDlgDialupTest, ARefusedLineConnectsNothingTellsWhyAndLeavesNoLineUp)
{
    struct Case {
        const char* name;
        bool inPhoneBook;
        std::vector<RASCONNSTATE> states;
        DWORD error;
    };
    const Case cases[] = {
        {"Refusing line", true, {RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice, RASCS_Authenticate},
         ERROR_AUTHENTICATION_FAILURE},
        {"Silent line", true, {RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice}, ERROR_NO_CARRIER},
        {"Busy line", true, {}, ERROR_PORT_NOT_AVAILABLE},
        {"Gone line", false, {}, ERROR_CANNOT_FIND_PHONEBOOK_ENTRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.inPhoneBook)
            m_fake.AddEntry(c.name, Line(c.states, c.error));
        Connect(Group("Branch", c.name));
        SettleLine();

        std::string reason;
        ASSERT_EQ(RasGetErrorStringA(c.error, reason), 0u);
        EXPECT_TRUE(Wait().isVisible());
        EXPECT_EQ(Wait().TextLabel()->text().toStdString(), reason);
        EXPECT_EQ(Wait().GetTarget(), m_dialog->GetSafeHwnd());
        EXPECT_EQ(Wait().GetMessage(), CZemora_CDlg::kMsgDialupAnswer);
        ExpectNothingConnected();
        EXPECT_TRUE(LinesUp().empty());

        Wait().OnNo();
        Drain();
        EXPECT_FALSE(Wait().isVisible());
        EXPECT_TRUE(Network()->GetDialer()->GetEntry().empty());
        ExpectNothingConnected();
        EXPECT_TRUE(LinesUp().empty());
    }
}

// The operator cancels while the line is still authenticating: the wait
// dialog showed that step, the cancel hangs the line up, and nothing of the
// group connects.
TEST_F(MainDlgDialupTest, TheCancelOfADialInProgressHangsTheLineUp)
{
    m_fake.AddEntry(kLine, Line({RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice, RASCS_Authenticate}));
    Connect(Group("Branch", kLine));
    SettleLine();
    EXPECT_TRUE(Wait().isVisible());
    EXPECT_EQ(Wait().TextLabel()->text().toStdString(), "Dial-up authenticating...");
    EXPECT_EQ(LinesUp(), std::vector<std::string>{kLine});
    ExpectNothingConnected();

    Wait().OnNo();
    Drain();
    EXPECT_FALSE(Wait().isVisible());
    EXPECT_TRUE(LinesUp().empty());
    ExpectNothingConnected();
}

// A line report that comes after the operator has chosen a group without a
// dial-up entry (its dial was still under way) belongs to no group that
// waits: the connected group keeps its connections.
TEST_F(MainDlgDialupTest, ALateLineReportLeavesAGroupWithoutDialupAlone)
{
    Connect(Group("Office", ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Slot0()->IsConnected() != FALSE; }, 60000));
    const size_t before = m_server.Connections().size();
    const std::vector<zem::sim::ConnectionInfo> connections = m_server.Connections();

    ASSERT_TRUE(PostMessage(m_dialog->GetSafeHwnd(), CZemora_CDlg::kMsgDialup, 5, 0));
    Drain();
    EXPECT_TRUE(Slot0()->IsConnected());
    EXPECT_EQ(Network()->GetModel()->GetGroupName(), "Office");
    std::vector<std::uint64_t> ids, idsAfter;
    for (const auto& c : connections)
        ids.push_back(c.id);
    for (const auto& c : m_server.Connections())
        idsAfter.push_back(c.id);
    EXPECT_EQ(idsAfter.size(), before);
    EXPECT_EQ(idsAfter, ids) << "the group's server was connected again";
}
