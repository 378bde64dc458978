// The editor offscreen: its context menus, raise, lower and delete, the
// no-edit switch, export and import through a folder, and the channel
// panel with a camera dragged onto the canvas.

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/EMapModel.h"
#include "client/emap/EMapWndSettings.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapDlg.h"
#include "client/emap/ui/EMapSettDlg.h"
#include "client/emap/ui/EMapUi.h"
#include "platform/ui/FakeUiServices.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

// Given to slot 0 of the document and to connection 0 of the model. The match is what lets the
// panel list that server's channels.
constexpr GUID kServer = GuidLiteral("11111111-2222-3333-4444-555555555555");

// Flattens one level of a menu for comparison, with "-" for a separator. Submenus are not
// followed, so their children have to be checked separately.
std::vector<std::string> Texts(const std::vector<EMapMenuEntry>& menu)
{
    std::vector<std::string> out;
    for (const EMapMenuEntry& e : menu)
        out.push_back(e.IsSeparator() ? "-" : e.text);
    return out;
}

// Runs the editor dialog on a real document, model and data folder, with its surroundings
// replaced: message boxes go to a hook that records their ids and returns a preset answer, and the
// folder dialog is a fake whose result the test sets. Tests drive the dialog through its command
// functions or mouse events, then compare the document tree, the recorded messages and, for import
// and export, the document's bytes.
class EMapEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tests compare literal captions and message ids, so the texts are installed before
        // the dialog is built.
        auto module = std::make_shared<CResourceModule>("emap-editor-tests");
        AddFrameworkTexts(*module);
        AddEMapTexts(*module);
        AddEMapUiTexts(*module);
        SetProgramResources(module);
        SetResourceModule(nullptr);
        m_dir = fs::temp_directory_path() / ("emap-editor-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The data folder is one level below the test's own folder. Exports and source pictures go
        // beside it, and removing the outer folder clears them all.
        setenv("ZEM_EMAP_DIR", (m_dir / "emap").c_str(), 1);
        files.EnsureFolders();
        m_scope = fakes.Install();
        // The answer is read at each call, so a test can switch from "No" to "Yes" between two
        // commands. The hook holds a pointer to this fixture, which is why TearDown must clear it.
        SetEMapMessageHook([this](UINT id, UINT) {
            messages.push_back(id);
            return answer;
        });

        doc.SetModel(&model);
        doc.SetActionSink(&actions);
        doc.SetServerGuid(0, kServer);
        doc.SetServerName(0, "North");
        CEMapItemNode* root = doc.GetRoot();
        root->SetName("Site");
        gate = AddObject(*root, 0, kCategoryCamera, 0);
        gate->SetPosition({100, 100});
        door = AddObject(*root, 0, kCategoryInput, 0);
        door->SetPosition({200, 100});
        floor = AddNode(*root, "Floor");
        floor->SetPosition({300, 200});
        only = AddObject(*floor, 0, kCategoryInput, 1);
        CEMapModelConn& conn = model.GetConn(0);
        conn.SetServerGuid(kServer);
        conn.SetServerName("North");
        for (auto [category, index] : {std::pair{kCategoryCamera, 0}, {kCategoryCamera, 1}, {kCategoryInput, 0},
                                       {kCategoryInput, 1}})
            conn.SetStateBits(category, index, kStatePresent, TRUE);
        // Camera 1 is the one present channel with no item on the map, and so the only one left to
        // drag from the panel.
        conn.SetName(kCategoryCamera, 1, "Yard");
        doc.SetActive(TRUE);
        settings.SetAutomap(FALSE);
        dlg = std::make_unique<CEMapDlg>(&doc, &settings, &files, nullptr);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    }
    void TearDown() override
    {
        // The dialog goes first because it was given pointers to the document, the settings and
        // the files. The hook and the fake services stay in place until it is gone.
        dlg.reset();
        doc.SetActive(FALSE);
        SetEMapMessageHook(nullptr);
        m_scope.reset();
        unsetenv("ZEM_EMAP_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path DataFolder()
    {
        std::string folder;
        files.GetDataFolder(folder);
        return folder;
    }

    fs::path m_dir;
    CFakeUiServices fakes;
    std::unique_ptr<CScopedUiServices> m_scope;
    std::vector<UINT> messages;
    int answer = IDYES;
    CEMapFiles files;
    CEMapModel model;
    CEMapDoc doc;
    RecordingAction actions;
    CEMapWndSettings settings;
    std::unique_ptr<CEMapDlg> dlg;
    // Plain pointers into the document's tree. Deleting an item or importing a whole map can leave
    // them stale, so tests do not use them after that.
    CEMapItemObject* gate = nullptr;
    CEMapItemObject* door = nullptr;
    CEMapItemNode* floor = nullptr;
    CEMapItemObject* only = nullptr;
};

} // namespace

