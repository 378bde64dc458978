// The address-book dialog on working copies of the real book and groups,
// in a temporary registry: server naming and renaming, groups and their
// numbers, the checks and the order of "OK", "Cancel", the storage modes and
// the options reaching the reachability table.

#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/connection/AddressDlg.h"
#include "client/ui/dialogs/connection/AddressPanel3.h"
#include "client/ui/testing/DialogTestSupport.h"
#include "controls/CustomButton.h"
#include "framework/Md5.h"
#include "framework/RegStorage.h"
#include "framework/Uuid.h"
#include "platform/dialup/FakeDialup.h"
#include "platform/sys/Privileges.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Drives the address-book dialog through its own widgets and compares the places where an edit can
// show up: the dialog's working copies, the network's live book and groups, freshly loaded stored
// copies and the settings sets in the registry. A test seeds the live data first and then builds
// CAddressDlg, because the dialog works on copies of what it finds. Clicks change the working
// copies, and OK is the step that carries them further. A ModalScript must hold its answer before
// the click that opens a message box, since that click does not return until the box is closed.
CAddress1 Entry(const std::string& name)
{
    CAddress1 r;
    UuidNew(&r.m_id);
    r.m_name = name;
    r.m_login = "op";
    r.m_password = "pw";
    r.m_host = "10.0.0.1";
    return r;
}

// The names fill the slots from 0 upward, so the position in the list is the slot index. A "" in
// the list stands for an unused slot between used ones.
CAddressGroup Group(const std::string& name, int number, std::vector<std::string> names = {})
{
    CAddressGroup g;
    g.SetName(name);
    g.SetNumber(number);
    for (size_t i = 0; i < names.size(); ++i)
        g.SetItem(static_cast<int>(i), names[i]);
    return g;
}

// Flattens the book in its own order, so that one comparison checks the count, the names and their
// sequence together.
std::vector<std::string> Names(const CAddressBook1& book)
{
    std::vector<std::string> out;
    for (int i = 0; i < book.GetCount(); ++i)
        out.push_back(book.GetAt(i).m_name);
    return out;
}

// Reads only the first count slots. An unused slot comes back as "", so a gap stays visible in the
// comparison instead of closing up.
std::vector<std::string> Slots(const CAddressGroup& g, int count)
{
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(g.GetItem(i));
    return out;
}

// Holds a running client core for one test. The holder owns the core and network is a borrowed
// pointer into it, so Book() and Groups() are the live objects that the dialog copies from and
// publishes to.
class AddressDlgTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The override is put back to -1 before and after the test, so an answer of 0 or 1 forced
        // by the mode test does not reach the next one.
        SetUserAnAdminOverride(-1);
        holder = std::make_unique<CAppcHolder>(&environment);
        network = holder->GetAppc()->GetCore()->GetNetwork();
    }
    void TearDown() override
    {
        // The core goes before the base class tears down its part, in the reverse order of SetUp.
        // After this line network points at nothing usable.
        holder.reset();
        SetUserAnAdminOverride(-1);
        DialogTest::TearDown();
    }
    // Writes the storage mode under the user's hive while the core is already running. Call it
    // before building the dialog: the mode test changes it between dialogs on the same core and
    // expects the next dialog to follow.
    void SetMode(DWORD mode)
    {
        CRegStorage fixed(HKEY_CURRENT_USER, kClientSettingsKey, "");
        fixed.WriteDword("settings_key", mode);
    }
    CAddressBook1& Book() { return *network->GetAddressBook(); }
    CAddressGroupList& Groups() { return *network->GetGroups(); }
    // Types into a field as the operator does, then leaves it.
    static void Retype(QLineEdit* edit, int backspaces, const QString& text)
    {
        edit->setFocus();
        // Moves the cursor to the end without selecting, so the backspaces take characters off the
        // tail. With "Gate West", 5 backspaces and " East", the field passes through "Gate" and
        // ends as "Gate East".
        edit->end(false);
        for (int i = 0; i < backspaces; ++i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        // Key clicks raise textEdited as real typing does, which setText would not.
        QTest::keyClicks(edit, text);
    }
    // Raises the signal directly, so the result does not depend on whether keyboard focus really
    // moves in the test environment.
    static void Leave(QLineEdit* edit) { emit edit->editingFinished(); }

    // Declared before the holder, which is given its address, so it is also destroyed after the
    // holder.
    CAppEnvironment environment;
    std::unique_ptr<CAppcHolder> holder;
    CAppcCoreNetwork* network = nullptr;
};

