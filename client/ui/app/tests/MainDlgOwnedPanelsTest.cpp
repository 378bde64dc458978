// The main dialog's own floating windows (photos, events, dome panel, alarm
// list) behind their commands, and the connect dialog the program plugs in,
// against a simulated recording server over loopback.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainDlgOwnedPanels.h"
#include "client/ui/app/tests/MainDlgTestTree.h"
#include "client/ui/app/ProgramWindows.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"
#include "client/core/SystemSettings.h"
#include "client/core/tests/SimServerRecord.h"
#include "client/dome/ui/DomeControlPanel.h"
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/QtMenu.h"
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"
#include "client/ui/main/PanelAEvents.h"
#include "client/ui/dialogs/photos/PanelPhotos.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "framework/ModuleManager.h"
#include "platform/base/Guid.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "tools/simulator/SimServer.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainDlgOwnedPanelsTest : public MainDlgTreeTest {
protected:
    void SetUp() override
    {
        MainDlgTreeTest::SetUp();
        m_holder->Init();
    }
    void SetUpTheme() override { SetThemeColorTable(kProgramTheme); }
    void TearDown() override
    {
        TearDownTree();
        SetProgramResources(nullptr);
        SetThemeColorTable(ThemeColorTable{});
        SettingsTest::TearDown();
    }
    CZemora_CDlg& Dialog()
    {
        if (!m_dialog)
            m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
        return *m_dialog;
    }
    CAppcCoreNetwork* Network() { return m_holder->GetAppc()->GetCore()->GetNetwork(); }
};

} // namespace

// Each window is made by the initialisation, hidden, and its menu command
// and tool button show and hide it (the alarm list only comes to the top).
TEST_F(MainDlgOwnedPanelsTest, EachPanelFollowsItsMenuCommandAndToolButton)
{
    CZemora_CDlg& dlg = Dialog();
    EXPECT_EQ(dlg.GetPanels(), nullptr);
    dlg.OnInitDialog();
    CMainDlgPanels* panels = dlg.GetPanels();
    ASSERT_NE(panels, nullptr);
    struct Case {
        UINT menuId;
        UINT buttonId;
        QWidget* window;
        bool toggles;
    };
    const Case cases[] = {
        {33098, 11002, panels->GetPhotosPanel(), true},
        {32845, 11004, panels->GetEventsPanel(), true},
        {32808, 11000, panels->GetDomePanel(), true},
        {33007, 11003, panels->GetAlarmList(), false},
    };
    const std::vector<CMenuItem> bar = dlg.GetMainMenu()->MakeMenu();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menuId);
        ASSERT_NE(c.window, nullptr);
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_EQ(c.window->parentWidget(), &dlg) << "owned by the main window";
        if (const CMenuItem* item = FindMenuItem(bar, c.menuId))
            EXPECT_TRUE(item->enabled);
        EXPECT_TRUE(dlg.GetCommands().IsEnabled(c.menuId));
        EXPECT_TRUE(dlg.GetCommands().IsEnabled(c.buttonId));

        EXPECT_TRUE(dlg.OnCommand(c.menuId));
        EXPECT_TRUE(c.window->isVisible());
        EXPECT_TRUE(dlg.OnCommand(c.buttonId));
        EXPECT_EQ(c.window->isVisible(), !c.toggles);
        c.window->hide();
    }
}