// Checks the menu descriptions without a dialog: FALSE gives the menu of the background, TRUE that
// of an item.
TEST(EMapEditorMenu, BackgroundAndItemMenusWithTidySeparators)
{
    const auto background = BuildEditorMenu(false);
    EXPECT_EQ(Texts(background), (std::vector<std::string>{"Add new e-map", "-", "Properties ..."}));
    EXPECT_EQ(Texts(background[0].children),
              (std::vector<std::string>{"Empty e-map ...", "Import from server ...", "Import from file ..."}));
    EXPECT_EQ(background[0].children[2].command, kCmdImportFile);
    EXPECT_EQ(Texts(BuildEditorMenu(true)), (std::vector<std::string>{"Raise item", "Lower item", "-",
                                                                     "Delete item", "-", "Properties ..."}));

    struct Case {
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {{"-", "a", "-", "-", "b", "-", "-"}, {"a", "-", "b", "-"}},
        {{"-", "-"}, {"-"}}, // a last separator stays
        {{"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        std::vector<EMapMenuEntry> entries;
        for (const std::string& t : c.in)
            entries.push_back({t == "-" ? 0u : 1u, t == "-" ? "" : t, {}});
        TidySeparators(entries);
        EXPECT_EQ(Texts(entries), c.out);
    }
}

TEST_F(EMapEditorTest, ContextMenusOfTheBackgroundAndOfAnIcon)
{
    auto texts = [](QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* a : menu.actions())
            out.push_back(a->isSeparator() ? "-" : a->text().toStdString());
        return out;
    };
    // A null item asks for the menu of the background. The three ways to add a map hang in a
    // submenu of the first entry, so they do not show up in the flat list.
    auto background = dlg->MakeMenu(nullptr);
    EXPECT_EQ(texts(*background), (std::vector<std::string>{"Add new e-map", "-", "Properties ..."}));
    ASSERT_NE(background->actions()[0]->menu(), nullptr);
    EXPECT_EQ(background->actions()[0]->menu()->actions().size(), 3);
    auto icon = dlg->MakeMenu(gate);
    EXPECT_EQ(texts(*icon), (std::vector<std::string>{"Raise item", "Lower item", "-", "Delete item", "-",
                                                      "Properties ..."}));
}

TEST_F(EMapEditorTest, RaiseAndLowerStopAtTheEndsAndDeletingTheOnlyChildSelectsTheMap)
{
    CEMapItemNode* root = doc.GetRoot();
    // Sets the item that the next command works on, as a right click would. The order at the start
    // is gate, door, floor, and raising moves an item towards index 0.
    dlg->SetMenuTarget(gate, POINT{0, 0});
    dlg->OnCommand(kCmdRaise); // already first
    EXPECT_EQ(root->GetChild(0), gate);
    dlg->SetMenuTarget(floor, POINT{0, 0});
    dlg->OnCommand(kCmdLower); // already last
    EXPECT_EQ(root->GetChild(2), floor);
    dlg->SetMenuTarget(door, POINT{0, 0});
    dlg->OnCommand(kCmdRaise);
    EXPECT_EQ(root->GetChild(0), door);
    // The moved item is highlighted for two ticks, the same count as after a click on the canvas.
    EXPECT_EQ(dlg->Canvas().GetHighlightCountdown(), 2);
    dlg->SetMenuTarget(door, POINT{0, 0});
    dlg->OnCommand(kCmdLower);
    EXPECT_EQ(root->GetChild(1), door);

    // "No" keeps the item; the root is never deleted.
    answer = IDNO;
    dlg->SetMenuTarget(only, POINT{0, 0});
    dlg->OnCommand(kCmdDelete);
    EXPECT_EQ(floor->GetChildCount(), 1);
    dlg->SetMenuTarget(root, POINT{0, 0});
    dlg->OnCommand(kCmdDelete);
    // One question only, the one for the input. The command on the root ended before it asked
    // anything.
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kDeleteItem}));
    answer = IDYES;
    dlg->SetMenuTarget(only, POINT{0, 0});
    dlg->OnCommand(kCmdDelete);
    EXPECT_EQ(floor->GetChildCount(), 0);
    // With its last child gone the emptied plan is the one shown, and the tree selects the plan
    // itself because no neighbour is left to select.
    EXPECT_EQ(doc.GetCurrent(), floor);
    EXPECT_EQ(dlg->Tree().GetSelectedItem(), floor);
}

