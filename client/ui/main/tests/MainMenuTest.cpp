/*
 * Checks how the main menu bar and the menu of a video cell are built from the client's state, and
 * how the result becomes Qt menus. A test fills the table in FakeMenuState, a builder reads it
 * through IMenuState and returns a tree of CMenuItem values, and the test looks entries up by
 * position or command id. The fixture installs the program resources before a menu is built and
 * removes them afterwards. The last tests pass such trees to FillQMenu and CQtMenuBarView, and
 * replace the bar while one of its menus is still handling a key.
 */
#include "client/ui/main/MainMenu.h"
#include "client/ui/resources/ClientResources.h"
#include "client/ui/main/MenuState.h"
#include "client/ui/main/QtMenu.h"

#include "platform/ui/ResourceModule.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

// The client's state as a table the tests fill.
class FakeMenuState final : public IMenuState {
public:
    // A slot without a server has no entry in the map, while a server that is offline has an entry
    // with connected false. The menus treat the two differently: the first disappears, the second
    // stays but is grayed in the archive and camera lists.
    struct Connection {
        std::string name;
        bool connected = false;
        std::vector<Channel> cameras, sounds, outputs;
    };
    std::map<int, Connection> connections;
    bool toggle = false;
    std::vector<SavedLayout> saved;
    bool spot = false;
    std::map<ExtText, std::string> ext;
    // Taskbar and update program are present by default, so a test only has to switch off what it
    // wants to see disappear.
    bool taskbar = true;
    bool update = true;
    std::string helpBranding;
    std::map<std::string, int> ini;
    int layouts = 2;
    // No camera is selected at -1.
    int selected = -1;
    std::map<int, int> formats;

    std::string GetServerName(int c) override { return connections.count(c) ? connections[c].name : ""; }
    bool IsConnected(int c) override { return connections.count(c) && connections[c].connected; }
    // The index operator adds an empty entry for an unknown connection. That does not change later
    // answers, since an empty entry also gives an empty name and not connected.
    std::vector<Channel> GetCameras(int c) override { return connections[c].cameras; }
    std::vector<Channel> GetSoundChannels(int c) override { return connections[c].sounds; }
    std::vector<Channel> GetOutputs(int c) override { return connections[c].outputs; }
    bool GetToggleOption() override { return toggle; }
    std::vector<SavedLayout> GetSavedLayouts() override { return saved; }
    bool IsSpotMonitorEnabled() override { return spot; }
    std::string GetExtensionText(ExtText which) override { return ext[which]; }
    bool IsTaskbarPresent() override { return taskbar; }
    bool HasUpdateProgram() override { return update; }
    std::string GetBrandingValue(const std::string& key) override { return key == "help" ? helpBranding : ""; }
    // A key that was not set returns the caller's default, so a test that leaves ini empty checks
    // the defaults chosen by the menu code.
    int GetClientInt(const char* key, int def) override { return ini.count(key) ? ini[key] : def; }
    int GetLayoutCount(CDisplaySurface*) override { return layouts; }
    int GetSelectedCamera(CDisplaySurface*) override { return selected; }
    // A camera without an entry reports -1, which the aspect ratio test uses as the unknown
    // format.
    int GetPictureFormat(int camera) override { return formats.count(camera) ? formats[camera] : -1; }
    QImage GetLayoutPicture(CDisplaySurface*, int layout) override
    {
        QImage image(16, 12, QImage::Format_ARGB32);
        image.fill(qRgb(layout, 0, 0));
        return image;
    }
    // Valid pattern indices are therefore 0 to 2, a limit the saved layouts test relies on.
    int GetPatternPictureCount() override { return 3; }
    QImage GetPatternPicture(int index) override
    {
        QImage image(16, 12, QImage::Format_ARGB32);
        image.fill(qRgb(0, index + 1, 0));
        return image;
    }
};

