// The menus of ZEM-C against two simulated servers: the menu bar's "Layout"
// pop-up lists both connected servers, the cell menu's "Set camera" lists
// each server's cameras, and a chosen camera lands in the selected cell.
// With ZEM_MENU_SCREENSHOT_DIR set, the window with the open "Layout" menu
// and with the open cell menu is saved there (layout-menu.png,
// cell-menu.png).

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/QtMenu.h"
#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "framework/SettingsRoot.h"
#include "framework/ZureIni.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/base/Guid.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "platform/ui/UiServices.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimServer.h"
#include "BuildPaths.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Runs the whole application against two local simulated servers and checks the menus it builds,
// the command ids behind them and the effect of choosing one camera. SetUp starts the servers and
// writes settings that name both, so it must finish before the test makes its application object.
// Inside the event loop the work is driven by timers: one polls until both servers and their
// cameras are listed, then a chain of single shots opens menus, takes pictures and triggers a
// camera. The results go into locals of the test body and are compared after Run returns.
class MainMenuLiveTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetProgramFolderOverride(kBinFolder);
        for (int i = 0; i < 2; ++i) {
            zem::sim::ServerConfig cfg;
            // Different counts keep the two servers' camera lists from being mistaken for each
            // other in the checks: four ids are expected for the first and three for the second.
            cfg.SetCameraCount(i == 0 ? 4 : 3);
            servers[i] = std::make_unique<zem::sim::SimServer>(cfg);
            ASSERT_TRUE(servers[i]->Start());
        }
        SeedDemoSettings("127.0.0.1", std::to_string(servers[0]->VideoPort()));
        // The demo group with a second server.
        SelectSettingsRoot(1);
        // Declared before the holder, which keeps its address, so that it is destroyed after it.
        CAppEnvironment environment;
        CAppcHolder holder(&environment);
        // Loads what was just seeded, so that the second server is added to the demo settings
        // instead of replacing them.
        holder.LoadDefaultSettings();
        CAppcCoreNetwork* network = holder.GetAppc()->GetCore()->GetNetwork();
        CAddress1 second;
        UuidCreate(&second.m_id);
        second.m_name = "Yard";
        second.m_host = "127.0.0.1";
        second.m_port = std::to_string(servers[1]->VideoPort());
        second.m_login = "operator";
        network->GetAddressBook()->Add(second);
        // This is a copy: changing it does not touch the stored group, which is why the list is
        // emptied and the copy added again. Item 1 puts the second server in slot 1, the slot its
        // menu ids 51001 and 58032 onwards are built from.
        CAddressGroup group = network->GetGroups()->GetAt(0);
        group.SetItem(1, second.m_name);
        network->GetGroups()->RemoveAll();
        network->GetGroups()->Add(group);
        holder.SaveDefaultSettings();
        holder.SaveSettingsSet(0);
    }
    void TearDown() override
    {
        // The application is a local of the test body and is already gone here, so no client is
        // running when the servers stop.
        for (auto& server : servers)
            server->Stop();
        SetProgramFolderOverride({});
        SettingsTest::TearDown();
    }

    // The window with an open menu drawn where it opened.
    static QImage Shot(QWidget& window, const std::vector<QMenu*>& menus)
    {
        // Menus are windows of their own, so grabbing the window does not include them and each
        // has to be grabbed and painted separately.
        QImage shot = window.grab().toImage();
        // Grows to hold menus that reach past the window. A window of 800 by 600 with a menu of
        // 200 by 300 at (700, 500) gives a picture of 900 by 800.
        QRect area = shot.rect();
        for (QMenu* menu : menus)
            area = area.united(QRect(window.mapFromGlobal(menu->pos()), menu->size()));
        QImage out(area.size(), QImage::Format_RGB32);
        out.fill(Qt::black);
        QPainter painter(&out);
        // A menu that starts left of the window makes the area's origin negative; at x = -20 the
        // window is drawn at 20, so both still line up.
        painter.drawImage(-area.topLeft(), shot);
        for (QMenu* menu : menus)
            painter.drawImage(window.mapFromGlobal(menu->pos()) - area.topLeft(), menu->grab().toImage());
        return out;
    }

    std::unique_ptr<zem::sim::SimServer> servers[2];
};

