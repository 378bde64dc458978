// The settings dialog, its pages and the settings guard, on the client tree
// with a throw-away registry, fake monitors and printers and a fake power
// service (no test can restart the machine).
#include "client/core/PhotoSettings.h"
#include "client/core/RegionalSettings.h"
#include "client/core/SystemSettings.h"
#include "client/display/DisplayFactory.h"
#include "client/ui/dialogs/settings/AboutDlg.h"
#include "client/ui/dialogs/settings/LayoutListDlg.h"
#include "client/ui/dialogs/settings/SettDlg.h"
#include "client/ui/dialogs/settings/SettPanels.h"
#include "client/ui/dialogs/settings/SettingsAccess.h"
#include "client/ui/dialogs/settings/SettingsResources.h"
#include "client/ui/testing/CamDlgTestSupport.h"
#include "controls/CustomButton.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "platform/sys/SystemPower.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTableWidget>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The operator's entries, one per prompt round; the list's end is Cancel.
struct FakePrompts {
    // Used up from the front. With "guess" and "secret" against a stored "secret", asked ends at 2
    // and the prompt returns TRUE; with "guess" alone it ends at 1 and returns FALSE.
    std::vector<std::string> entries;
    std::vector<std::string> newPasswords;  // one per "choose"; the end is Cancel
    // Counts typed entries, not calls: a prompt that finds the list empty is a Cancel and leaves
    // asked at 0.
    int asked = 0;
    // Counts calls, so a cancelled choice of a new password counts too, unlike in asked.
    int chosen = 0;
    // Both lambdas capture this, so the object must stay alive and in place for as long as the
    // installed prompts can be called.
    void Install()
    {
        SetSettingsPasswordPrompts(SettingsPasswordPrompts{
            [this](const std::string& stored, QWidget*) -> BOOL {
                // The prompt asks again after a wrong entry.
                while (!entries.empty()) {
                    ++asked;
                    const std::string entry = entries.front();
                    entries.erase(entries.begin());
                    if (entry == stored)
                        return TRUE;
                }
                return FALSE;
            },
            [this](std::string& password, QWidget*) {
                ++chosen;
                if (newPasswords.empty())
                    return false;
                password = newPasswords.front();
                newPasswords.erase(newPasswords.begin());
                return true;
            }});
    }
};

class SettDlgTest : public CamDlgFixture {
protected:
    void SetUp() override
    {
        CamDlgFixture::SetUp();
        // An ofstream creates no directories, so without this AddLanguage would write nothing and
        // its languages would be absent from the list.
        std::filesystem::create_directories(m_program.Path() + "/lang");
    }
    void TearDown() override
    {
        // The installed prompts are global and point into a FakePrompts local to a test, so they
        // are replaced by empty ones before the next test.
        SetSettingsPasswordPrompts({});
        CamDlgFixture::TearDown();
    }
    CSystemSettings& System() { return core->GetSystem()->GetSettings(); }
    CPhotoSettings& Photo() { return core->GetPhotos()->GetSettings(); }
    CRegionalSettings& Regional() { return gui->GetRegionalSettings(); }
    // The content is a single letter, not a loadable library. The file name alone brings a
    // language into the list, and the program goes on running in English.
    void AddLanguage(const char* code) { std::ofstream(m_program.Path() + "/lang/zemc_lang_" + code + ".so") << "x"; }
    static std::string Program()
    {
        std::string program;
        GetProgramPath(program);
        return program;
    }
    static std::string Shell()
    {
        std::string shell;
        GetWinlogonShell(shell);
        return shell;
    }

    // Declared before m_scopedPower, which takes its address: members are destroyed in reverse
    // order, so the fake outlives the object pointing to it.
    CFakeSystemPower m_power;
    CScopedSystemPower m_scopedPower{&m_power};
};

}  // namespace