// A new server is called "New item", and a star is added for as long as the name is taken: the
// second click finds "New item" used and gives "New item*", the third finds both used and gives
// "New item**".
TEST_F(AddressDlgTest, NewServersGetNamesOfTheirOwn)
{
    Book().Add(Entry("North"));
    CAddressDlg dlg(network);
    CAddressPanel1* page = dlg.GetServersPage();
    ASSERT_NE(page, nullptr);
    for (int i = 0; i < 3; ++i)
        page->GetAddButton()->click();
    EXPECT_EQ(Names(dlg.GetWorkingBook()),
              (std::vector<std::string>{"North", "New item", "New item*", "New item**"}));
    // "North" is row 0, so the third added entry is row 3.
    EXPECT_EQ(GetSelectedListItem(page->GetList()), 3) << "the new entry is selected";
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "New item**");
    EXPECT_EQ(page->GetPortEdit()->text().toStdString(), "9000");
    EXPECT_EQ(Names(Book()), std::vector<std::string>{"North"}) << "the live book waits for OK";
}

TEST_F(AddressDlgTest, FieldsShowAndStoreTheSelectedEntry)
{
    CAddress1 e = Entry("North");
    // Two speed bits at once, value 10. The list can show only one position, and the test expects
    // that of bit 8.
    e.m_speed = 2 | 8;
    e.m_synopticCheck = 0;
    Book().Add(e);
    CAddressDlg dlg(network);
    CAddressPanel1* page = dlg.GetServersPage();
    // Nothing selected: typing stores nothing.
    page->GetHostEdit()->setText("ignored");
    EXPECT_EQ(dlg.GetWorkingBook().GetAt(0).m_host, "10.0.0.1");
    page->SelectRow(0);
    // Row 0 is selected first so that the fields hold its values. Going back to no row must then
    // empty them, which an untouched form would not prove.
    page->SelectRow(-1);
    EXPECT_FALSE(page->GetDeleteButton()->isEnabled()) << "no row";
    EXPECT_FALSE(page->GetHostEdit()->isEnabled());
    EXPECT_TRUE(page->GetHostEdit()->text().isEmpty());
    // The entry has the check off, so a tick here is the state of the empty form and not a
    // leftover of row 0.
    EXPECT_TRUE(page->GetSynopticCheck()->isChecked());

    page->SelectRow(0);
    EXPECT_TRUE(page->GetDeleteButton()->isEnabled());
    EXPECT_EQ(page->GetSpeedList()->currentIndex(), 3) << "the last of bits 2, 4, 8 that is set";
    EXPECT_FALSE(page->GetSynopticCheck()->isChecked());
    EXPECT_EQ(page->GetPasswordEdit()->echoMode(), QLineEdit::Password);
    // No editingFinished is sent for these three fields: they reach the working entry as soon as
    // they change, unlike a name on its way to the groups.
    page->GetLoginEdit()->setText("anna");
    page->GetSpeedList()->setCurrentIndex(1);
    page->GetSynopticCheck()->setChecked(true);
    const CAddress1& stored = dlg.GetWorkingBook().GetAt(0);
    EXPECT_EQ(stored.m_login, "anna");
    // Position 1 stores 2 in place of the old 10; the former bits are not merged in.
    EXPECT_EQ(stored.m_speed, 2u);
    EXPECT_EQ(stored.m_synopticCheck, 1);
    // Editing keeps the entry's id, so it still counts as the same server.
    EXPECT_TRUE(stored.SameId(e));
    EXPECT_EQ(page->GetList()->topLevelItem(0)->text(1).toStdString(), "anna");

    // The highest of the bits 2, 4 and 8 decides. 2 | 4 is 6 and gives position 2, 4 | 8 is 12 and
    // gives 3; 0, 1 and 16 contain none of them and fall back to position 0.
    struct Speed {
        DWORD bits;
        int position;
    } speeds[] = {{0, 0}, {1, 0}, {2, 1}, {4, 2}, {8, 3}, {2 | 4, 2}, {4 | 8, 3}, {16, 0}};
    for (const Speed& s : speeds)
        EXPECT_EQ(CAddressPanel1::SpeedPosition(s.bits), s.position) << s.bits;
}