// Counts the calls and keeps only whether a menu was given or null; the pointer itself is not
// stored, so the menu's lifetime is no concern here.
class MenuView final : public IMenuBarView {
public:
    void SetMenu(const std::vector<CMenuItem>* menu) override
    {
        ++calls;
        set = menu != nullptr;
    }
    int calls = 0;
    bool set = false;
};

class MenuTest : public ::testing::Test {
protected:
    // The resources are set for the whole program, not per menu, which is why TearDown takes them
    // back for the tests that follow.
    void SetUp() override { SetProgramResources(ClientResources()); }
    void TearDown() override { SetProgramResources(nullptr); }

    // Builds a fresh menu from the present state. The result is a copy, so a test that changes the
    // state has to call this again to see the effect.
    std::vector<CMenuItem> Bar()
    {
        CMainMenu menu(&state);
        return menu.MakeMenu();
    }
    // The surface is null because FakeMenuState ignores the surface argument and answers from its
    // own fields. The defaults are mode 0 with on-top and menu off.
    CMenuItem Cell(int mode = 0, BOOL onTop = FALSE, BOOL menuShown = FALSE)
    {
        CVideoCellMenu menu(&state, nullptr);
        menu.SetMode(mode);
        menu.SetOnTop(onTop);
        menu.SetMenuShown(menuShown);
        return menu.Build();
    }
    static std::vector<UINT> IdsIn(const CMenuItem& popup) { return MenuCommandIds(popup.children); }
    // The search has to descend into sub-menus, as the bar's own entries are mostly pop-ups and
    // the commands lie below them.
    static bool Has(const std::vector<CMenuItem>& items, UINT id) { return FindMenuItem(items, id) != nullptr; }

    FakeMenuState state;
};

// Keeps the ids from first to last, both included, in menu order, so that a test can look at one
// family of commands without the fixed entries around it.
std::vector<UINT> Range(const std::vector<UINT>& ids, UINT first, UINT last)
{
    std::vector<UINT> out;
    for (UINT id : ids)
        if (id >= first && id <= last)
            out.push_back(id);
    return out;
}

// The layout menu lists connected servers only, while the remote archives list each known server
// and gray those that are offline.
TEST_F(MenuTest, ThreeServersOnlyTheSecondConnected)
{
    state.connections[0] = {"North", false, {}, {}, {}};
    state.connections[1] = {"East", true, {}, {}, {}};
    state.connections[2] = {"South", false, {}, {}, {}};
    const auto bar = Bar();

    const CMenuItem& layout = bar[1];
    // The id is 51000 plus the connection, so connection 1 gives 51001 even though its entry is
    // the first in the menu.
    EXPECT_EQ(Range(IdsIn(layout), 51000, 51099), std::vector<UINT>{51001});
    EXPECT_EQ(layout.children[0].text, "  East");
    EXPECT_FALSE(layout.children[0].picture.isNull()) << "picture of layout 0";

    const CMenuItem& remote = bar[2].children[3];
    ASSERT_EQ(remote.text, "Remote archives");
    ASSERT_EQ(remote.children.size(), 3u) << "every placeholder without a server goes";
    const char* names[] = {"North", "East", "South"};
    for (size_t c = 0; c < 3; ++c) {
        EXPECT_EQ(remote.children[c].id, 49000 + c);
        EXPECT_EQ(remote.children[c].text, names[c]);
        EXPECT_EQ(remote.children[c].enabled, c == 1) << c;
    }
}

