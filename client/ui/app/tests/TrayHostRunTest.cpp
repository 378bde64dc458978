// The main window with a real notification area: on a virtual X display
// with a tray host (trayer), the program's icon is added, its menu opens and
// its commands reach the window, a balloon shows, and the panel strip shows
// its status line and a pop-up message. With ZEM_SCREENSHOT_DIR set, the
// screen is saved there (zemc-tray-popup.png, zemc-tray-menu.png).
//
// The outer test starts this program again under xvfb-run with trayer
// beside it; it skips where either is not installed.

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/NetworkModel.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/main/PanelManager1.h"
#include "client/ui/app/MainDlg.h"
#include "controls/Theme.h"
#include "controls/TrayIcon.h"
#include "framework/ModuleManager.h"
#include "framework/ThemeColors.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

constexpr const char* kUnderXvfb = "ZEM_TRAY_UNDER_XVFB";

void SaveScreen(const char* name)
{
    const char* dir = std::getenv("ZEM_SCREENSHOT_DIR");
    if (!dir)
        return;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
    EXPECT_TRUE(shot.save(QString::fromLocal8Bit(dir) + "/" + name)) << name;
}

class TrayHostRunTest : public SettingsTest {
protected:
    void SetUp() override
    {
        if (!std::getenv(kUnderXvfb))
            GTEST_SKIP() << "runs on the virtual display that OnAVirtualXDisplayWithATrayHost starts";
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        InitThemeColors();
        ThemeColorTable table{};
        std::copy(GetThemeColors().begin(), GetThemeColors().end(), table.begin());
        SetThemeColorTable(table);
        RegisterClientResources();
        m_environment.pModuleManager = &m_modules;
        m_holder = std::make_unique<CAppcHolder>(&m_environment);
    }
    void TearDown() override
    {
        m_dialog.reset();
        m_holder.reset();
        if (std::getenv(kUnderXvfb))
            SettingsTest::TearDown();
    }

    CQtMessagePump m_pump;
    CModuleManager m_modules;
    CAppEnvironment m_environment;
    std::unique_ptr<CAppcHolder> m_holder;
    std::unique_ptr<CZemora_CDlg> m_dialog;
};

TEST_F(TrayHostRunTest, TheIconItsMenuABalloonAndTheStripsPopup)
{
    // trayer takes the notification area's selection a moment after it starts.
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 20000))
        << "no tray host on the display";
    m_dialog = std::make_unique<CZemora_CDlg>(m_holder->GetAppc());
    m_dialog->SetAskFunction([](UINT, UINT) { return IDNO; });
    CZemora_CDlg& dlg = *m_dialog;
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.GetTrayIcon()->GetIconId(), CZemora_CDlg::kTrayIconId) << "the icon is in the tray";

    // Without a window manager the window is placed as told: it leaves the
    // bottom row to the tray host, and the balloon its strip's caption.
    dlg.show();
    dlg.setWindowState(Qt::WindowNoState);
    dlg.setGeometry(0, 0, 1300, 960);
    dlg.GetLayout().UpdateNow();
    CPanelManager1* strip = dlg.GetPanelManager();
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->isVisible() && strip->height() > 0; }, 10000));

    CAddressGroup group;
    group.SetName("Depot north");
    m_holder->GetAppc()->GetCore()->GetNetwork()->GetModel()->SetGroup(group, {});
    dlg.UpdateGroupCaption();
    strip->SetStatus("Connection to 10.0.0.7:9000 failed (10061)");
    dlg.ShowPopup("12:00:05 17.12.2026 : Motion detected on camera C03 'Gate' Depot north");
    dlg.ShowPopup("12:00:09 17.12.2026 : Video signal lost C05 'Yard' Depot north");
    ASSERT_TRUE(QTest::qWaitFor([&] { return strip->GetPopup().IsPopupShown(); }, 10000));
    EXPECT_EQ(strip->GetModel().GetCount(), 2);
    ASSERT_TRUE(dlg.GetTrayIcon()->ShowBalloon(kPopupTitle, "12:00:12 17.12.2026 : Input 2 activated 'Door'"));
    QTest::qWait(600);  // the pop-up's and the balloon's fade-in
    SaveScreen("zemc-tray-popup.png");

    // The context click opens the menu at the cursor, by the icon.
    QCursor::setPos(1560, 985);
    dlg.GetTrayIcon()->OnNotifyEvent(CZemora_CDlg::kTrayIconId, WM_RBUTTONDOWN);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (menu = dlg.GetTrayIcon()->GetOpenMenu()) != nullptr; }, 10000));
    QTest::qWait(200);
    SaveScreen("zemc-tray-menu.png");

    // "Show/Hide" hides the window; a click on the icon brings it back.
    menu->actions()[0]->trigger();
    menu->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }, 10000));
    dlg.GetTrayIcon()->OnNotifyEvent(CZemora_CDlg::kTrayIconId, WM_LBUTTONDOWN);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.isVisible(); }, 10000));
    dlg.OnDestroy();
}

TEST(TrayHostRun, OnAVirtualXDisplayWithATrayHost)
{
    if (std::getenv(kUnderXvfb))
        GTEST_SKIP() << "already on the virtual display";
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    const QString trayer = QStandardPaths::findExecutable("trayer");
    if (xvfb.isEmpty() || trayer.isEmpty())
        GTEST_SKIP() << "needs xvfb-run and trayer";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert(kUnderXvfb, "1");
    p.setProcessEnvironment(env);
    // trayer docks along the bottom edge at the right; the X server and
    // trayer with it end when the test program has ended.
    const QString script = QStringLiteral(
        "\"$1\" --edge bottom --align right --widthtype request --height 32 --transparent false "
        "--tint 0x3a3e44 --SetDockType false --SetPartialStrut false & "
        "exec \"$0\" --gtest_filter=TrayHostRunTest.*");
    p.start(xvfb, {"-a", "-s", "-screen 0 1600x1000x24", "sh", "-c", script,
                   QCoreApplication::applicationFilePath(), trayer});
    ASSERT_TRUE(p.waitForStarted(30000));
    ASSERT_TRUE(p.waitForFinished(240000)) << "did not finish";
    const std::string out = p.readAllStandardOutput().toStdString();
    EXPECT_EQ(p.exitCode(), 0) << out << p.readAllStandardError().toStdString();
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

}  // namespace