// A kept password is a digest and is never shown: the field stays empty
// with a placeholder, editing the other fields keeps it, typing replaces it,
// and an entry without one shows no placeholder.
TEST_F(AddressDlgTest, PasswordFieldShowsAPlaceholderAndTypingReplacesTheKeptOne)
{
    CAddress1 kept = Entry("North");
    // Puts the entry in the state it has after an earlier save, with the digest record in place of
    // the typed text.
    kept.m_password = MakePasswordDigestRecord("old-pw");
    Book().Add(kept);
    CAddress1 none = Entry("South");
    none.m_password.clear();
    Book().Add(none);
    CAddressDlg dlg(network);
    dlg.show();
    CAddressPanel1* page = dlg.GetServersPage();
    QLineEdit* password = page->GetPasswordEdit();
    page->SelectRow(0);
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_FALSE(password->placeholderText().isEmpty());
    // Storing another field while the password field is empty must not write that emptiness over
    // the kept record.
    Retype(page->GetLoginEdit(), 0, "x");
    EXPECT_EQ(dlg.GetWorkingBook().GetAt(0).m_password, kept.m_password) << "untouched, the kept one stays";
    page->SelectRow(1);
    EXPECT_TRUE(password->placeholderText().isEmpty()) << "nothing kept, nothing shown";
    page->SelectRow(0);
    Retype(password, 0, "new-pw");
    EXPECT_EQ(dlg.GetWorkingBook().GetAt(0).m_password, "new-pw");
    // Six backspaces remove the six characters of "new-pw". An empty field means "no change" for
    // an entry with a kept password, so the old record comes back.
    Retype(password, 6, "");
    EXPECT_EQ(dlg.GetWorkingBook().GetAt(0).m_password, kept.m_password) << "emptied again: the kept one";
    // Typed once more, so that OK has a new password to save.
    Retype(password, 0, "new-pw");
    dlg.GetOkButton()->click();
    ASSERT_EQ(dlg.result(), IDOK);
    CAddressBook1 stored;
    stored.Load();
    ASSERT_EQ(stored.GetCount(), 2);
    // The working entry held the plain text "new-pw"; the digest takes its place on the way to
    // storage. The comparison works because the same password gives the same record again.
    EXPECT_EQ(stored.GetAt(0).m_password, MakePasswordDigestRecord("new-pw"));
    // An entry without a password stays empty and does not become the digest of an empty text.
    EXPECT_EQ(stored.GetAt(1).m_password, "");
}

// A name is applied to the groups once, when the field is left: a partial
// name that equals another server's would otherwise take its slots.
TEST_F(AddressDlgTest, RenameReachesTheGroupsOnceTheFieldIsLeft)
{
    Book().Add(Entry("Gate"));
    Book().Add(Entry("Gate West"));
    // Slots 0 and 2 name the server to be renamed, slot 1 the other one. Had the partial name
    // "Gate" been applied, all three would read alike and the next step would rename slot 1 too.
    Groups().Add(Group("site", 1, {"Gate West", "Gate", "Gate West"}));
    CAddressDlg dlg(network);
    CAddressPanel1* page = dlg.GetServersPage();
    dlg.show();
    page->SelectRow(1);
    // Five backspaces turn "Gate West" into exactly "Gate", the name of row 0, before " East" is
    // added.
    Retype(page->GetNameEdit(), 5, QStringLiteral(" East"));
    EXPECT_EQ(dlg.GetWorkingBook().GetAt(1).m_name, "Gate East") << "the entry follows the typing";
    EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 3), (std::vector<std::string>{"Gate West", "Gate", "Gate West"}))
        << "the groups wait for the field to be left";
    Leave(page->GetNameEdit());
    EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 3), (std::vector<std::string>{"Gate East", "Gate", "Gate East"}));

    // Cleared and left: "(unknown)"; a new name then takes those slots. A
    // change of row applies the name as leaving the field does.
    page->GetNameEdit()->clear();
    Leave(page->GetNameEdit());
    // A cleared name leaves a marker in the slot and not "", because "" is an unused slot and the
    // server would lose its place in the group.
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetItem(0), "(unknown)");
    Retype(page->GetNameEdit(), 0, QStringLiteral("Gate South"));
    // There is no Leave before this: the change of row has to apply the pending name to the old
    // row before the fields load the new one.
    page->SelectRow(0);
    EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 3), (std::vector<std::string>{"Gate South", "Gate", "Gate South"}));
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "Gate");
}

// Two servers' names cleared in one session and new ones typed, in either
// order: each server's slots follow its own new name.
TEST_F(AddressDlgTest, TwoClearedNamesKeepEachServersSlots)
{
    for (bool yardFirst : {true, false}) {
        SCOPED_TRACE(yardFirst);
        // Both rounds use the same live book and groups, so the entries of the first are removed
        // before the second adds its own.
        Book().RemoveAll();
        Groups().RemoveAll();
        Book().Add(Entry("Yard"));
        Book().Add(Entry("Depot"));
        // The two servers alternate, so slots handed to the wrong server show up at once in the
        // comparison.
        Groups().Add(Group("site", 1, {"Yard", "Depot", "Yard", "Depot"}));
        Groups().Add(Group("night", 2, {"Depot", "", "Yard"}));
        CAddressDlg dlg(network);
        CAddressPanel1* page = dlg.GetServersPage();
        dlg.show();
        // After this loop the four slots read the same, so their text no longer tells whose they
        // are. The dialog has to remember the owner of a slot apart from the name in it.
        for (int row : {0, 1}) {
            page->SelectRow(row);
            page->GetNameEdit()->clear();
            Leave(page->GetNameEdit());
        }
        EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 4),
                  (std::vector<std::string>{"(unknown)", "(unknown)", "(unknown)", "(unknown)"}));
        // The row and its new name travel together. With yardFirst the order is row 0 "Yard2",
        // then row 1 "Depot2"; otherwise row 1 "Depot2" comes first. The expected slots are the
        // same either way.
        const std::pair<int, const char*> order[2] = {{yardFirst ? 0 : 1, yardFirst ? "Yard2" : "Depot2"},
                                                      {yardFirst ? 1 : 0, yardFirst ? "Depot2" : "Yard2"}};
        for (const auto& [row, name] : order) {
            page->SelectRow(row);
            // No backspaces are needed: a cleared name shows as an empty field when its row is
            // selected again, not as "(unknown)".
            Retype(page->GetNameEdit(), 0, QString::fromLatin1(name));
            Leave(page->GetNameEdit());
        }
        EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 4),
                  (std::vector<std::string>{"Yard2", "Depot2", "Yard2", "Depot2"}));
        // The unused slot 1 stays "" and is not taken for one of the cleared names.
        EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(1), 3), (std::vector<std::string>{"Depot2", "", "Yard2"}));
    }
}