// There are ids for 100 saved layouts, 51200 to 51299. With 150 in the state the rest must be left
// out, since further ids would run past that range.
TEST_F(MenuTest, SavedLayoutsFollowTheFirstSeparatorAndStopAtAHundred)
{
    state.connections[4] = {"Gate", true, {}, {}, {}};
    for (int k = 0; k < 150; ++k)
        state.saved.push_back({"Saved " + std::to_string(k), k % 5});
    const auto bar = Bar();
    const auto& items = bar[1].children;

    const auto saved = Range(IdsIn(bar[1]), 51200, 51299);
    ASSERT_EQ(saved.size(), 100u);
    EXPECT_EQ(saved.front(), 51200u);
    EXPECT_EQ(saved.back(), 51299u);
    // Server entries, the first separator, the saved layouts, the second
    // separator, the layout manager.
    ASSERT_EQ(items.size(), 1u + 1 + 100 + 1 + 1);
    // Connection 4 gives 51000 + 4.
    EXPECT_EQ(items[0].id, 51004u);
    EXPECT_TRUE(items[1].IsSeparator());
    EXPECT_EQ(items[2].text, "  Saved 0");
    EXPECT_TRUE(items[102].IsSeparator());
    EXPECT_EQ(items[103].id, 32853u);
    // Pattern pictures where the pattern index is within the list (3 here).
    EXPECT_FALSE(items[2 + 2].picture.isNull());
    // Saved layout k stands at position 2 + k and has pattern k % 5. Layout 2 uses pattern 2, the
    // last one with a picture; layout 3 uses pattern 3, which is outside the list, and still gets
    // its entry, only without a picture.
    EXPECT_TRUE(items[2 + 3].picture.isNull());
}

// Each row changes one condition and looks for one command, either in the bar or in the cell menu.
// Rows that change nothing confirm that the command is there by default, so a missing entry in the
// other rows is due to the change.
TEST_F(MenuTest, SwitchesDropTheirEntries)
{
    struct Case {
        const char* what;
        std::function<void(FakeMenuState&)> set;
        UINT id;
        bool inCellMenu;
        bool offered;
    };
    // The branding row sets menu_about_help to 1 as well, which shows that the branding wins over
    // the ini value. Any value other than 0 is not required to be 1 for the snapshot: 2 offers it
    // too.
    const Case cases[] = {
        {"no taskbar drops Minimize", [](auto& s) { s.taskbar = false; }, 32773, false, false},
        {"no taskbar drops Preview", [](auto& s) { s.taskbar = false; }, 32794, true, false},
        {"taskbar keeps Minimize", [](auto&) {}, 32773, false, true},
        {"taskbar keeps Preview", [](auto&) {}, 32794, true, true},
        {"no updater drops Program update", [](auto& s) { s.update = false; }, 33089, false, false},
        {"updater keeps Program update", [](auto&) {}, 33089, false, true},
        {"branding help=no drops Help", [](auto& s) { s.helpBranding = "no"; s.ini["menu_about_help"] = 1; }, 33059,
         false, false},
        {"menu_about_help 0 drops Help", [](auto& s) { s.ini["menu_about_help"] = 0; }, 33059, false, false},
        {"Help by default", [](auto&) {}, 33059, false, true},
        {"snapshot 0 drops Snapshot", [](auto& s) { s.ini["snapshot"] = 0; }, 32791, true, false},
        {"Snapshot offered by default", [](auto&) {}, 32791, true, true},
        {"Snapshot offered with snapshot 2", [](auto& s) { s.ini["snapshot"] = 2; }, 32791, true, true},
        {"Verify watermark never", [](auto&) {}, 32892, true, false},
    };
    for (const auto& c : cases) {
        // The state is copied and put back after the row, so that changes do not add up from one
        // row to the next.
        FakeMenuState saved = state;
        c.set(state);
        const bool offered = c.inCellMenu ? Has(Cell().children, c.id) : Has(Bar(), c.id);
        EXPECT_EQ(offered, c.offered) << c.what;
        state = saved;
    }
}