// Keys pressed on the dome panel, on itself or on one of its buttons, reach
// the main window's accelerators: Ctrl+D hides the panel, Ctrl+U switches
// the menu of the current mode; other keys leave both alone.
TEST_F(MainDlgOwnedPanelsTest, KeysOnTheDomePanelReachTheMainWindowsAccelerators)
{
    CZemora_CDlg& dlg = Dialog();
    dlg.OnInitDialog();
    CDomeControlPanel* dome = dlg.GetPanels()->GetDomePanel();
    ASSERT_NE(dome, nullptr);
    struct Case {
        const char* name;
        QWidget* receiver;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool panelShown;
        bool menuSwitched;
    };
    const Case cases[] = {
        {"Ctrl+D on the panel", dome, Qt::Key_D, Qt::ControlModifier, false, false},
        {"Ctrl+D on a button", dome->StepButton(), Qt::Key_D, Qt::ControlModifier, false, false},
        {"Ctrl+U", dome, Qt::Key_U, Qt::ControlModifier, true, true},
        {"Ctrl+Shift+D", dome, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier, true, false},
        {"D alone", dome, Qt::Key_D, Qt::NoModifier, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dlg.OnCommand(32808));
        ASSERT_TRUE(dome->isVisible());
        const int mode = dlg.GetLayout().GetMode();
        const BOOL menu = dlg.GetLayout().IsMenuShown(mode);
        QTest::keyClick(c.receiver, c.key, c.modifiers);
        EXPECT_EQ(dome->isVisible(), c.panelShown);
        EXPECT_EQ(dlg.GetLayout().IsMenuShown(mode) != menu, c.menuSwitched);
        dome->hide();
    }
    dlg.OnDestroy();
}

// Without the tree there is nothing to show: no window is made and the
// commands stay grayed and do nothing.
TEST_F(MainDlgOwnedPanelsTest, WithoutTheTreeThePanelCommandsStayGrayed)
{
    CZemora_CDlg dlg(nullptr);
    dlg.OnInitDialog();
    ASSERT_NE(dlg.GetPanels(), nullptr);
    EXPECT_EQ(dlg.GetPanels()->GetPhotosPanel(), nullptr);
    EXPECT_EQ(dlg.GetPanels()->GetEventsPanel(), nullptr);
    EXPECT_EQ(dlg.GetPanels()->GetDomePanel(), nullptr);
    for (UINT id : {33098u, 11002u, 32845u, 11004u, 32808u, 11000u}) {
        EXPECT_FALSE(dlg.GetCommands().IsEnabled(id)) << id;
        EXPECT_FALSE(dlg.OnCommand(id)) << id;
    }
    dlg.OnDestroy();
}

// The program's connect dialog: at start (no automatic connection) it is
// offered and cancelling it connects nothing; from the tool button the
// operator picks the group, types the password the book lacks, and the
// group's server is connected with it.
TEST_F(MainDlgOwnedPanelsTest, TheConnectDialogConnectsTheChosenGroupWithTheTypedPassword)
{
    zem::sim::ServerConfig cfg;
    cfg.users[kSimOperator] = kSimPassword;
    zem::sim::SimServer server(cfg);
    ASSERT_TRUE(server.Start());
    CAddress1 record = SimServerRecord(server, "North");
    record.m_password.clear(); // the book keeps no password for it
    UuidCreate(&record.m_id);
    Network()->GetAddressBook()->RemoveAll();
    Network()->GetAddressBook()->Add(record);
    Network()->GetGroups()->RemoveAll();
    for (const char* name : {"Empty", "Site"}) {
        CAddressGroup group;
        group.SetName(name);
        if (std::string(name) == "Site")
            group.SetItem(0, "North");
        Network()->GetGroups()->Add(group);
    }
    m_holder->SaveDefaultSettings();

    CZemora_CDlg& dlg = Dialog();
    PlugProgramWindows(dlg, m_holder->GetAppc());
    EXPECT_TRUE(dlg.GetCommands().IsEnabled(1057));
    {
        ModalScript script;
        script.Then(Reject());
        dlg.OnInitDialog();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.seen.size(), 1u);
    }
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);

    ModalScript script;
    script.Then([](QWidget* w) {
        auto* connect = dynamic_cast<CMultiConnection1Dlg*>(w);
        ASSERT_NE(connect, nullptr);
        connect->GetGroupList()->setCurrentIndex(1);
        ASSERT_TRUE(connect->GetPasswordEdit()->isVisibleTo(connect));
        connect->GetPasswordEdit()->setText(QString::fromLatin1(kSimPassword));
        connect->accept();
    });
    EXPECT_TRUE(dlg.OnCommand(1057));
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Network()->GetModel()->GetGroup().GetName(), "Site");
    CAppcCoreConnection* slot = Network()->GetConnection(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return slot->GetStatus()->IsConnected(); }, 60000));
    EXPECT_EQ(slot->GetStatus()->GetAddress().m_name, "North");
    dlg.OnDestroy();
    server.Stop();
}