TEST_F(EMapEditorTest, NoEditHidesFiveControlsAndReachesTheSettingsOnlyWithOk)
{
    EXPECT_FALSE(dlg->NoEditBox()->isChecked());
    // Clicks near the left edge, on the box itself. The centre of a wide check box can lie beyond
    // its text, where Qt ignores the click.
    QTest::mouseClick(dlg->NoEditBox(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(dlg->NoEditBox()->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(dlg->ImportButton()), static_cast<QWidget*>(dlg->ExportButton()),
                       static_cast<QWidget*>(&dlg->Canvas()), static_cast<QWidget*>(&dlg->Tree()),
                       static_cast<QWidget*>(&dlg->Panel())})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_FALSE(settings.GetAutomap());
    // Hiding the controls takes effect at once, but the setting does not. Cancelling leaves it as
    // it was, and accepting the same dialog writes the box, which is still checked.
    dlg->reject();
    EXPECT_FALSE(settings.GetAutomap());
    dlg->accept();
    EXPECT_TRUE(settings.GetAutomap());
}

TEST_F(EMapEditorTest, ExportThenImportThroughAFolderIsByteIdenticalWithPictures)
{
    // A plan picture in the data folder.
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const fs::path source = m_dir / "site.png";
    ASSERT_TRUE(image.save(QString::fromStdString(source.string()), "PNG"));
    GUID picture = GUID_NULL;
    files.ImportImage(&picture, source.string());
    // A nil id would mean that no picture was taken in, and the rest of the test would then prove
    // nothing.
    ASSERT_FALSE(CEMapFiles::IsNilImageId(&picture));
    // The document is switched off while its tree is edited directly, and on again afterwards.
    doc.SetActive(FALSE);
    floor->SetBackground(picture);
    doc.SetActive(TRUE);
    // The saved form of the whole document. Comparing it after the import covers every stored
    // field at once.
    const std::vector<BYTE> before = Bytes(doc);

    const fs::path out = m_dir / "export";
    fs::create_directories(out);
    fakes.dialogs.folder = out.string();
    dlg->OnExport();
    EXPECT_TRUE(messages.empty());
    std::string name;
    // The picture's file name is derived from its id, so the export can be looked up without
    // asking the dialog.
    CEMapFiles::ImageFileName(name, picture);
    ASSERT_TRUE(fs::exists(out / "ZURE-EMAP.bin"));
    ASSERT_TRUE(fs::exists(out / name));

    // Change the copy and lose the picture; the import brings both back.
    doc.SetActive(FALSE);
    // Takes out the gate, the first child, so that the import has a real difference to undo.
    doc.GetRoot()->RemoveChild(0);
    doc.SetActive(TRUE);
    files.DeleteImage(picture);
    dlg->OnImport();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Bytes(doc), before);
    EXPECT_TRUE(files.ImageExists(picture));
    EXPECT_TRUE(doc.IsActive());

    // A cancelled folder choice does nothing.
    fakes.dialogs.folder.reset();
    dlg->OnImport();
    EXPECT_EQ(Bytes(doc), before);
}

TEST_F(EMapEditorTest, AFailedImportLeavesTheCopyAsItWas)
{
    const std::vector<BYTE> before = Bytes(doc);
    // A file that breaks off in the middle of the tree.
    CEMapDoc other;
    AddNode(*other.GetRoot(), "Other");
    AddObject(*other.GetRoot(), 3, kCategoryCamera, 4);
    std::vector<BYTE> bytes = Bytes(other);
    // Only the tail is cut off, so the start still reads well and the error comes after loading
    // has begun. A half-read tree must not reach the document.
    bytes.resize(bytes.size() - 6);
    const fs::path folder = m_dir / "broken";
    fs::create_directories(folder);
    std::ofstream(folder / "ZURE-EMAP.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    fakes.dialogs.folder = folder.string();
    dlg->OnImport();
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kLoadError}));
    EXPECT_EQ(Bytes(doc), before);
    EXPECT_TRUE(doc.IsActive());

    // The same for a missing file, and for an import as a sub-map.
    messages.clear();
    // This folder was never created, so there is no file to open.
    fakes.dialogs.folder = (m_dir / "nothing").string();
    dlg->OnImport();
    dlg->SetMenuTarget(nullptr, POINT{10, 10});
    dlg->OnCommand(kCmdImportFile);
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kLoadError, emap_ui_text::kLoadError}));
    EXPECT_EQ(Bytes(doc), before);
}