// About has to survive whatever template is given: it is added to the help pop-up, enabled there,
// or put on the bar itself when that pop-up is absent.
TEST_F(MenuTest, AboutIsAlwaysOffered)
{
    CMainMenu menu(&state);
    // A help pop-up without About gains one.
    auto noAbout = LoadMainMenuTemplate();
    // About is the last entry of the help pop-up at index 4. Removing it leaves one entry, so the
    // two expected below include the one that MakeMenu adds.
    noAbout[4].children.pop_back();
    menu.SetTemplate(noAbout);
    auto bar = menu.MakeMenu();
    ASSERT_EQ(bar.size(), 5u);
    ASSERT_EQ(bar[4].children.size(), 2u);
    EXPECT_EQ(bar[4].children[1].id, 32893u);
    EXPECT_EQ(bar[4].children[1].text, "About");

    // A disabled About is enabled.
    auto disabled = LoadMainMenuTemplate();
    disabled[4].children[1].enabled = false;
    menu.SetTemplate(disabled);
    bar = menu.MakeMenu();
    EXPECT_TRUE(FindMenuItem(bar, 32893)->enabled);

    // Without a help pop-up the bar itself gains it.
    auto noHelp = LoadMainMenuTemplate();
    // Drops the whole help pop-up, leaving four entries on the bar; About then becomes the fifth
    // as a plain command.
    noHelp.pop_back();
    menu.SetTemplate(noHelp);
    bar = menu.MakeMenu();
    ASSERT_EQ(bar.size(), 5u);
    EXPECT_FALSE(bar[4].IsPopup());
    EXPECT_EQ(bar[4].id, 32893u);
}

// The extension supplies the text of three entries, and an empty text removes the entry. ViewTool
// names 33085 and EditSetting names 33086.
TEST_F(MenuTest, ExtensionTextsNameTheirEntriesOrRemoveThem)
{
    auto bar = Bar();
    for (UINT id : {33083u, 33085u, 33086u})
        EXPECT_FALSE(Has(bar, id)) << id << " without an extension";

    // What the e-map gives: no extra tool, a view and an editor.
    state.ext[IMenuState::ExtText::ViewTool] = "E-map ...";
    state.ext[IMenuState::ExtText::EditSetting] = "E-map editor ...";
    bar = Bar();
    // The text for this entry is still empty, so it stays away although the other two are now
    // present.
    EXPECT_FALSE(Has(bar, 33083));
    EXPECT_EQ(FindMenuItem(bar, 33085)->text, "E-map ...");
    EXPECT_EQ(FindMenuItem(bar, 33086)->text, "E-map editor ...");
}

// The view is called only when the shown flag changes and a window is set. Showing passes a menu,
// hiding passes null and also empties the stored one.
TEST_F(MenuTest, ShownFlagBuildsOrRemovesTheBar)
{
    MenuView view;
    CMainMenu menu(&state);
    // Without a window there is no view to call, and this must not fail.
    menu.Build();
    EXPECT_EQ(view.calls, 0) << "nothing before a window is set";
    menu.SetWindow(&view);
    // The flag starts as not shown, so setting FALSE is no change.
    menu.SetShown(FALSE);
    EXPECT_EQ(view.calls, 0) << "an unchanged value builds nothing";
    menu.SetShown(TRUE);
    EXPECT_EQ(view.calls, 1);
    EXPECT_TRUE(view.set);
    EXPECT_EQ(menu.GetMenu().size(), 5u);
    menu.ToggleShown();
    EXPECT_EQ(view.calls, 2);
    EXPECT_FALSE(view.set);
    EXPECT_TRUE(menu.GetMenu().empty());
}