TEST_F(AddressDlgTest, DeleteMoveAndSortServers)
{
    for (const char* n : {"Charlie", "Alpha", "Bravo"})
        Book().Add(Entry(n));
    Groups().Add(Group("site", 1, {"Alpha", "Bravo", "Alpha"}));
    CAddressDlg dlg(network);
    CAddressPanel1* page = dlg.GetServersPage();
    dlg.show();
    // Row 1 is "Alpha", the server named in slots 0 and 2 of the group.
    page->SelectRow(1);
    {
        ModalScript script;
        // Answers the question with No first, to show that asking alone removes nothing. The block
        // ends the script, so the next question gets a script of its own.
        script.Then(AnswerNo());
        page->GetDeleteButton()->click();
        EXPECT_EQ(script.seen, std::vector<std::string>{"box:Are you sure you want to remove selected elements ?"});
        EXPECT_EQ(dlg.GetWorkingBook().GetCount(), 3);
    }
    {
        ModalScript script;
        script.Then(AcceptBox());
        page->GetDeleteButton()->click();
    }
    EXPECT_EQ(Names(dlg.GetWorkingBook()), (std::vector<std::string>{"Charlie", "Bravo"}));
    // The slots of the deleted server are emptied where they are. "Bravo" stays in slot 1, since
    // closing the gaps would move servers to other positions.
    EXPECT_EQ(Slots(dlg.GetWorkingGroups().GetAt(0), 3), (std::vector<std::string>{"", "Bravo", ""}));
    EXPECT_EQ(GetSelectedListItem(page->GetList()), -1);

    page->SelectRow(1);
    page->GetUpButton()->click();
    EXPECT_EQ(Names(dlg.GetWorkingBook()), (std::vector<std::string>{"Bravo", "Charlie"}));
    // The selection moves with the entry, so a second click on Up acts on the same server.
    EXPECT_EQ(GetSelectedListItem(page->GetList()), 0);
    page->GetUpButton()->click();
    EXPECT_EQ(Names(dlg.GetWorkingBook()), (std::vector<std::string>{"Bravo", "Charlie"})) << "first stays first";
    // The first click takes "Bravo" from row 0 to row 1, and the second finds it last already and
    // leaves it there.
    page->GetDownButton()->click();
    page->GetDownButton()->click();
    EXPECT_EQ(Names(dlg.GetWorkingBook()), (std::vector<std::string>{"Charlie", "Bravo"}));
    // Sorting reorders the working book itself and not just the rows on show, so OK would save the
    // sorted order.
    page->SortList();
    EXPECT_EQ(Names(dlg.GetWorkingBook()), (std::vector<std::string>{"Bravo", "Charlie"}));
}

TEST_F(AddressDlgTest, OkRefusesEmptyAndDuplicateNamesNamingTheEntry)
{
    struct Case {
        const char* what;
        std::vector<std::string> servers;
        std::vector<std::string> groups;
        const char* named; // in the message; null: OK closes
    } cases[] = {
        {"all distinct", {"A", "B"}, {"g1", "g2"}, nullptr},
        {"duplicate server", {"A", "B", "A"}, {"g1"}, "'A'"},
        {"empty server", {"A", ""}, {"g1"}, "#2 10.0.0.1"},
        {"duplicate group", {"A"}, {"g1", "g1"}, "g1"},
        {"empty group", {"A"}, {"g1", ""}, "#2"},
    };
    for (const Case& c : cases) {
        Book().RemoveAll();
        Groups().RemoveAll();
        for (const std::string& n : c.servers)
            Book().Add(Entry(n));
        // The groups get different numbers, so only their names can be the reason for a refusal.
        int number = 1;
        for (const std::string& n : c.groups)
            Groups().Add(Group(n, number++));
        // Storage is read again for each case because the first case does save. The later ones
        // must still find "A" and "B" stored, not an empty book.
        CAddressBook1 before;
        before.Load();
        CAddressDlg dlg(network);
        dlg.show();
        ModalScript script;
        // Only a refused case expects a box. For the accepted one the script stays empty and also
        // proves that no box appeared.
        if (c.named)
            script.Then(AcceptBox());
        dlg.GetOkButton()->click();
        if (!c.named) {
            EXPECT_EQ(dlg.result(), IDOK) << c.what;
            EXPECT_TRUE(script.seen.empty()) << c.what;
            continue;
        }
        EXPECT_TRUE(dlg.isVisible()) << c.what;
        ASSERT_EQ(script.seen.size(), 1u) << c.what;
        // An entry with a name is reported by that name. One without is reported by its position
        // counted from 1, so the second server reads "#2" followed by its host.
        EXPECT_NE(script.seen[0].find(c.named), std::string::npos) << c.what << ": " << script.seen[0];
        CAddressBook1 stored;
        stored.Load();
        EXPECT_EQ(Names(stored), Names(before)) << c.what << ": nothing saved";
    }
}