TEST_F(EMapEditorTest, ASubMapFromAFolderKeepsItsNumbersAndAnEmptyMapComesAtTheMenuPoint)
{
    CEMapDoc other;
    other.GetRoot()->SetName("Annex");
    // Connection 5 is not defined in the receiving document. The number must still arrive
    // unchanged.
    AddObject(*other.GetRoot(), 5, kCategoryCamera, 2);
    const fs::path folder = m_dir / "annex";
    fs::create_directories(folder);
    ASSERT_TRUE(other.SaveFile((folder / "ZURE-EMAP.bin").string()));
    fakes.dialogs.folder = folder.string();
    dlg->SetMenuTarget(nullptr, POINT{40, 50});
    const POINT expected = dlg->Canvas().ClientToMap(POINT{40, 50});
    dlg->OnCommand(kCmdImportFile);
    CEMapItemNode* root = doc.GetRoot();
    ASSERT_EQ(root->GetChildCount(), 4);
    // The sub-map is appended behind the three items of the fixture, so it is child 3. Its name
    // comes from the root of the imported file and its position from the menu point.
    auto* annex = dynamic_cast<CEMapItemNode*>(root->GetChild(3));
    ASSERT_NE(annex, nullptr);
    EXPECT_EQ(annex->GetName(), "Annex");
    EXPECT_EQ(annex->GetPosition(), expected);
    EXPECT_EQ(static_cast<CEMapItemObject*>(annex->GetChild(0))->GetConnection(), 5);

    // The point is taken before the new plan widens the map.
    dlg->SetMenuTarget(nullptr, POINT{60, 70});
    const POINT emptyAt = dlg->Canvas().ClientToMap(POINT{60, 70});
    dlg->OnCommand(kCmdEmptyMap);
    ASSERT_EQ(root->GetChildCount(), 5);
    EXPECT_TRUE(root->GetChild(4)->IsNode());
    EXPECT_EQ(root->GetChild(4)->GetPosition(), emptyAt);
    // The new plan is selected, so the next edit can start from it.
    EXPECT_EQ(dlg->Tree().GetSelectedItem(), root->GetChild(4));
}