TEST_F(MainMenuLiveTest, LayoutMenuAndCellMenuListBothServers)
{
    // The GUI thread's message queue runs in Qt's loop, as in the program.
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    std::vector<UINT> layoutIds;
    std::vector<std::string> shownLayoutTexts;
    std::vector<std::string> cameraServers;
    std::vector<UINT> firstCameras, secondCameras;
    int placedCamera = -1;
    QImage layoutShot, cellShot;
    // Stays empty on success; the deadline and a missing "Layout" menu each leave their reason
    // here before they end the loop.
    std::string failure;
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        dialog.SetAskFunction([](UINT, UINT) { return IDYES; });
        auto* timer = new QTimer(&dialog);
        auto* deadline = new QTimer(&dialog);
        deadline->setSingleShot(true);
        // The timer pointer is captured by value because it is a local of the hook, which has
        // returned by the time the callback runs. The later callbacks copy their menu pointers for
        // the same reason.
        QObject::connect(deadline, &QTimer::timeout, &dialog, [&, timer] {
            timer->stop();
            failure = "the two servers did not connect within 60 s";
            dialog.Exit();
        });
        QObject::connect(timer, &QTimer::timeout, &dialog, [&, timer] {
            // The bar shown; it follows the servers on the window's timer.
            dialog.GetLayout().SetMenuShown(TRUE);
            const auto bar = dialog.GetMainMenu()->GetMenu();
            if (FindMenuItem(bar, 51000) == nullptr || FindMenuItem(bar, 51001) == nullptr)
                return;
            const CMenuItem cell = dialog.BuildCellMenu();
            // The size of the server list is tested first, so the short-circuit keeps the indexes
            // 0 and 1 valid.
            if (cell.children[2].children.size() < 2 || cell.children[2].children[1].children.size() < 3 ||
                cell.children[2].children[0].children.size() < 4)
                return; // the cameras' names are still coming
            // Stopped before the menus open, otherwise the next tick would start a second chain.
            timer->stop();
            for (const auto& item : bar[1].children)
                if (item.id >= 51000 && item.id < 51100)
                    layoutIds.push_back(item.id);
            for (const auto& server : cell.children[2].children)
                cameraServers.push_back(server.text);
            firstCameras = MenuCommandIds(cell.children[2].children[0].children);
            secondCameras = MenuCommandIds(cell.children[2].children[1].children);

            // The menu bar with its "Layout" pop-up open.
            dialog.GetLayout().UpdateNow();
            QMenuBar* qbar = dialog.GetMenuView()->GetBar();
            // value() gives a null pointer for an index outside the list, so a bar with fewer
            // menus ends in the failure below.
            QAction* layoutAction = qbar ? qbar->actions().value(1) : nullptr;
            if (!layoutAction || !layoutAction->menu()) {
                failure = "no Layout menu on the bar";
                dialog.Exit();
                return;
            }
            QMenu* layoutMenu = layoutAction->menu();
            for (QAction* action : layoutMenu->actions())
                if (!action->isSeparator())
                    shownLayoutTexts.push_back(action->text().toStdString());
            // popup() returns at once, unlike exec(), so the event loop goes on and the single
            // shot can take the picture.
            layoutMenu->popup(qbar->mapToGlobal(qbar->actionGeometry(layoutAction).bottomLeft()));
            QTimer::singleShot(400, &dialog, [&, layoutMenu] {
                layoutShot = Shot(dialog, {layoutMenu});
                layoutMenu->hide();
                // The cell menu over the video area, "Set camera" open.
                auto* cellMenu = new QMenu(&dialog);
                // A triggered entry passes its id to the dialog's OnCommand; the camera chosen
                // further down is placed this way.
                FillQMenu(cellMenu, dialog.BuildCellMenu().children, [&](UINT id) { dialog.OnCommand(id); });
                const RECT video = dialog.GetAttachedRect();
                cellMenu->popup(dialog.mapToGlobal(QPoint(video.left + 120, video.top + 60)));
                QMenu* cameras = cellMenu->actions().value(2) ? cellMenu->actions().value(2)->menu() : nullptr;
                QTimer::singleShot(300, &dialog, [&, cellMenu, cameras] {
                    std::vector<QMenu*> open{cellMenu};
                    QMenu* yard = nullptr;
                    if (cameras) {
                        // No mouse moves over the entries, so each submenu is opened by hand at
                        // the right edge of its parent entry.
                        const QRect at = cellMenu->actionGeometry(cellMenu->actions().value(2));
                        cameras->popup(cellMenu->mapToGlobal(at.topRight()));
                        open.push_back(cameras);
                        QAction* second = cameras->actions().value(1);
                        yard = second ? second->menu() : nullptr;
                        if (yard) {
                            yard->popup(cameras->mapToGlobal(cameras->actionGeometry(second).topRight()));
                            open.push_back(yard);
                        }
                    }
                    QTimer::singleShot(300, &dialog, [&, cellMenu, open, yard] {
                        cellShot = Shot(dialog, open);
                                        CDisplaySurface* surface = dialog.GetSurface();
                        // The position must be found before the trigger: afterwards the cell holds
                        // another camera, and a search for the old one would no longer lead to it.
                        const CameraView selected = surface->GetSelectedCell();
                        const int position = surface->FindCameraPosition(selected.camera, selected.view);
                        if (yard && yard->actions().size() >= 2)
                            yard->actions().at(1)->trigger();
                        placedCamera = surface->GetLayoutCell(position).camera;
                        for (QMenu* m : open)
                            m->hide();
                        cellMenu->deleteLater();
                        dialog.Exit();
                    });
                });
            });
        });
        timer->start(100);
        deadline->start(60000);
    });
    EXPECT_EQ(app.Run({}), 0);
    ASSERT_TRUE(failure.empty()) << failure;
    EXPECT_EQ(layoutIds, (std::vector<UINT>{51000, 51001}));
    EXPECT_EQ(shownLayoutTexts, (std::vector<std::string>{"  Demo server", "  Yard", "  Layout manager ..."}));
    EXPECT_EQ(cameraServers, (std::vector<std::string>{"Demo server", "Yard"}));
    EXPECT_EQ(firstCameras, (std::vector<UINT>{58000, 58001, 58002, 58003}));
    EXPECT_EQ(secondCameras, (std::vector<UINT>{58032, 58033, 58034}));
    // Second camera of the second server: 1 * 32 + 1 = 33, the same offset as in its command id
    // 58033.
    EXPECT_EQ(placedCamera, 33);
    ASSERT_FALSE(layoutShot.isNull());
    ASSERT_FALSE(cellShot.isNull());
    if (const char* dir = std::getenv("ZEM_MENU_SCREENSHOT_DIR")) {
        EXPECT_TRUE(layoutShot.save(QString::fromLocal8Bit(dir) + "/layout-menu.png"));
        EXPECT_TRUE(cellShot.save(QString::fromLocal8Bit(dir) + "/cell-menu.png"));
    }
}

} // namespace