TEST_F(AddressDlgTest, OkSavesAndPublishesCancelChangesNothing)
{
    Book().Add(Entry("North"));
    Groups().Add(Group("site", 1, {"North"}));
    // Both are saved first, so that storage holds a known state which Cancel must leave alone.
    ASSERT_TRUE(Book().Save());
    ASSERT_TRUE(Groups().Save());
    // Cancel runs first because it must change nothing, so the OK round starts from the same
    // "North" and "site". In the other order the new names would already be there.
    for (const bool ok : {false, true}) {
        CAddressDlg dlg(network);
        dlg.show();
        dlg.GetServersPage()->GetAddButton()->click();
        dlg.GetGroupsPage()->GetAddButton()->click();
        // Row 0 is "site"; with it deleted, only the added "New item" is left. One round thus
        // covers an added server, an added group and a deleted group.
        dlg.GetGroupsPage()->SelectGroup(0);
        {
            ModalScript script;
            script.Then(AcceptBox());
            dlg.GetGroupsPage()->GetDeleteButton()->click();
        }
        (ok ? dlg.GetOkButton() : dlg.GetCancelButton())->click();
        EXPECT_EQ(dlg.result(), ok ? IDOK : IDCANCEL);
        // Loaded anew from storage, so the live copies and the stored ones are checked apart from
        // each other.
        CAddressBook1 stored;
        stored.Load();
        CAddressGroupList storedGroups;
        storedGroups.Load();
        const std::vector<std::string> book = ok ? std::vector<std::string>{"North", "New item"}
                                                 : std::vector<std::string>{"North"};
        EXPECT_EQ(Names(Book()), book) << ok;
        EXPECT_EQ(Names(stored), book) << ok;
        ASSERT_EQ(Groups().GetCount(), 1) << ok;
        EXPECT_EQ(Groups().GetAt(0).GetName(), ok ? "New item" : "site");
        ASSERT_EQ(storedGroups.GetCount(), 1);
        EXPECT_EQ(storedGroups.GetAt(0).GetName(), ok ? "New item" : "site");
    }
}

// A save that fails keeps the dialog open and the live copies as they were.
TEST_F(AddressDlgTest, FailedSaveIsReportedAndTheDialogStaysOpen)
{
    // Under this mode an ordinary user's save of the book is refused. Under mode 1 another test
    // here saves the book with the same variable set.
    SetMode(0);
    Book().Add(Entry("North"));
    CAddressDlg dlg(network);
    dlg.show();
    dlg.GetServersPage()->GetAddButton()->click();
    // The hives are closed before the variable changes and again after it is removed, so that the
    // registry is opened anew under the new condition.
    RegCloseAllHives();
    setenv("ZEM_ORDINARY_USER", "1", 1);
    ModalScript script;
    script.Then(AcceptBox());
    dlg.GetOkButton()->click();
    // Removed before the first assertion, since a failing ASSERT returns at once and would leave
    // the variable set for later tests.
    unsetenv("ZEM_ORDINARY_USER");
    RegCloseAllHives();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_NE(script.seen[0].find("could not be saved"), std::string::npos) << script.seen[0];
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Names(Book()), std::vector<std::string>{"North"}) << "the live book is unchanged";
    EXPECT_EQ(dlg.GetWorkingBook().GetCount(), 2) << "the edits are kept for another try";

    // The same dialog tries again with the edits it kept. No answer is queued this time, because
    // no box is expected.
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), IDOK) << "the hive writable again";
    EXPECT_EQ(Names(Book()), (std::vector<std::string>{"North", "New item"}));
}