// Each of the three lists has a sub-menu per server, with ids of base + connection * 32 + channel
// and labels that count channels from 1. Connection 2 is left out on purpose, to show that ids
// follow the connection and not the position in the menu.
TEST_F(MenuTest, CellMenuConnectionsCamerasSoundAndOutputs)
{
    state.connections[0] = {"Yard", true,
                            {{0, "Front", false}, {2, "Back", false}},
                            {{1, "Mic", true}, {3, "Line", false}},
                            {{0, "Gate", true}, {5, "Lamp", false}}};
    state.connections[1] = {"Depot", false, {{0, "Unseen", false}}, {}, {}};
    state.connections[3] = {"Hall", true, {{31, "Stairs", false}}, {}, {}};
    // This is camera 2 of connection 0, so its entry 58002 is the one to be checked.
    state.selected = 2;
    const auto cell = Cell();

    const CMenuItem& cameras = cell.children[2];
    ASSERT_EQ(cameras.text, "Set camera");
    ASSERT_EQ(cameras.children.size(), 3u) << "slots without a server go";
    EXPECT_EQ(cameras.children[0].text, "Yard");
    EXPECT_EQ(IdsIn(cameras.children[0]), (std::vector<UINT>{58000, 58002}));
    EXPECT_EQ(cameras.children[0].children[0].text, "CAM1 Front");
    EXPECT_EQ(cameras.children[0].children[1].text, "CAM3 Back");
    EXPECT_FALSE(cameras.children[0].children[0].checked);
    EXPECT_TRUE(cameras.children[0].children[1].checked) << "the selected cell's camera";
    EXPECT_EQ(cameras.children[1].text, "Depot");
    EXPECT_FALSE(cameras.children[1].enabled) << "not connected: grayed";
    // The third sub-menu belongs to connection 3, as slot 2 has no server. Its camera 31 gives
    // 58000 + 96 + 31 = 58127.
    EXPECT_EQ(IdsIn(cameras.children[2]), std::vector<UINT>{58000 + 3 * 32 + 31});

    const CMenuItem& sound = cell.children[3];
    EXPECT_EQ(IdsIn(sound.children[0]), (std::vector<UINT>{52001, 52003}));
    EXPECT_EQ(sound.children[0].children[0].text, "SND2 Mic");
    // For sounds the check comes from the channel's own flag, not from the selected camera; the
    // outputs below work the same way.
    EXPECT_TRUE(sound.children[0].children[0].checked);
    EXPECT_FALSE(sound.children[0].children[1].checked);
    EXPECT_TRUE(sound.children[0].children[0].enabled);

    const CMenuItem& outputs = cell.children[4];
    EXPECT_EQ(IdsIn(outputs.children[0]), (std::vector<UINT>{55000, 55005}));
    EXPECT_EQ(outputs.children[0].children[1].text, "OUT6 Lamp");
    EXPECT_TRUE(outputs.children[0].children[0].checked);
    EXPECT_FALSE(outputs.children[0].children[1].checked);

    // The toggle option grays the sound entries but does not remove them.
    state.toggle = true;
    const auto locked = Cell();
    for (const auto& item : locked.children[3].children[0].children)
        EXPECT_FALSE(item.enabled) << "sound switching is locked by the toggle option";
}

TEST_F(MenuTest, CellMenuModesAndLayouts)
{
    struct Case {
        int mode;
        BOOL onTop, menuShown;
        UINT checkedMode;
    };
    // The three modes exclude each other and follow 32792 + mode. On-top and menu-shown are
    // independent checks, so the rows combine them differently.
    const Case cases[] = {{0, TRUE, TRUE, 32792}, {1, FALSE, TRUE, 32793}, {2, TRUE, FALSE, 32794}};
    for (const auto& c : cases) {
        const auto cell = Cell(c.mode, c.onTop, c.menuShown);
        const auto& mode = cell.children[6].children;
        for (UINT id : {32792u, 32793u, 32794u})
            EXPECT_EQ(FindMenuItem(mode, id)->checked, id == c.checkedMode) << c.mode << " " << id;
        EXPECT_EQ(FindMenuItem(mode, 32795)->checked, c.onTop != FALSE);
        EXPECT_EQ(FindMenuItem(mode, 32824)->checked, c.menuShown != FALSE);
    }
    // A further monitor's window sets only its mode: on-top and menu stay off.
    const auto further = Cell(1);
    EXPECT_FALSE(FindMenuItem(further.children, 32795)->checked);
    EXPECT_FALSE(FindMenuItem(further.children, 32824)->checked);

    // Two layouts add nothing; five add L1..L3 on top of the sub-menu.
    EXPECT_EQ(Range(MenuCommandIds(Cell().children), 51100, 51199).size(), 0u);
    // The first two layouts get no entry, so with five the indices 2 to 4 remain. They keep their
    // index in the id, 51102 to 51104, while their labels start at L1.
    state.layouts = 5;
    state.spot = true;
    const auto cell = Cell();
    const auto& layout = cell.children[7].children;
    // Three added layouts in front of the two entries that are otherwise there.
    ASSERT_EQ(layout.size(), 3u + 2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(layout[i].id, 51102u + i);
        EXPECT_EQ(layout[i].text, "L" + std::to_string(i + 1));
        EXPECT_FALSE(layout[i].picture.isNull());
    }
    EXPECT_TRUE(FindMenuItem(layout, 22000)->checked) << "spot monitor on";
}