TEST_F(SettDlgTest, GuardAsksOnlyWhenProtectedAndAPasswordIsSet)
{
    Build();
    // The asked column tells a pass without a prompt (0) from a pass after one. "right at once"
    // leaves its second entry unread, so it counts 1. With protection on, a password stored and no
    // prompt installed, access is refused.
    const struct {
        const char* what;
        BOOL protect;
        const char* stored;
        std::vector<std::string> entries;
        bool installPrompt;
        BOOL expected;
        int asked;
    } cases[] = {
        {"protection off", FALSE, "secret", {}, true, TRUE, 0},
        {"empty password", TRUE, "", {}, true, TRUE, 0},
        {"wrong then right", TRUE, "secret", {"guess", "secret"}, true, TRUE, 2},
        {"right at once", TRUE, "secret", {"secret", "unused"}, true, TRUE, 1},
        {"cancelled", TRUE, "secret", {"guess"}, true, FALSE, 1},
        {"no prompt installed", TRUE, "secret", {}, false, FALSE, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        System().SetArchQuestion(c.protect);
        System().SetArchFiles(c.stored);
        FakePrompts prompts;
        prompts.entries = c.entries;
        if (c.installPrompt)
            prompts.Install();
        else
            SetSettingsPasswordPrompts({});
        EXPECT_EQ(CheckSettingsAccess(&System()), c.expected);
        EXPECT_EQ(prompts.asked, c.asked);
    }
}

// The program's own language (its built-in English texts) and those with a
// library in lang/; the language in use is preselected (the program's own
// while no library is loaded, whatever the settings name), and OK without a
// change stores nothing.
TEST_F(SettDlgTest, LanguagesAreTheProgramsOwnAndThoseWithALibraryInLang)
{
    Build();
    // Language 3 is stored although lang/ is still empty, so the list can offer nothing but the
    // built-in English.
    Regional().SetLanguage(3);
    {
        CSettDlg dialog(root);
        ASSERT_EQ(dialog.GeneralPage()->Languages()->count(), 1);
        EXPECT_EQ(dialog.GeneralPage()->Languages()->currentText(), "ENGLISH");
        dialog.SetSaveTree([] {});
        dialog.OnOK();
        EXPECT_EQ(Regional().GetLanguage(), 3) << "OK without a change leaves the language";
    }
    AddLanguage("de");
    AddLanguage("pl");
    AddLanguage("xx");  // no such language
    // With 1 stored the box still shows English, entry 0. If OK simply wrote the entry shown, the
    // stored 1 would turn into 0, so an untouched box must leave the setting alone.
    for (int stored : {0, 1, 3}) {
        SCOPED_TRACE(stored);
        Regional().SetLanguage(stored);
        CSettDlg dialog(root);
        QComboBox* languages = dialog.GeneralPage()->Languages();
        ASSERT_EQ(languages->count(), 3);
        EXPECT_EQ(languages->itemText(0), "ENGLISH");
        EXPECT_EQ(languages->itemData(0).toInt(), 0);
        EXPECT_EQ(languages->itemText(1), "DEUTSCH");
        EXPECT_EQ(languages->itemData(1).toInt(), 1);
        EXPECT_EQ(languages->itemText(2), "POLSKI");
        EXPECT_EQ(languages->currentIndex(), 0) << "the language in use is preselected";
        dialog.SetSaveTree([] {});
        dialog.OnOK();
        EXPECT_EQ(Regional().GetLanguage(), stored) << "OK without a change changes nothing";
    }
    // German chosen, and English chosen back (the program still runs in
    // English: the new language comes with the next start).
    for (int chosen : {1, 0}) {
        CSettDlg dialog(root);
        QComboBox* languages = dialog.GeneralPage()->Languages();
        languages->setCurrentIndex(languages->findData(chosen));
        // In Qt, setCurrentIndex does not emit activated, which stands for a choice by the user,
        // so the test emits it itself. In the second round English is already the current entry
        // and the index does not change: this signal alone tells the dialog that 0 was chosen over
        // the stored 1.
        emit languages->activated(languages->currentIndex());
        dialog.SetSaveTree([] {});
        dialog.OnOK();
        EXPECT_EQ(Regional().GetLanguage(), chosen);
    }
}

TEST_F(SettDlgTest, ArchiveMonitorIsClampedToTheMonitorsThere)
{
    Build();
    // The stored monitor counts from 0 and is cut to the last one there: 5 with two monitors
    // selects index 1, and 7 with one monitor selects index 0. A value in range, such as 1 of 3,
    // stays as it is.
    const struct {
        int monitors;
        DWORD stored;
        int items, selected;
    } cases[] = {{2, 5, 2, 1}, {1, 0, 1, 0}, {3, 1, 3, 1}, {1, 7, 1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        SetMonitorCount(c.monitors);
        System().SetArchMonitor(c.stored);
        CSettDlg dialog(root);
        QComboBox* monitors = dialog.GeneralPage()->Monitors();
        EXPECT_EQ(monitors->count(), c.items);
        EXPECT_EQ(monitors->currentIndex(), c.selected);
        EXPECT_EQ(monitors->itemText(0), "MONITOR 1");
    }
}

TEST_F(SettDlgTest, PrinterIsPreselectedByPrefixAndAlwaysAskStoresNone)
{
    Build();
    // Entry 0 of the box is "Always ask", so a printer's entry is its place in this list plus one.
    // The match ignores case and takes the first hit: "OFFICE" gives 1, while "office c" fits only
    // the third printer and gives 3. An empty or unknown name gives 0.
    m_fakes.printing.printers = {"Office Laser", "Hall Jet", "office color"};
    const struct {
        const char* stored;
        int selected;
    } cases[] = {{"", 0}, {"Hall", 2}, {"OFFICE", 1}, {"office c", 3}, {"Garage", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Photo().SetPrinter(c.stored);
        CSettDlg dialog(root);
        QComboBox* printers = dialog.PhotosPage()->Printers();
        ASSERT_EQ(printers->count(), 4);
        EXPECT_EQ(printers->itemText(0), "Always ask");
        EXPECT_EQ(printers->currentIndex(), c.selected);
        // The orientation belongs to a fixed printer, so it is enabled only when one is selected.
        EXPECT_EQ(dialog.PhotosPage()->Orientations()->isEnabled(), c.selected > 0);
    }

    Photo().SetPrinter("Hall Jet");
    CSettDlg dialog(root);
    // Entry 0 must be stored as an empty name, not as its text, or the next opening would search
    // for a printer called "Always ask".
    dialog.PhotosPage()->Printers()->setCurrentIndex(0);
    EXPECT_FALSE(dialog.PhotosPage()->Orientations()->isEnabled());
    dialog.SetSaveTree([] {});
    dialog.OnOK();
    EXPECT_EQ(Photo().GetPrinter(), "");
}

TEST_F(SettDlgTest, OkStoresEveryPageAndSavesBeforeAskingToRestart)
{
    Build();
    m_fakes.printing.printers = {"Office Laser"};
    ASSERT_TRUE(IsTaskManagerEnabled());
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        // The shell is emptied in both rounds, so the click below is a real change each time and
        // raises the restart question. Protection, scale and power requests are reset as well, so
        // the second round can't pass on values left by the first.
        SetWinlogonShell("");
        System().SetArchQuestion(FALSE);
        Photo().SetScale(10);
        m_power.requests.clear();
        std::vector<std::string> log;
        CSettDlg dialog(root);
        dialog.GeneralPage()->SystemShell()->click();
        ASSERT_TRUE(dialog.GeneralPage()->SystemShell()->IsChecked());
        dialog.GeneralPage()->DateFormats()->setCurrentIndex(2);
        // The scale is stored as a value of its own, not as the index: entry 2 is expected as 3
        // below, while entry 2 of the date formats is stored as 2.
        dialog.PhotosPage()->Scales()->setCurrentIndex(2);
        dialog.PhotosPage()->Printers()->setCurrentIndex(1);
        dialog.PhotosPage()->Folder()->setText("/srv/photos");
        // Set directly instead of clicked, because a click goes through the password prompts and
        // this test installs none.
        dialog.SettingsPage()->Protect()->SetCheck(TRUE);
        // The checks sit inside the callback because it runs in the middle of OnOK. Checked after
        // OnOK, the values would not show that the pages were stored before the tree was saved.
        dialog.SetSaveTree([&] {
            // Every page is stored by now.
            EXPECT_EQ(Regional().GetDate(), 2);
            EXPECT_EQ(Photo().GetScale(), 3);
            EXPECT_EQ(Photo().GetPrinter(), "Office Laser");
            EXPECT_EQ(Photo().GetFolder(), "/srv/photos");
            EXPECT_TRUE(System().GetArchQuestion());
            EXPECT_EQ(Shell(), Program());
            log.push_back("save");
        });
        dialog.SetQuestion([&](UINT id) {
            log.push_back("ask " + std::to_string(id));
            // No restart may be requested while the question is still open.
            EXPECT_TRUE(m_power.requests.empty());
            return answer;
        });
        dialog.OnOK();
        EXPECT_EQ(dialog.result(), IDOK);
        // The shared log proves the order: one save, then one question. A save after the question
        // could be lost to the restart.
        EXPECT_EQ(log, (std::vector<std::string>{"save", "ask 461"}));
        EXPECT_EQ(m_power.requests, answer == IDYES ? std::vector<bool>{true} : std::vector<bool>{});
    }

    // Unchanged shell: no question. Unchecking removes the value, whatever
    // shell had been set before this program.
    for (const std::string& before : {std::string("/usr/bin/kiosk-shell"), Program()}) {
        SCOPED_TRACE(before);
        SetWinlogonShell(before);
        int questions = 0;
        CSettDlg dialog(root);
        dialog.SetSaveTree([] {});
        // The comma counts the question and then returns IDNO, so no restart is requested here.
        dialog.SetQuestion([&](UINT) { return ++questions, IDNO; });
        const bool wasProgram = before == Program();
        EXPECT_EQ(dialog.GeneralPage()->SystemShell()->IsChecked() != FALSE, wasProgram);
        if (wasProgram)
            dialog.GeneralPage()->SystemShell()->click();
        dialog.OnOK();
        EXPECT_EQ(questions, wasProgram ? 1 : 0);
        EXPECT_EQ(Shell(), wasProgram ? std::string() : before);
    }
}

TEST_F(SettDlgTest, SystemKeysFollowTheToggle)
{
    Build();
    // The rounds build on each other: the first disables the system keys, the second finds them
    // disabled and enables them again.
    for (bool disable : {true, false}) {
        CSettDlg dialog(root);
        // The box means "disabled", so it is the inverse of IsTaskManagerEnabled. A click only
        // toggles, hence the comparison with the wanted state before clicking.
        EXPECT_EQ(dialog.GeneralPage()->SystemKeys()->IsChecked() != FALSE, !IsTaskManagerEnabled());
        if ((dialog.GeneralPage()->SystemKeys()->IsChecked() != FALSE) != disable)
            dialog.GeneralPage()->SystemKeys()->click();
        dialog.SetSaveTree([] {});
        dialog.OnOK();
        EXPECT_EQ(IsTaskManagerEnabled() != FALSE, !disable);
    }
}

TEST_F(SettDlgTest, CancelStoresNothing)
{
    Build();
    m_fakes.printing.printers = {"Office Laser"};
    // Every setting checked at the end gets a known value first, different from what the dialog is
    // given below.
    SetWinlogonShell("");
    Regional().SetDate(0);
    Photo().SetFolder("/old");
    System().SetArchQuestion(FALSE);
    System().SetArchFiles("");
    FakePrompts prompts;
    // The stored password is empty, so the click on the protection box asks for no current one and
    // takes "fresh" as the new one.
    prompts.newPasswords = {"fresh"};
    prompts.Install();
    bool saved = false;
    {
        CSettDlg dialog(root);
        dialog.SetSaveTree([&] { saved = true; });
        dialog.GeneralPage()->DateFormats()->setCurrentIndex(1);
        dialog.GeneralPage()->SystemShell()->click();
        dialog.GeneralPage()->SystemKeys()->click();
        dialog.PhotosPage()->Folder()->setText("/new");
        dialog.SettingsPage()->Protect()->click();
        EXPECT_TRUE(dialog.SettingsPage()->Protect()->IsChecked());
        // The new password is held by the page until OK; the stored one is still empty after the
        // Cancel.
        EXPECT_EQ(dialog.SettingsPage()->GetPassword(), "fresh");
        dialog.done(IDCANCEL);
    }
    // The dialog is already destroyed here, so a write from its destructor would be noticed as
    // well.
    EXPECT_FALSE(saved);
    EXPECT_EQ(Regional().GetDate(), 0);
    EXPECT_EQ(Photo().GetFolder(), "/old");
    EXPECT_FALSE(System().GetArchQuestion());
    EXPECT_EQ(System().GetArchFiles(), "");
    EXPECT_EQ(Shell(), "");
    EXPECT_TRUE(IsTaskManagerEnabled());
}

TEST_F(SettDlgTest, ProtectionAsksTheCurrentPasswordFirst)
{
    Build();
    // The current password is asked for first, if one is stored, and a new one only when switching
    // on. "on, current password cancelled" therefore never reaches "pw3" (chosen 0), and "off"
    // leaves "pw4" unused and keeps "old" stored. In "off refused" the prompt is cancelled at
    // once, which counts as asked 0.
    const struct {
        const char* what;
        BOOL on;
        const char* stored;
        std::vector<std::string> entries, newPasswords;
        bool checkedAfter;
        const char* passwordAfter;
        int asked, chosen;
    } cases[] = {
        {"on without a password: only the new one", FALSE, "", {}, {"pw1"}, true, "pw1", 0, 1},
        {"on: the current, then the new one", FALSE, "old", {"old"}, {"pw2"}, true, "pw2", 1, 1},
        {"on, new password cancelled", FALSE, "old", {"old"}, {}, false, "old", 1, 1},
        {"on, current password cancelled", FALSE, "old", {"bad"}, {"pw3"}, false, "old", 1, 0},
        {"off: the current password only", TRUE, "old", {"old"}, {"pw4"}, false, "old", 1, 0},
        {"off refused", TRUE, "old", {}, {}, true, "old", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        System().SetArchQuestion(c.on);
        System().SetArchFiles(c.stored);
        FakePrompts prompts;
        prompts.entries = c.entries;
        prompts.newPasswords = c.newPasswords;
        prompts.Install();
        CSettDlg dialog(root);
        EXPECT_EQ(dialog.SettingsPage()->Protect()->IsChecked(), c.on);
        dialog.SettingsPage()->Protect()->click();
        // Checked twice: here the page has to show the outcome right after the click, with a
        // refused change back at its old state, and after OnOK the settings must hold the same
        // outcome.
        EXPECT_EQ(dialog.SettingsPage()->Protect()->IsChecked() != FALSE, c.checkedAfter);
        EXPECT_EQ(dialog.SettingsPage()->GetPassword(), c.passwordAfter);
        EXPECT_EQ(prompts.asked, c.asked);
        EXPECT_EQ(prompts.chosen, c.chosen);
        dialog.SetSaveTree([] {});
        dialog.OnOK();
        EXPECT_EQ(System().GetArchQuestion() != FALSE, c.checkedAfter);
        EXPECT_EQ(System().GetArchFiles(), c.passwordAfter);
    }
}

TEST_F(SettDlgTest, DisplayTypesAreTheFactorysModes)
{
    Build();
    IDisplayFactory* factory = display->GetDisplayFactory();
    ASSERT_NE(factory, nullptr);
    // Starting from mode 0 makes the later choice of entry 1 a real change.
    factory->SetMode(0);
    CSettDlg dialog(root);
    QComboBox* types = dialog.GeneralPage()->DisplayTypes();
    // An assertion, because the loop below uses the box's index to ask the factory for a mode
    // name.
    ASSERT_EQ(types->count(), factory->GetModeCount());
    for (int i = 0; i < types->count(); ++i)
        EXPECT_EQ(types->itemText(i).toStdString(), factory->GetModeName(i));
    EXPECT_EQ(types->currentIndex(), 0);
    types->setCurrentIndex(1);
    dialog.SetSaveTree([] {});
    dialog.OnOK();
    EXPECT_EQ(factory->GetMode(), 1);
}

// The windows as the operator sees them: every page lays its controls
// inside the dialog. With ZEM_SCREENSHOT_DIR set the pictures of docs/ are
// saved there.
TEST_F(SettDlgTest, WindowsShowTheirControlsInsideTheDialog)
{
    Build();
    AddLanguage("en");
    AddLanguage("de");
    SetMonitorCount(2);
    m_fakes.printing.printers = {"Office Laser", "Hall Jet"};
    Photo().SetFolder("/var/lib/zemora/photos");
    // The prefix "hall" preselects "Hall Jet", so the photo page is shown with its orientation box
    // enabled.
    Photo().SetPrinter("hall");
    const char* dir = std::getenv("ZEM_SCREENSHOT_DIR");
    // Pending events are processed before the grab so that layout and painting are finished.
    // Without the variable dir is null: the window is still drawn and the picture checked, but no
    // file is written.
    auto save = [dir](QWidget& window, const char* name) {
        window.show();
        window.repaint();
        QCoreApplication::processEvents();
        const QImage shot = window.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        if (dir)
            EXPECT_TRUE(shot.save(QString::fromUtf8(dir) + "/" + name));
    };
    // Only direct children are compared, since geometry() is relative to the parent and would not
    // fit the window's rectangle for deeper ones. isVisibleTo works before the window is shown and
    // leaves out what is hidden on purpose, such as controls of another page.
    auto inside = [](QWidget& window) {
        for (QWidget* child : window.findChildren<QWidget*>())
            if (child->isVisibleTo(&window) && child->parentWidget() == &window)
                EXPECT_TRUE(window.rect().contains(child->geometry())) << child->metaObject()->className();
    };

    CSettDlg dialog(root);
    const char* pages[3] = {"settings-general.png", "settings-photos.png", "settings-password.png"};
    for (int page = 0; page < 3; ++page) {
        dialog.Tabs().SelectPage(page);
        inside(dialog);
        save(dialog, pages[page]);
    }
    dialog.done(IDCANCEL);

    std::vector<CDisplayLayout> layouts;
    const char* names[] = {"Entrance", "Parking", "Warehouse", "All floors"};
    const int patterns[] = {1, 4, 2, 7};
    for (int i = 0; i < 4; ++i) {
        CDisplayLayout layout(patterns[i], 0);
        layout.SetName(names[i]);
        layout.SetTime(5 + 5 * i);
        layouts.push_back(layout);
    }
    // The list is filled before the dialog is built on it, so the layouts are there when it opens.
    display->GetLayoutList()->SetLayouts(layouts);
    CLayoutListDlg list(display);
    SelectListItem(list.List(), 1);
    inside(list);
    save(list, "layout-manager.png");
    list.done(IDCANCEL);

    CAboutDlg about;
    inside(about);
    save(about, "about-box.png");
}

TEST_F(SettDlgTest, BrowsePutsTheChosenFolderIntoTheEditAndCancelKeepsIt)
{
    Build();
    Photo().SetFolder("/old/photos");
    CSettDlg dialog(root);
    QLineEdit* folder = dialog.PhotosPage()->Folder();
    EXPECT_EQ(folder->text(), "/old/photos");
    // An empty optional stands for a cancelled picker, which must leave the edit as it was rather
    // than clear it.
    m_fakes.dialogs.folder = std::nullopt;  // the operator cancels the picker
    dialog.PhotosPage()->OnBrowse();
    EXPECT_EQ(folder->text(), "/old/photos");
    m_fakes.dialogs.folder = "/srv/new photos";
    // The second pick changes only the edit. The setting keeps the old folder until OnOK stores
    // it.
    dialog.PhotosPage()->OnBrowse();
    EXPECT_EQ(folder->text(), "/srv/new photos");
    EXPECT_EQ(Photo().GetFolder(), "/old/photos") << "stored on OK only";
    dialog.SetSaveTree([] {});
    dialog.OnOK();
    EXPECT_EQ(Photo().GetFolder(), "/srv/new photos");
}