TEST_F(AddressDlgTest, GroupNumbersAndSettingsSetsOfDeletedGroups)
{
    {
        CAddressDlg dlg(network);
        dlg.GetGroupsPage()->GetAddButton()->click();
        // A new group gets the highest number in use plus one, which is 1 when there are no
        // groups. This dialog is dropped without OK, so the live list stays empty.
        EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetNumber(), 1) << "the first group";
        EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetName(), "New item");
    }
    // Numbers 3 and 7 leave gaps on purpose: the next group must become 8, not 1, 2 or 4.
    Groups().Add(Group("three", 3));
    Groups().Add(Group("seven", 7));
    // Stored settings of set 7 and 3.
    for (const char* key : {"set007", "0007", "set003"})
        CRegStorage(std::string(key)).WriteDword("x", 1);

    // Cancel comes first, so the stored sets are still there for the OK round to delete.
    for (const bool ok : {false, true}) {
        CAddressDlg dlg(network);
        dlg.show();
        CAddressPanel3* page = dlg.GetGroupsPage();
        page->GetAddButton()->click();
        EXPECT_EQ(dlg.GetWorkingGroups().GetAt(2).GetNumber(), 8);
        page->SelectGroup(2);
        {
            ModalScript script;
            script.Then(AcceptBox());
            page->GetDeleteButton()->click();
        }
        // With the new group 8 gone from row 2, row 1 is "seven".
        page->SelectGroup(1);
        {
            ModalScript script;
            script.Then(AcceptBox());
            page->GetDeleteButton()->click();
        }
        // The numbers are kept in the order of deletion, and 8 is among them although that group
        // was never saved.
        EXPECT_EQ(page->GetDeletedNumbers(), (std::vector<int>{8, 7}));
        page->GetAddButton()->click();
        // Only the groups still in the list count: 3 is the highest of them, so the next number is
        // 4 and not 9.
        EXPECT_EQ(dlg.GetWorkingGroups().GetAt(1).GetNumber(), 4) << "highest left is 3";
        DWORD x = 0;
        EXPECT_TRUE(CRegStorage(std::string("set007")).ReadDword("x", &x)) << "nothing deleted before OK";
        (ok ? dlg.GetOkButton() : dlg.GetCancelButton())->click();
        HKEY hive;
        std::string root;
        GetSettingsRoot(hive, root);
        HKEY key = nullptr;
        // RegOpenKeyExA opens an existing key and creates none, so success means that the set is
        // still stored.
        const bool set7 = RegOpenKeyExA(hive, (root + "\\set007").c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
        if (key)
            RegCloseKey(key);
        EXPECT_EQ(set7, !ok) << (ok ? "OK deletes the set" : "Cancel deletes nothing");
        std::vector<std::string> live;
        for (int i = 0; i < Groups().GetCount(); ++i)
            live.push_back(Groups().GetAt(i).GetName());
        const std::vector<std::string> expected =
            ok ? std::vector<std::string>{"three", "New item"} : std::vector<std::string>{"three", "seven"};
        EXPECT_EQ(live, expected);
    }
    // Deleted and re-added: the new group takes the number back, and its old
    // settings go at OK.
    CRegStorage(std::string("set004")).WriteDword("x", 1);
    // After the OK round the live groups are "three" with number 3 and "New item" with number 4,
    // so row 1 is the one whose set was just written.
    CAddressDlg dlg(network);
    dlg.show();
    CAddressPanel3* page = dlg.GetGroupsPage();
    page->SelectGroup(1);
    ASSERT_EQ(dlg.GetWorkingGroups().GetAt(1).GetNumber(), 4);
    {
        ModalScript script;
        script.Then(AcceptBox());
        page->GetDeleteButton()->click();
    }
    page->GetAddButton()->click();
    // With group 4 deleted the highest number is 3 again, so the new group gets 4, a number that
    // is also on the list of deleted ones.
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(1).GetNumber(), 4);
    dlg.GetWorkingGroups().GetAt(1).SetName("again");
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), IDOK);
    DWORD value = 0;
    EXPECT_FALSE(CRegStorage(std::string("set004")).ReadDword("x", &value)) << "the reused number starts clean";
}

TEST_F(AddressDlgTest, SettingsSetThatCannotBeDeletedIsReported)
{
    // The settings root in the machine's hive, the book in the user's.
    SetMode(1);
    SelectSettingsRoot(0);
    Groups().Add(Group("three", 3));
    // The set is named after the group number padded to three digits, so group 3 owns "set003".
    CRegStorage(std::string("set003")).WriteDword("x", 1);
    CAddressDlg dlg(network);
    dlg.show();
    dlg.GetGroupsPage()->SelectGroup(0);
    {
        ModalScript script;
        script.Then(AcceptBox());
        dlg.GetGroupsPage()->GetDeleteButton()->click();
    }
    RegCloseAllHives();
    // The variable now stops only the removal of the set. The book goes to the user's hive and is
    // saved, so the single box expected below is about the set.
    setenv("ZEM_ORDINARY_USER", "1", 1);
    ModalScript script;
    script.Then(AcceptBox());
    dlg.GetOkButton()->click();
    unsetenv("ZEM_ORDINARY_USER");
    RegCloseAllHives();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_NE(script.seen[0].find("group 3 could not be removed"), std::string::npos) << script.seen[0];
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.GetGroupsPage()->GetDeletedNumbers(), std::vector<int>{3}) << "kept for the next try";
    // The second try removes what was left over. The number leaves the list only once its set is
    // gone.
    dlg.GetOkButton()->click();
    EXPECT_EQ(dlg.result(), IDOK);
    EXPECT_TRUE(dlg.GetGroupsPage()->GetDeletedNumbers().empty());
}