// Formats 0, 1 and 2 check one entry each, and an unknown format (-1) counts as 0. A format
// outside these, such as 7, leaves all three unchecked.
TEST_F(MenuTest, AspectRatioFollowsTheSelectedCamera)
{
    const std::pair<int, int> cases[] = {{-1, 34003}, {0, 34003}, {1, 34004}, {2, 34005}, {7, 0}};
    for (const auto& [format, expected] : cases) {
        state.selected = 65;
        // Clearing first matters for the -1 row: without an entry for camera 65 the fake reports
        // -1.
        state.formats.clear();
        if (format >= 0)
            state.formats[65] = format;
        const auto cell = Cell();
        for (UINT id : {34003u, 34004u, 34005u})
            EXPECT_EQ(FindMenuItem(cell.children, id)->checked, static_cast<int>(id) == expected)
                << "format " << format << " id " << id;
    }
}

// Checks that id, check mark and gray state survive the conversion, in a nested pop-up as well,
// and that a triggered action passes its id to the callback.
TEST_F(MenuTest, QtMenuCarriesIdsChecksAndGrays)
{
    std::vector<CMenuItem> items = {CMenuItem::Command(10, "Ten\tCtrl+T"), CMenuItem::Separator(),
                                    CMenuItem::Popup("Sub", {CMenuItem::Command(11, "Eleven")})};
    items[0].checked = true;
    items[2].children[0].enabled = false;
    std::vector<UINT> chosen;
    QMenu menu;
    FillQMenu(&menu, items, [&](UINT id) { chosen.push_back(id); });
    const auto actions = menu.actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->data().toUInt(), 10u);
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_TRUE(actions[1]->isSeparator());
    ASSERT_NE(actions[2]->menu(), nullptr);
    QAction* eleven = actions[2]->menu()->actions().at(0);
    EXPECT_FALSE(eleven->isEnabled());
    actions[0]->trigger();
    // QAction::trigger() does nothing on a disabled action, so the entry is enabled first to show
    // that the sub-menu's actions reach the same callback.
    eleven->setEnabled(true);
    eleven->trigger();
    EXPECT_EQ(chosen, (std::vector<UINT>{10, 11}));

    QWidget window;
    window.resize(400, 300);
    CQtMenuBarView view(&window, [&](UINT id) { chosen.push_back(id); });
    CMainMenu main(&state);
    main.SetWindow(&view);
    main.SetShown(TRUE);
    ASSERT_NE(view.GetBar(), nullptr);
    EXPECT_EQ(view.GetBar()->actions().size(), 5);
    EXPECT_EQ(view.GetBar()->actions().at(1)->text(), "Layout");
    EXPECT_GT(view.GetHeight(), 0);
    main.SetShown(FALSE);
    // Hiding must leave no bar behind and no height reserved, so that the window's content can
    // take the space.
    EXPECT_EQ(view.GetBar(), nullptr);
    EXPECT_EQ(view.GetHeight(), 0);
}

