// Every command of ZEM-C's menu bar, chosen the way an operator chooses it:
// the bar's pop-up opened by a click, sub-menus by the arrow key, the item
// by Enter inside the real QMenu, so that whatever the command does to the
// bar (a rebuild, a hidden bar) happens while the QMenu is still handling
// the key. Each command runs three times; the window it opens is closed by
// its OK button, its Cancel button and Escape. The program runs whole,
// against a simulated server, and ends by its own "Exit" command.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/ZemoraApp.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/QtMenu.h"
#include "controls/BaseDialog.h"
#include "framework/ZureIni.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/msg/qt/QtMessagePump.h"
#include "tools/demoseed/DemoSettings.h"
#include "tools/simulator/SimServer.h"
#include "BuildPaths.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

enum class Close { Ok, Cancel, Escape };

const char* CloseName(Close how)
{
    switch (how) {
    case Close::Ok: return "OK";
    case Close::Cancel: return "Cancel";
    default: return "Escape";
    }
}

// Commands that start other programs (the archive tool and its parts) are
// left out: their windows are not this program's.
bool StartsAnotherProgram(UINT id)
{
    return id == 1002 || id == 32803 || id == 32837 || id == 32838 || (id >= 49000 && id <= 49063);
}

// The window's class and its caption (the base dialog draws its own).
std::string Name(QWidget* window)
{
    std::string name = window->metaObject()->className();
    if (auto* dialog = dynamic_cast<CBaseDialog*>(window))
        name += " \"" + dialog->GetTitle() + "\"";
    return name;
}

std::string Join(const std::vector<std::string>& lines)
{
    std::string out;
    for (const std::string& line : lines)
        out += line + "\n";
    return out;
}

QPushButton* FindButton(QWidget* window, std::initializer_list<const char*> texts)
{
    for (const char* text : texts)
        for (QPushButton* button : window->findChildren<QPushButton*>())
            if (button->isVisible() && button->isEnabled() && button->text().remove('&') == QLatin1String(text))
                return button;
    return nullptr;
}

// Closes whatever modal window of ours comes up (nested ones too: a
// question after OK) the chosen way; a window that stays after a few
// tries is rejected, and noted.
class ModalCloser {
public:
    explicit ModalCloser(QWidget* main) : m_main(main)
    {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Tick(); });
        m_timer.start();
    }
    void SetMode(Close how) { m_how = how; }
    std::vector<std::string> closed, stuck;

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_main || !modal->isVisible())
            return;
        if (modal != m_current) {
            m_current = modal;
            m_tries = 0;
            closed.push_back(Name(modal) + " by " + CloseName(m_how));
        }
        if (++m_tries > 5) {
            stuck.push_back(Name(modal) + " by " + CloseName(m_how));
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            return;
        }
        QPushButton* button = nullptr;
        switch (m_how) {
        case Close::Ok: button = FindButton(modal, {"OK", "Yes"}); break;
        case Close::Cancel: button = FindButton(modal, {"Cancel", "No"}); break;
        case Close::Escape: break;
        }
        QWidget* focus = modal->focusWidget() ? modal->focusWidget() : modal;
        if (button)
            QTest::mouseClick(button, Qt::LeftButton);
        else if (m_how == Close::Ok)
            QTest::keyClick(focus, Qt::Key_Return); // the default button
        else
            QTest::keyClick(focus, Qt::Key_Escape);
    }

    QWidget* m_main;
    QTimer m_timer;
    Close m_how = Close::Escape;
    QPointer<QWidget> m_current;
    int m_tries = 0;
};

// The chain of QMenus from the bar's pop-up down to the command's item.
struct MenuPath {
    QAction* top = nullptr;
    std::vector<QAction*> chain; // sub-menu actions, then the item
};

bool FindIn(QMenu* menu, UINT id, std::vector<QAction*>& chain)
{
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        chain.push_back(action);
        if (action->menu() ? FindIn(action->menu(), id, chain) : action->data().toUInt() == id)
            return true;
        chain.pop_back();
    }
    return false;
}

bool FindPath(QMenuBar* bar, UINT id, MenuPath& path)
{
    for (QAction* top : bar->actions()) {
        if (!top->menu())
            continue;
        path.top = top;
        path.chain.clear();
        if (FindIn(top->menu(), id, path.chain))
            return true;
    }
    return false;
}

void CloseOpenMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void CollectIds(const std::vector<CMenuItem>& items, std::vector<UINT>& ids)
{
    for (const CMenuItem& item : items) {
        if (item.IsPopup())
            CollectIds(item.children, ids);
        else if (!item.IsSeparator() && item.id != 0)
            ids.push_back(item.id);
    }
}

class MenuBarCommandsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SetProgramFolderOverride(kBinFolder);
        zem::sim::ServerConfig cfg;
        cfg.SetCameraCount(4);
        server = std::make_unique<zem::sim::SimServer>(cfg);
        ASSERT_TRUE(server->Start());
        SeedDemoSettings("127.0.0.1", std::to_string(server->VideoPort()));
    }
    void TearDown() override
    {
        server->Stop();
        SetProgramFolderOverride({});
        SettingsTest::TearDown();
    }

    std::unique_ptr<zem::sim::SimServer> server;
};

} // namespace