TEST_F(AddressDlgTest, GroupPageFillsSlotsThroughTheChooser)
{
    Book().Add(Entry("North"));
    Book().Add(Entry("South"));
    Groups().Add(Group("site", 1, {"South"}));
    CAddressDlg dlg(network);
    dlg.show();
    CAddressPanel3* page = dlg.GetGroupsPage();
    EXPECT_FALSE(page->GetEditServerButton()->isEnabled());
    page->SelectGroup(0);
    EXPECT_TRUE(page->GetEditServerButton()->isEnabled());
    // The list has a row for each of the 64 slots, though the group fills only one. The labels
    // count from 1, so slot 63 reads "SERVER64".
    ASSERT_EQ(page->GetServerList()->topLevelItemCount(), 64);
    EXPECT_EQ(page->GetServerList()->topLevelItem(63)->text(0).toStdString(), "SERVER64");
    EXPECT_EQ(page->GetServerList()->topLevelItem(0)->text(1).toStdString(), "South");
    EXPECT_EQ(page->GetNameEdit()->text().toStdString(), "site");

    // The cases share one dialog and build on each other: the second expects the "North" that the
    // first put into slot 1.
    struct Case {
        const char* what;
        int slot;
        ModalScript::Action action;
        const char* after;
    } cases[] = {
        {"choose North for slot 2", 1,
         [](QWidget* w) {
             if (auto* c = dynamic_cast<CAddressServerDlg*>(w)) {
                 // The chooser lists the servers in book order, so row 0 is "North".
                 SelectListItem(c->GetList(), 0);
                 c->GetAddButton()->click();
             }
         },
         "North"},
        {"cancel leaves the slot", 1, Reject(), "North"},
        {"the chooser opens on the current name, Add keeps it", 0,
         [](QWidget* w) {
             // Nothing is selected before Add. Slot 0 keeps "South" only if the chooser has
             // already selected the slot's present server; starting on the first row would put
             // "North" there.
             if (auto* c = dynamic_cast<CAddressServerDlg*>(w))
                 c->GetAddButton()->click();
         },
         "South"},
    };
    for (const Case& c : cases) {
        page->SelectServerRow(c.slot);
        ModalScript script;
        script.Then(c.action);
        page->GetEditServerButton()->click();
        EXPECT_EQ(script.seen, std::vector<std::string>{"dlg:Choose server:"}) << c.what;
        EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetItem(c.slot), c.after) << c.what;
        // The working group and the visible row are checked separately, since a slot could change
        // without the list being redrawn.
        EXPECT_EQ(page->GetServerList()->topLevelItem(c.slot)->text(1).toStdString(), c.after) << c.what;
    }
    page->SelectServerRow(0);
    {
        ModalScript script;
        script.Then(AcceptBox());
        page->GetRemoveServerButton()->click();
    }
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetItem(0), "");

    // Renaming the group follows every keystroke; the list shows it.
    QTest::keyClicks(page->GetNameEdit(), QStringLiteral("-2"));
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetName(), "site-2");
    EXPECT_EQ(page->GetGroupList()->topLevelItem(0)->text(0).toStdString(), "site-2");
}

TEST_F(AddressDlgTest, DialupEntryIsShownOnlyWhenItMatchesExactly)
{
    CFakeDialup dialup;
    // "Office2" begins with "Office", so a search by prefix would wrongly pick it for the group
    // below.
    dialup.AddEntry("Office2", {});
    dialup.AddEntry("Home", {});
    // Installed before the dialog is built, because the dialog's list is already full when first
    // read. Being declared after the fake, it also ends before the fake does.
    CScopedDialupService scoped(&dialup);
    CAddressGroup office = Group("office", 1);
    office.SetDialupEntry("Office");
    CAddressGroup home = Group("home", 2);
    home.SetDialupEntry("Home");
    Groups().Add(office);
    Groups().Add(home);
    CAddressDlg dlg(network);
    CAddressPanel3* page = dlg.GetGroupsPage();
    // Two entries of the service plus the row for no connection at position 0.
    ASSERT_EQ(page->GetDialupList()->count(), 3);
    EXPECT_EQ(page->GetDialupList()->itemText(0).toStdString(), "No dialup connection");
    page->SelectGroup(1);
    EXPECT_EQ(page->GetDialupList()->currentText().toStdString(), "Home");
    page->SelectGroup(0);
    EXPECT_EQ(page->GetDialupList()->currentText().toStdString(), "No dialup connection")
        << "\"Office\" is not \"Office2\"";
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetDialupEntry(), "Office") << "kept until another is chosen";
    const int office2 = page->GetDialupList()->findText("Office2");
    page->GetDialupList()->setCurrentIndex(office2);
    // setCurrentIndex does not raise activated, which Qt keeps for a choice by the user, so the
    // test raises it itself.
    emit page->GetDialupList()->activated(office2);
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetDialupEntry(), "Office2");
    // The list still stands on "Office2" here. The empty result shows that the page goes by the
    // index in the signal, not by the current row.
    emit page->GetDialupList()->activated(0);
    EXPECT_EQ(dlg.GetWorkingGroups().GetAt(0).GetDialupEntry(), "");
}