// A command chosen from the bar may rebuild the bar, or drop it, inside its
// own slot while the bar's QMenu is still handling the key that chose it,
// and then open a modal dialog whose loop runs deferred deletions: that
// QMenu lives on until its handler has returned.
TEST(QtMenuBarViewTest, ACommandRebuildingOrDroppingTheBarLeavesTheChoosingMenuAlive)
{
    const std::vector<CMenuItem> items = {
        CMenuItem::Popup("Layout", {CMenuItem::Command(10, "Rebuild"), CMenuItem::Command(11, "Drop")})};
    // Four runs: rebuilding or dropping the bar, each done after the dialog has closed or from
    // within its loop.
    for (bool inDialogLoop : {false, true}) {
        for (UINT id : {10u, 11u}) {
            SCOPED_TRACE(testing::Message() << id << (inDialogLoop ? " inside the dialog's loop" : " in the slot"));
            QWidget window;
            window.resize(400, 300);
            window.show();
            // The callback needs the view, which does not exist yet while the callback is being
            // passed to its constructor. The pointer is filled in straight afterwards, before a
            // command can be chosen.
            CQtMenuBarView* view = nullptr;
            // A QPointer turns null when its object is deleted, so the test can notice a menu
            // deleted too early without touching freed memory.
            QPointer<QMenu> choosing;
            bool aliveAfterwards = false;
            CQtMenuBarView bar(&window, [&](UINT chosen) {
                const std::vector<CMenuItem>* menu = chosen == 10 ? &items : nullptr;
                // The command's modal dialog; the bar is made again after it
                // ("Layout manager ...") or inside its loop (a server's
                // notice), and the loop turns on before the dialog closes.
                QDialog dialog(&window);
                QTimer::singleShot(0, &dialog, [&] {
                    if (inDialogLoop)
                        view->SetMenu(menu);
                    // Two more turns of the loop pass before the dialog closes, which gives
                    // deletions deferred by SetMenu the chance to run while the key handler is
                    // still on the stack.
                    QTimer::singleShot(0, &dialog, [&] { QTimer::singleShot(0, &dialog, [&] { dialog.reject(); }); });
                });
                dialog.exec();
                if (!inDialogLoop)
                    view->SetMenu(menu);
                // Read at the end of the callback, while the menu is still inside its key
                // handling. The count of two also requires that its actions have not been taken
                // away.
                aliveAfterwards = !choosing.isNull() && choosing->actions().size() == 2;
            });
            view = &bar;
            bar.SetMenu(&items);
            QPointer<QMenuBar> old = bar.GetBar();
            ASSERT_FALSE(old.isNull());
            choosing = old->actions().at(0)->menu();
            choosing->popup(window.mapToGlobal(QPoint(0, bar.GetHeight())));
            // The active action is what Return chooses: the first entry is command 10, the second
            // is 11.
            choosing->setActiveAction(choosing->actions().at(id == 10 ? 0 : 1));
            // The key is handled before this call returns, including the callback and its modal
            // dialog, so the results can be checked directly below.
            QTest::keyClick(choosing.data(), Qt::Key_Return);
            EXPECT_TRUE(aliveAfterwards);
            // Only command 10 passes a menu again; after 11 there must be no bar.
            EXPECT_EQ(bar.GetBar() != nullptr, id == 10);
            EXPECT_NE(bar.GetBar(), old.data());
            // The old bar is hidden at once and goes with the next loop turn.
            EXPECT_TRUE(old.isNull() || old->isHidden());
            // The old bar may outlive the handler but must not stay for good. The wait runs the
            // event loop so that its deletion can happen, and gives up after 5000 ms.
            EXPECT_TRUE(QTest::qWaitFor([&] { return old.isNull(); }, 5000));
        }
    }
}

} // namespace