// "auto_connect" on with no group defined: the start offers the connect
// dialog, which without groups is the connection list; nothing connects.
TEST_F(MainDlgOwnedPanelsTest, AutoConnectWithoutAGroupOffersTheConnectionList)
{
    Network()->GetGroups()->RemoveAll();
    m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().SetAutoConnect(TRUE);
    m_holder->SaveDefaultSettings();
    CZemora_CDlg& dlg = Dialog();
    PlugProgramWindows(dlg, m_holder->GetAppc());
    ModalScript script;
    std::vector<std::string> kinds;
    script.Then([&](QWidget* w) {
        kinds.push_back(dynamic_cast<CMultiConnection2Dlg*>(w) ? "list" : "other");
        static_cast<QDialog*>(w)->reject();
    });
    dlg.OnInitDialog();
    ASSERT_TRUE(m_holder->GetAppc()->GetCore()->GetSystem()->GetSettings().GetAutoConnect())
        << "the loaded settings ask for the automatic connection";
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(kinds, std::vector<std::string>{"list"});
    EXPECT_EQ(script.unexpected, 0);
    EXPECT_EQ(Network()->GetModel()->GetState(), CNetworkModel::kStateNoGroup);
    dlg.OnDestroy();
}

// The alarm list and the dome panel open over the main window's video area
// the first time (never over its menu bar, nor at the screen's corner), and
// then where the operator left them, also in the next session.
TEST_F(MainDlgOwnedPanelsTest, FloatingWindowsOpenOverTheMainWindowThenWhereTheyWereLeft)
{
    const QPoint left[2] = {QPoint(90, 610), QPoint(830, 70)};
    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE(session);
        CZemora_CDlg& dlg = Dialog();
        dlg.OnInitDialog();
        dlg.GetLayout().SetMode(CMainWindowLayout::kNormal);
        dlg.GetLayout().SetMenuShown(TRUE);
        dlg.setGeometry(200, 150, 1024, 768);
        dlg.show();
        dlg.GetLayout().UpdateNow();
        const RECT video = dlg.GetAttachedRect();
        const QRect videoArea(dlg.mapToGlobal(QPoint(video.left, video.top)),
                              QSize(video.right - video.left, video.bottom - video.top));
        ASSERT_FALSE(videoArea.isEmpty());
        const int menuBottom = dlg.mapToGlobal(QPoint(0, dlg.GetMenuView()->GetHeight())).y();
        QWidget* windows[2] = {dlg.GetPanels()->GetAlarmList(), dlg.GetPanels()->GetDomePanel()};
        const UINT commands[2] = {33007, 32808};
        for (int w = 0; w < 2; ++w) {
            SCOPED_TRACE(commands[w]);
            ASSERT_NE(windows[w], nullptr);
            windows[w]->hide();
            ASSERT_TRUE(dlg.OnCommand(commands[w]));
            ASSERT_TRUE(windows[w]->isVisible());
            const QRect at = windows[w]->frameGeometry();
            if (session == 0) {
                EXPECT_TRUE(videoArea.contains(at.topLeft())) << at.x() << "," << at.y();
                EXPECT_GT(at.top(), menuBottom);
                // The operator moves it away.
                windows[w]->move(left[w]);
            } else {
                EXPECT_EQ(at.topLeft(), left[w]) << "where it was left";
            }
        }
        dlg.OnDestroy();
        m_dialog.reset();
    }
}