TEST_F(AddressDlgTest, ModeThreeShowsOnlyTheNoticeAndOptionsToOthers)
{
    // It takes mode 3 and a user who is no administrator together to hide the two pages; the
    // second and third cases change one of the conditions and get them back.
    struct Case {
        DWORD mode;
        int admin;
        std::vector<std::string> tabs;
    } cases[] = {
        {3, 0, {"notice", "options"}},
        {3, 1, {"groups", "servers", "options"}},
        {1, 0, {"groups", "servers", "options"}},
    };
    for (const Case& c : cases) {
        SetMode(c.mode);
        SetUserAnAdminOverride(c.admin);
        CAddressDlg dlg(network);
        std::vector<std::string> tabs;
        // A page that the dialog did not build is a null pointer, so these tests for null collect
        // the tabs that exist.
        if (dlg.GetNoticePage())
            tabs.push_back("notice");
        if (dlg.GetGroupsPage())
            tabs.push_back("groups");
        if (dlg.GetServersPage())
            tabs.push_back("servers");
        tabs.push_back("options");
        EXPECT_EQ(tabs, c.tabs) << c.mode << c.admin;
        // The options page is added to the list above without a check, so the page count is what
        // confirms it.
        EXPECT_EQ(dlg.GetStrip().GetPageCount(), static_cast<int>(c.tabs.size()));
        EXPECT_EQ(dlg.GetStrip().GetSelected(), 0);
        if (dlg.GetNoticePage()) {
            EXPECT_NE(dlg.GetNoticePage()->GetText()->text().indexOf("only to administrator"), -1);
            dlg.show();
            dlg.GetOptionsPage()->GetAutoConnectButton()->click();
            dlg.GetOkButton()->click();
            EXPECT_EQ(dlg.result(), IDOK) << "OK still applies the options";
            EXPECT_TRUE(network->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
        }
    }
}

TEST_F(AddressDlgTest, OptionsReachTheSynopticTableAtOkOnly)
{
    CSynopticView table = network->GetSynoptic();
    ASSERT_TRUE(table.IsValid());
    // Starts from known values that differ from those of the first case. The second case then
    // begins with what the first one left in the table.
    table.Stop();
    table.SetPeriod(1);
    table.SetRecheckTime(5);
    table.SetRecheckCount(2);
    // Text is read as far as it is a number: "7x" gives 7, " 3" gives 3 and "abc" gives 0. None of
    // them is refused.
    struct Case {
        const char* period;
        const char* time;
        const char* count;
        bool active;
        int periodAfter, timeAfter, countAfter;
    } cases[] = {
        {"15", "30", "4", true, 15, 30, 4},
        {"abc", "7x", " 3", false, 0, 7, 3},
    };
    for (const Case& c : cases) {
        CAddressDlg dlg(network);
        dlg.show();
        CAddressPanel2* page = dlg.GetOptionsPage();
        EXPECT_EQ(page->GetPeriodEdit()->text().toInt(), table.GetPeriod());
        page->GetPeriodEdit()->setText(c.period);
        page->GetRecheckTimeEdit()->setText(c.time);
        page->GetRecheckCountEdit()->setText(c.count);
        page->GetActiveCheck()->setChecked(c.active);
        page->GetAutoConnectButton()->click();
        const BOOL autoBefore = network->GetCore()->GetSystem()->GetSettings().GetAutoConnect();
        // The button has flipped already while the setting has not, so the two differ until OK.
        EXPECT_NE(page->GetAutoConnectButton()->IsChecked(), autoBefore);
        const int periodBefore = table.GetPeriod();
        // The table still has the old period, 1 in the first round and 15 in the second. As
        // neither equals the value typed, the check after OK cannot pass by chance.
        EXPECT_NE(periodBefore, c.periodAfter) << "nothing before OK";
        dlg.GetOkButton()->click();
        EXPECT_EQ(table.GetPeriod(), c.periodAfter) << c.period;
        EXPECT_EQ(table.GetRecheckTime(), c.timeAfter);
        EXPECT_EQ(table.GetRecheckCount(), c.countAfter);
        // IsActive is compared with FALSE first, so that any non-zero answer equals true.
        EXPECT_EQ(table.IsActive() != FALSE, c.active);
        EXPECT_NE(network->GetCore()->GetSystem()->GetSettings().GetAutoConnect(), autoBefore);
    }
    table.Stop();
}

} // namespace