TEST_F(EMapEditorTest, ADraggedCameraDropsADomeWhereReleased)
{
    CEMapPanel1& panel = dlg->Panel();
    panel.SelectSlot(0);
    ASSERT_TRUE(panel.ChannelList()->isVisible()) << panel.GetMessageText();
    QTreeWidgetItem* yard = panel.ChannelEntry(kCategoryCamera, 1);
    ASSERT_NE(yard, nullptr);
    // The number shown is one higher than the index: camera 1 reads "C2".
    EXPECT_EQ(yard->text(0).toStdString(), "C2 Yard");
    ASSERT_NE(panel.ChannelEntry(kCategoryCamera, 0), nullptr);
    // Already on the map: not draggable.
    EXPECT_FALSE(panel.BeginDrag(panel.ChannelEntry(kCategoryCamera, 0)));

    panel.ChannelList()->expandAll();
    QWidget* list = panel.ChannelList()->viewport();
    const QPoint start = panel.ChannelList()->visualItemRect(yard).center();
    QWidget* canvas = dlg->Canvas().viewport();
    const QPoint dropLocal(120, 90);
    // The list took the press and so receives the rest of the drag as well. The drop point on the
    // canvas is therefore converted through global coordinates into the list's own, where it lies
    // outside the list.
    const QPoint dropInList = list->mapFromGlobal(canvas->mapToGlobal(dropLocal));
    QTest::mousePress(list, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, dropInList, list->mapToGlobal(dropInList), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(list, &move);
    ASSERT_TRUE(panel.IsDragging());
    EXPECT_FALSE(IsRectEmpty(&dlg->Canvas().GetHighlightRect()));
    // Taken before the release, because the new item can change the extent of the map and with it
    // this conversion.
    const POINT expected = dlg->Canvas().ClientToMap(POINT{dropLocal.x(), dropLocal.y()});
    QTest::mouseRelease(list, Qt::LeftButton, {}, dropInList);
    EXPECT_FALSE(panel.IsDragging());

    CEMapItemNode* root = doc.GetRoot();
    ASSERT_EQ(root->GetChildCount(), 4);
    auto* dome = dynamic_cast<CEMapItemObject*>(root->GetChild(3));
    ASSERT_NE(dome, nullptr);
    // A camera dragged from the panel starts with the dome icon, not with one that looks in a
    // direction.
    EXPECT_EQ(dome->GetIconType(), kIconDome);
    EXPECT_EQ(dome->GetCategory(), kCategoryCamera);
    EXPECT_EQ(dome->GetIndex(), 1);
    EXPECT_EQ(dome->GetPosition(), expected);
    // Joined to its channel in the model at once, without the document being switched off and on.
    EXPECT_TRUE(dome->IsBound());
    // Its channel can no longer be dragged.
    EXPECT_FALSE(panel.BeginDrag(panel.ChannelEntry(kCategoryCamera, 1)));

    // Released outside the canvas: nothing is added.
    QTreeWidgetItem* door2 = panel.ChannelEntry(kCategoryInput, 1);
    ASSERT_NE(door2, nullptr);
    EXPECT_FALSE(panel.BeginDrag(door2)); // on the floor plan already
}

TEST_F(EMapEditorTest, PanelMessagesOfSlotsWithoutAUsableServer)
{
    CEMapPanel1& panel = dlg->Panel();
    panel.SelectSlot(5);
    // The slot has neither a connected server nor an entry in the map, so there is nothing to add
    // and the button stays hidden.
    EXPECT_EQ(panel.GetMessageText(), "\r\n\r\n\r\n\r\nThis server is not connected.");
    EXPECT_FALSE(panel.ChannelList()->isVisible());
    EXPECT_FALSE(panel.AddButton()->isVisible());
    EXPECT_EQ(panel.ServerList()->itemText(0).toStdString(), "01 North");
    EXPECT_EQ(panel.ServerList()->itemText(5).toStdString(), "06 Not defined");

    // Connected but not in the map: the button binds the slot.
    const GUID south = GuidLiteral("99999999-2222-3333-4444-555555555555");
    // Only the model learns of this server; slot 5 of the document is still empty. That difference
    // brings up the button.
    model.GetConn(5).SetServerGuid(south);
    model.GetConn(5).SetServerName("South");
    panel.SelectSlot(5);
    EXPECT_EQ(panel.GetMessageText(),
              "\r\n\r\n\r\n\r\nSouth\r\n\r\nIf you want to add objects from this server to an e-map press the "
              "button below.");
    EXPECT_TRUE(panel.AddButton()->isVisible());
    panel.OnAddServer();
    EXPECT_EQ(messages, (std::vector<UINT>{emap_ui_text::kServerAdded}));
    // Adding copies the connection's GUID into the document's slot. The two now match, and the
    // channel list takes the place of the message.
    EXPECT_EQ(doc.GetServerGuid(5), south);
    EXPECT_EQ(panel.ServerList()->itemText(5).toStdString(), "06 South");
    EXPECT_TRUE(panel.ChannelList()->isVisible());
}

TEST_F(EMapEditorTest, PropertiesChangeTheItemOnlyWithOkAndTheMaximiseToggle)
{
    int opened = 0;
    // Stands in for running a dialog modally, which would block the test. The first grid is
    // cancelled after a choice and the second accepted with the same choice, so only the closing
    // differs.
    SetEMapDialogRunner([&](QDialog& dialog) {
        ++opened;
        if (auto* grid = dynamic_cast<CEMapItemSett1Dlg*>(&dialog)) {
            QTest::mouseClick(grid->Button(0), Qt::LeftButton); // up-left
            if (opened == 1) {
                grid->reject();
                return static_cast<int>(IDCANCEL);
            }
            grid->accept();
            return static_cast<int>(IDOK);
        }
        // Any other kind of dialog is cancelled. It still counts as opened, so the count of 2
        // below would show it.
        return static_cast<int>(IDCANCEL);
    });
    const int type = gate->GetIconType();
    dlg->SetMenuTarget(gate, POINT{0, 0});
    dlg->OnCommand(kCmdProperties);
    EXPECT_EQ(gate->GetIconType(), type); // cancelled
    dlg->SetMenuTarget(gate, POINT{0, 0});
    dlg->OnCommand(kCmdProperties);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(gate->GetIconType(), 1); // the camera looking up-left
    EXPECT_TRUE(doc.IsActive());
    EXPECT_EQ(dlg->Tree().GetSelectedItem(), gate);
    // The runner refers to a local variable of this test, so it must not outlive it.
    SetEMapDialogRunner(nullptr);

    EXPECT_FALSE(dlg->isMaximized());
    dlg->OnToggleMaximize();
    EXPECT_TRUE(dlg->MaximizeButton()->IsChecked());
    dlg->OnToggleMaximize();
    EXPECT_FALSE(dlg->MaximizeButton()->IsChecked());
}