TEST_F(MenuBarCommandsTest, EveryCommandThroughTheRealMenuBarAndEveryWayOfClosingItsWindow)
{
    CQtMessagePump pump;
    CZemora_CApp app;
    app.SetSplashDuration(50);
    std::vector<std::string> run, missing, failures, mixer;
    std::vector<std::string> closedWindows, stuckWindows;
    bool exited = false;
    app.SetMainDialogHook([&](CZemora_CDlg& dialog) {
        // Nothing outside the program is started: the manual's viewer and
        // the mixer are recorded (the mixer "fails", so its message shows).
        dialog.SetOpenUrlFunction([](const std::string&) { return true; });
        dialog.SetStartDetachedFunction([&](const std::string& command) {
            mixer.push_back(command);
            return false;
        });
        QTimer::singleShot(200, &dialog, [&] {
            ModalCloser closer(&dialog);
            dialog.GetLayout().SetMenuShown(TRUE);
            std::vector<UINT> ids;
            CollectIds(dialog.GetMainMenu()->GetMenu(), ids);
            const UINT kExit = 32774;
            std::set<UINT> seen;
            auto choose = [&](UINT id, Close how) -> bool {
                // The bar may have been rebuilt by the last command.
                if (!dialog.isVisible())
                    dialog.show();
                if (!dialog.GetMenuView()->GetBar())
                    dialog.GetLayout().SetMenuShown(TRUE);
                dialog.GetLayout().UpdateNow();
                QMenuBar* bar = dialog.GetMenuView()->GetBar();
                MenuPath path;
                if (!bar || !FindPath(bar, id, path))
                    return false;
                if (!path.chain.back()->isEnabled())
                    return true; // grayed: nothing to choose
                closer.SetMode(how);
                const std::set<QWidget*> before = [] {
                    std::set<QWidget*> shown;
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible())
                            shown.insert(w);
                    return shown;
                }();
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(path.top).center());
                QMenu* menu = path.top->menu();
                if (!menu->isVisible())
                    menu->popup(bar->mapToGlobal(bar->actionGeometry(path.top).bottomLeft()));
                for (size_t i = 0; i + 1 < path.chain.size(); ++i) {
                    menu->setActiveAction(path.chain[i]);
                    QTest::keyClick(menu, Qt::Key_Right);
                    menu = path.chain[i]->menu();
                }
                menu->setActiveAction(path.chain.back());
                // The command runs here, inside the QMenu's key handling.
                QTest::keyClick(menu, Qt::Key_Return);
                if (id == kExit)
                    return true;
                CloseOpenMenus();
                // A floating window the command brought up.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (!w->isVisible() || before.count(w) || qobject_cast<QMenu*>(w) || w == &dialog)
                        continue;
                    closedWindows.push_back(Name(w) + " (floating) by " + CloseName(how));
                    if (how == Close::Escape)
                        QTest::keyClick(w, Qt::Key_Escape);
                    if (w->isVisible())
                        w->close();
                }
                return true;
            };
            for (UINT id : ids) {
                if (id == kExit || StartsAnotherProgram(id) || !seen.insert(id).second)
                    continue;
                for (Close how : {Close::Ok, Close::Cancel, Close::Escape}) {
                    if (!choose(id, how)) {
                        missing.push_back(std::to_string(id));
                        break;
                    }
                    run.push_back(std::to_string(id) + " " + CloseName(how));
                    if (dialog.IsDestroyed()) {
                        failures.push_back("the window went with command " + std::to_string(id));
                        return;
                    }
                }
            }
            // Exit last: the question answered No (Cancel), by Escape, then OK.
            for (Close how : {Close::Cancel, Close::Escape, Close::Ok}) {
                if (!choose(kExit, how))
                    failures.push_back("no Exit on the bar");
                QTest::qWait(0);
            }
            exited = true;
            closedWindows.insert(closedWindows.end(), closer.closed.begin(), closer.closed.end());
            stuckWindows = closer.stuck;
        });
        // A program left running ends the test.
        QTimer::singleShot(280000, &dialog, [&] {
            failures.push_back("the commands did not finish within 280 s");
            dialog.CloseWithoutQuestion();
        });
    });
    EXPECT_EQ(app.Run({}), 0);
    if (std::getenv("ZEM_MENUBAR_LIST"))
        std::printf("%s\n%s\n", Join(run).c_str(), Join(closedWindows).c_str());
    EXPECT_TRUE(exited);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
    // The bar offers its commands again after each one; a command that
    // vanished from it says the bar was lost.
    EXPECT_TRUE(missing.empty()) << ::testing::PrintToString(missing);
    EXPECT_GT(run.size(), 60u);
    // Every modal window let itself be closed the way it was asked to.
    EXPECT_TRUE(stuckWindows.empty()) << ::testing::PrintToString(stuckWindows);
    // The layout manager and the program settings were among them.
    const std::string closed = Join(closedWindows);
    for (const char* window : {"CLayoutListDlg", "CSettDlg \"Settings\" by OK", "\"Address book\" by Cancel",
                               "\"About program\" by Escape"})
        EXPECT_NE(closed.find(window), std::string::npos) << window << " in " << closed;
}
