/*
 * Runs the address book dialog with its servers form, its options and the administrator notice.
 * The dialog owns working copies of the book and the groups, and the servers and groups pages
 * reach them through their owner pointer, so an edit on one page is seen by the other. On the
 * servers page ShowEntry copies the selected row into the fields and StoreFields writes an edit
 * back; two flags keep one direction from setting off the other. CommitRename carries a changed
 * name into the groups and must run before the name field is refilled. On OK the dialog checks,
 * saves and then publishes the copies.
 */
#include "client/ui/dialogs/connection/AddressDlg.h"

#include "client/core/AppcCore.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/connection/AddressPanel3.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/common/DialogFields.h"
#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/SettingsRoot.h"
#include "framework/Uuid.h"
#include "platform/sys/Privileges.h"
#include "platform/ui/QtText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

#include <cstdlib>
#include <functional>
#include <set>

namespace {

constexpr int kWidth = 500;
constexpr int kPageTop = 58;
constexpr int kPageHeight = 340;
// 446 pixels: 58 above the page, 340 for the page and 48 below it, where OK and Cancel sit at y
// 410.
constexpr int kHeight = kPageTop + kPageHeight + 48;
constexpr QRect kPageRect{11, kPageTop, kWidth - 22, kPageHeight};

// The index of a text is the position that SpeedBits and SpeedPosition work with, so a text added
// or moved here needs the same change in the bit table.
const char* const kSpeedTexts[] = {"Low speed ( WAN / Dialup )", "Low speed 2 ( LAN )", "High speed ( LAN )",
                                   "High speed2 (LAN)"};

// Puts arg in place of the first "%s" by cutting the string, not by printf, so a percent sign in a
// server name comes out unchanged. For "A %s B" and "x", at is 2 and the result is "A " + "x" + "
// B". A text without "%s" is returned as it is and arg is dropped.
std::string Formatted(UINT id, const std::string& arg)
{
    const std::string pattern = LoadResourceText(id);
    const size_t at = pattern.find("%s");
    if (at == std::string::npos)
        return pattern;
    return pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

QTreeWidget* MakeReportList(QWidget* parent, const QStringList& headers, const QRect& where)
{
    auto* list = new QTreeWidget(parent);
    list->setGeometry(where);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    // With this policy Qt emits customContextMenuRequested instead of handling the menu itself;
    // the "Sort list ..." menu depends on that signal.
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyListCtrlTheme(list, TRUE);
    return list;
}

// Runs action before it returns, and only on Yes, so a lambda passed in may capture the caller's
// locals by reference.
void ConfirmThen(QWidget* parent, const std::function<void()>& action)
{
    if (ShowMessageBoxCaption(LoadResourceText(IDS_REMOVE_SELECTED), LoadBrandingText(2), MB_YESNO, parent) ==
        IDYES)
        action();
}

} // namespace

// ---------------------------------------------------------------------------
// The dialog.

CAddressDlg::CAddressDlg(CAppcCoreNetwork* network, QWidget* parent)
    : CTabHostDialog(IDD_ADDRESS, parent), m_pNetwork(network)
{
    // The copies must be made before the pages are built, because the servers page fills its list
    // from the working book in its constructor. Without a network both copies stay empty.
    if (m_pNetwork) {
        m_book = *m_pNetwork->GetAddressBook();
        m_groups = *m_pNetwork->GetGroups();
    }
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(IDS_ADDRESS_BOOK), IDI_ADDRESS_BOOK);
    m_ok = MakeDialogButton(this, IDOK, QRect(kWidth - 152, kHeight - 36, 66, 24), LoadResourceQText(IDS_OK));
    m_cancel = MakeDialogButton(this, IDCANCEL, QRect(kWidth - 78, kHeight - 36, 66, 24),
                                LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CAddressDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CAddressDlg::reject);

    SetPageRect(kPageRect);
    // The pages that are not built keep their null pointers, and accept tests m_servers and
    // m_groupsPage for that reason.
    const bool noticeOnly = ReadSettingsKeyMode() == 3 && !IsUserAnAdmin();
    if (noticeOnly) {
        m_notice = new CAddressPanel4();
        PlacePage(m_notice);
        AddPage(LoadResourceText(IDS_TAB_SERVERS), m_notice);
    } else {
        m_groupsPage = new CAddressPanel3(m_pNetwork, this);
        PlacePage(m_groupsPage);
        m_servers = new CAddressPanel1(m_pNetwork, this);
        PlacePage(m_servers);
        AddPage(LoadResourceText(IDS_TAB_CONNECTIONS), m_groupsPage);
        AddPage(LoadResourceText(IDS_TAB_SERVERS), m_servers);
    }
    // Built in both modes, so accept may use m_options without a null test.
    m_options = new CAddressPanel2(m_pNetwork, this);
    PlacePage(m_options);
    AddPage(LoadResourceText(IDS_TAB_OPTIONS), m_options);
    // Page 0 is the connections page, or the notice when that was added first.
    GetStrip().SelectPage(0);
}

// Walks the book and then the groups with a set of the names seen so far; an insert that reports
// "already there" is a duplicate. The comparison is exact, so "Home" and "home" count as two
// names.
std::string CAddressDlg::FindNameProblem() const
{
    std::set<std::string> seen;
    for (int i = 0; i < m_book.GetCount(); ++i) {
        const CAddress1& entry = m_book.GetAt(i);
        // An entry without a name is told by its place counted from 1 and its host: the third
        // entry appears as "#3 " followed by the host.
        if (entry.m_name.empty())
            return Formatted(IDS_SERVER_NAME_INVALID, "#" + std::to_string(i + 1) + " " + entry.m_host);
        if (!seen.insert(entry.m_name).second)
            return Formatted(IDS_SERVER_NAME_INVALID, entry.m_name);
    }
    // Servers and groups are checked apart: a group may have the same name as a server.
    seen.clear();
    for (int i = 0; i < m_groups.GetCount(); ++i) {
        const std::string& name = m_groups.GetAt(i).GetName();
        if (name.empty())
            return Formatted(IDS_GROUP_NAME_INVALID, "#" + std::to_string(i + 1));
        if (!seen.insert(name).second)
            return Formatted(IDS_GROUP_NAME_INVALID, name);
    }
    return std::string();
}

void CAddressDlg::accept()
{
    // A name still being typed has to reach the groups before the check and the save; otherwise
    // the groups would be saved with the old name while the book has the new one. The notice mode
    // has no name field, so it skips both.
    if (m_servers) {
        m_servers->CommitRename();
        const std::string problem = FindNameProblem();
        if (!problem.empty()) {
            ShowMessageBox(problem, MB_OK, this);
            return;
        }
    }
    const bool bookSaved = m_book.Save();
    // The groups are not saved when the book's save failed, so bookSaved alone tells which of the
    // two keys the message names.
    const bool groupsSaved = bookSaved && m_groups.Save();
    if (!bookSaved || !groupsSaved) {
        ShowMessageBox(Formatted(IDS_ADDRESS_SAVE_FAILED, bookSaved ? kAddressGroupsKey : kAddressBookKey), MB_OK,
                       this);
        return;
    }
    // Assigning through the pointers replaces the contents and leaves the live objects where they
    // are, so pointers to them stay valid.
    if (m_pNetwork) {
        *m_pNetwork->GetAddressBook() = m_book;
        *m_pNetwork->GetGroups() = m_groups;
    }
    if (m_groupsPage) {
        // By now the book and groups are saved and live; a number returned here holds back only
        // the options and the closing of the dialog. Numbers 4 and 9 are shown as "4, 9".
        const std::vector<int> left = m_groupsPage->Apply();
        if (!left.empty()) {
            std::string numbers;
            for (int n : left)
                numbers += (numbers.empty() ? "" : ", ") + std::to_string(n);
            ShowMessageBox(Formatted(IDS_SETTINGS_SET_NOT_DELETED, numbers), MB_OK, this);
            return;
        }
    }
    m_options->Apply();
    done(IDOK);
}

// ---------------------------------------------------------------------------
// The servers page.

namespace {

constexpr int kFieldX = 270;
constexpr int kFieldW = 196;

} // namespace

// Gives 2, 4 or 8 for positions 1 to 3. Position 0 and anything outside the list, such as the -1
// of a combo box without a current item, give 0.
DWORD CAddressPanel1::SpeedBits(int position)
{
    static const DWORD bits[] = {0, 2, 4, 8};
    return position >= 1 && position <= 3 ? bits[position] : 0;
}

// Goes through the positions upwards and lets a later match replace an earlier one, so the highest
// known bit wins: 4 gives 2, and 6 (2 and 4 together) gives 2 as well. Bits outside the table are
// ignored, and without a known bit the result is 0.
int CAddressPanel1::SpeedPosition(DWORD bits)
{
    int position = 0;
    for (int p = 1; p <= 3; ++p)
        if (bits & SpeedBits(p))
            position = p;
    return position;
}

CAddressPanel1::CAddressPanel1(CAppcCoreNetwork* network, CAddressDlg* owner)
    : m_pNetwork(network), m_pOwner(owner)
{
    resize(kPageRect.size());
    m_list = MakeReportList(this, {LoadResourceQText(IDS_COL_SERVER_NAME), LoadResourceQText(IDS_COL_LOGIN)},
                            QRect(8, 8, 252, 290));
    m_add = MakeDialogButton(this, 1301, QRect(8, 306, 74, 24), QStringLiteral("Add new"));
    m_delete = MakeDialogButton(this, 1302, QRect(88, 306, 74, 24), QStringLiteral("Delete"));
    m_up = MakeDialogButton(this, 1303, QRect(186, 306, 34, 24), QString());
    m_up->SetIcon(0, IDI_ADDRESS_MOVE_UP, TRUE);
    m_down = MakeDialogButton(this, 1304, QRect(226, 306, 34, 24), QString());
    m_down->SetIcon(0, IDI_ADDRESS_MOVE_DOWN, TRUE);

    // Places a label of 16 pixels with its field of 22 right below, and returns the field's
    // rectangle. The calls are 42 apart: for y 50 the label starts at 50, the field at 66 and ends
    // at 88, which leaves 4 pixels before the next label at 92.
    auto field = [this](const char* label, int y) {
        MakeDialogLabel(this, QString::fromLatin1(label), QRect(kFieldX, y, kFieldW, 16));
        return QRect(kFieldX, y + 16, kFieldW, 22);
    };
    m_name = MakeDialogEdit(this, 1305, field("Name", 8));
    m_host = MakeDialogEdit(this, 1306, field("Server address", 50));
    m_port = MakeDigitsEdit(this, 1307, field("Port", 92));
    m_login = MakeDialogEdit(this, 1308, field("Login", 134));
    m_password = MakePasswordField(this, 1309, field("Password", 176), 0);
    m_speed = new QComboBox(this);
    m_speed->setGeometry(field("Connection", 218));
    for (const char* text : kSpeedTexts)
        m_speed->addItem(QString::fromLatin1(text));
    m_synoptic = new QCheckBox(QStringLiteral("Checking by synoptic table"), this);
    m_synoptic->setGeometry(kFieldX, 270, kFieldW, 20);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &CAddressPanel1::OnSelectionChanged);
    connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* sort = menu.addAction(QStringLiteral("Sort list ..."));
        // exec blocks until the menu closes and returns null when nothing was chosen, which does
        // not match sort. The position comes in viewport coordinates, hence the mapping through
        // the viewport.
        if (menu.exec(m_list->viewport()->mapToGlobal(at)) == sort)
            SortList();
    });
    connect(m_add, &QAbstractButton::clicked, this, &CAddressPanel1::OnAdd);
    connect(m_delete, &QAbstractButton::clicked, this, &CAddressPanel1::OnDelete);
    connect(m_up, &QAbstractButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { OnMove(1); });
    // The name has its own handler because a change to it must also be noted for the groups; the
    // other fields go straight to StoreFields.
    connect(m_name, &QLineEdit::textChanged, this, &CAddressPanel1::OnNameEdited);
    connect(m_name, &QLineEdit::editingFinished, this, &CAddressPanel1::CommitRename);
    for (QLineEdit* edit : {m_host, m_port, m_login, m_password})
        connect(edit, &QLineEdit::textChanged, this, &CAddressPanel1::StoreFields);
    connect(m_speed, &QComboBox::currentIndexChanged, this, &CAddressPanel1::StoreFields);
    connect(m_synoptic, &QCheckBox::toggled, this, &CAddressPanel1::StoreFields);
    Fill();
}

// Rebuilds the list with row i showing entry i of the book, which the other methods rely on when
// they use a row as a book index. Selection signals are ignored during the rebuild, and one call
// at the end brings the form in line with the result.
void CAddressPanel1::Fill()
{
    const CAddressBook1& book = m_pOwner->GetWorkingBook();
    m_showAllowed = false;
    m_list->clear();
    for (int i = 0; i < book.GetCount(); ++i) {
        const CAddress1& entry = book.GetAt(i);
        m_list->addTopLevelItem(new QTreeWidgetItem({AnsiToQString(entry.m_name), AnsiToQString(entry.m_login)}));
    }
    m_showAllowed = true;
    OnSelectionChanged();
}

void CAddressPanel1::SelectRow(int row) { SelectListItem(m_list, row); }

void CAddressPanel1::OnSelectionChanged()
{
    if (!m_showAllowed)
        return;
    const int row = GetSelectedListItem(m_list);
    // The same row again would only overwrite the fields. Methods that shift the rows set
    // m_lastRow to -2, a value no row has, to get past this test.
    if (row == m_lastRow)
        return;
    // Has to come before ShowEntry, since it reads the new name from the field and the old one
    // from m_groupName, and ShowEntry replaces both.
    CommitRename();
    m_lastRow = row;
    const bool selected = row >= 0;
    for (QWidget* w : std::initializer_list<QWidget*>{m_delete, m_up, m_down, m_name, m_host, m_port, m_login,
                                                      m_password, m_synoptic})
        w->setEnabled(selected);
    ShowEntry(row);
}

// Loads the entry of that row into the fields, or clears them when the row is outside the book. It
// also sets what StoreFields and CommitRename need later: the id, the kept password and the name
// the groups know.
void CAddressPanel1::ShowEntry(int row)
{
    const CAddressBook1& book = m_pOwner->GetWorkingBook();
    const bool selected = row >= 0 && row < book.GetCount();
    CAddress1 entry;
    if (selected)
        entry = book.GetAt(row);
    // Setting a field emits the same change signals as typing. Without this flag the first one
    // would store a record made of the new entry's name and the previous entry's other fields.
    m_storeAllowed = false;
    SetEditText(m_name, selected ? entry.m_name : std::string());
    SetEditText(m_login, selected ? entry.m_login : std::string());
    ShowKeptPassword(m_password, selected && !entry.m_password.empty());
    m_shownPassword = selected ? entry.m_password : std::string();
    SetEditText(m_port, selected ? entry.m_port : std::string());
    SetEditText(m_host, selected ? entry.m_host : std::string());
    m_speed->setCurrentIndex(selected ? SpeedPosition(entry.m_speed) : 0);
    m_synoptic->setChecked(selected ? entry.m_synopticCheck != 0 : true);
    m_shownId = selected ? entry.m_id : GUID{};
    m_groupName = selected ? entry.m_name : std::string();
    m_renamePending = false;
    m_storeAllowed = true;
}

void CAddressPanel1::StoreFields()
{
    if (!m_storeAllowed)
        return;
    const int row = GetSelectedListItem(m_list);
    CAddressBook1& book = m_pOwner->GetWorkingBook();
    if (row < 0 || row >= book.GetCount())
        return;
    // The record is built anew and replaces the whole entry, so a member that is not filled in
    // here loses its value at the first edit. The id has no field and comes from m_shownId.
    CAddress1 record;
    record.m_id = m_shownId;
    record.m_name = EditText(m_name);
    record.m_login = EditText(m_login);
    const std::string typed = EditText(m_password);
    // An empty field means "keep the password". m_shownPassword is not changed here, so typing a
    // password and erasing it again brings back the one the entry had when it was shown.
    record.m_password = typed.empty() ? m_shownPassword : typed;
    record.m_port = EditText(m_port);
    record.m_host = EditText(m_host);
    record.m_loginOption = 0;
    record.m_speed = SpeedBits(m_speed->currentIndex());
    record.m_synopticCheck = m_synoptic->isChecked() ? 1 : 0;
    book.SetAt(record, row);
    m_showAllowed = false;
    if (QTreeWidgetItem* item = m_list->topLevelItem(row)) {
        item->setText(0, AnsiToQString(record.m_name));
        item->setText(1, AnsiToQString(record.m_login));
    }
    m_showAllowed = true;
}

// The book takes the new name at once through StoreFields, while the groups keep the one in
// m_groupName until CommitRename.
void CAddressPanel1::OnNameEdited()
{
    if (!m_storeAllowed)
        return;
    if (GetSelectedListItem(m_list) >= 0)
        m_renamePending = true;
    StoreFields();
}

// Renames from m_groupName to the text in the field. With "Alpha" known to the groups and "Alpha2"
// typed, the slots holding "Alpha" get "Alpha2" and m_groupName follows. A second call finds the
// flag off and does nothing, so callers may call it freely.
void CAddressPanel1::CommitRename()
{
    if (!m_renamePending)
        return;
    m_renamePending = false;
    const std::string current = EditText(m_name);
    const std::string unknown = "(unknown)";
    const std::string oldName = m_groupName.empty() ? unknown : m_groupName;
    const std::string newName = current.empty() ? unknown : current;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    // The id's raw bytes with an explicit length, because a zero byte among them would otherwise
    // end the string early.
    const std::string key(reinterpret_cast<const char*>(&m_shownId), sizeof m_shownId);
    auto cleared = m_unnamedSlots.find(key);
    if (oldName == newName) {
        // nothing to follow
    } else if (m_groupName.empty() && cleared != m_unnamedSlots.end()) {
        // Only the slots this server left: another server cleared in the
        // meantime keeps its own "(unknown)" slots.
        for (const auto& [group, slot] : cleared->second)
            if (group < groups.GetCount() && groups.GetAt(group).GetItem(slot) == unknown)
                groups.GetAt(group).SetItem(slot, newName);
        m_unnamedSlots.erase(cleared);
    } else {
        // Clearing "Alpha" turns its slots into "(unknown)" and keeps their group and slot numbers
        // under the id; a later "Beta" then takes the branch above and fills just those. An entry
        // that was nameless from the start has no such record and comes here with "(unknown)" as
        // its old name.
        const auto renamed = groups.RenameServer(oldName, newName);
        if (current.empty())
            m_unnamedSlots[key] = renamed;
    }
    m_groupName = current;
}

void CAddressPanel1::OnAdd()
{
    CommitRename();
    CAddressBook1& book = m_pOwner->GetWorkingBook();
    CAddress1 entry;
    UuidNew(&entry.m_id);
    entry.m_name = LoadResourceText(IDS_NEW_ITEM);
    // Names must be unique for OK to succeed, so stars are added until the book has no such name:
    // with "X" and "X*" present the new entry becomes "X**".
    while (book.ContainsName(entry.m_name))
        entry.m_name += "*";
    book.Add(entry);
    Fill();
    SelectRow(book.GetCount() - 1);
}

void CAddressPanel1::OnDelete()
{
    const int row = GetSelectedListItem(m_list);
    CAddressBook1& book = m_pOwner->GetWorkingBook();
    if (row < 0 || row >= book.GetCount())
        return;
    // RemoveServer finds the slots by name, so the groups must know the current name before the
    // entry is looked up.
    CommitRename();
    ConfirmThen(this, [&] {
        // The groups come first: after RemoveAt the same row would be the next entry, and that
        // server's slots would be emptied.
        m_pOwner->GetWorkingGroups().RemoveServer(book.GetAt(row).m_name);
        book.RemoveAt(row);
        m_lastRow = -2; // the rows moved: show whatever is selected now
        Fill();
    });
}

void CAddressPanel1::OnMove(int step)
{
    const int row = GetSelectedListItem(m_list);
    CAddressBook1& book = m_pOwner->GetWorkingBook();
    const int to = row + step;
    // row needs its own test: without a selection, -1 with step 1 gives 0, which is a valid
    // target.
    if (row < 0 || to < 0 || to >= book.GetCount())
        return;
    CommitRename();
    const CAddress1 moved = book.GetAt(row);
    book.RemoveAt(row);
    // The target counts after the removal. In A B C D, moving C down (row 2, to 3) leaves A B D
    // and puts C at 3: A B D C.
    book.InsertAt(moved, to);
    m_lastRow = -2;
    Fill();
    SelectRow(to);
}

void CAddressPanel1::SortList()
{
    CommitRename();
    m_pOwner->GetWorkingBook().Sort();
    m_lastRow = -2;
    Fill();
}

// ---------------------------------------------------------------------------
// The options page.

CAddressPanel2::CAddressPanel2(CAppcCoreNetwork* network, CAddressDlg*) : m_pNetwork(network)
{
    resize(kPageRect.size());
    m_autoConnect = MakeDialogButton(this, 1320, QRect(10, 10, 120, 24), QStringLiteral("Auto-connect"));
    m_autoConnect->SetToggleMode(TRUE);
    QLabel* explain = MakeDialogLabel(
        this,
        QStringLiteral("Enable this option if you want the client application to connect automatically to a "
                       "server at startup. Client will connect to the first server found on the connection list."),
        QRect(10, 40, kPageRect.width() - 20, 48));
    explain->setWordWrap(true);
    MakeDialogLabel(this, QStringLiteral("Synoptic Table"), QRect(10, 104, 200, 16));
    MakeDialogLabel(this, QStringLiteral("Period beetwen checking [min]"), QRect(20, 131, 220, 16));
    m_period = MakeDialogEdit(this, 1321, QRect(246, 128, 80, 22));
    MakeDialogLabel(this, QStringLiteral("Recheck time [sec]"), QRect(20, 159, 220, 16));
    m_recheckTime = MakeDialogEdit(this, 1322, QRect(246, 156, 80, 22));
    MakeDialogLabel(this, QStringLiteral("Recheck count"), QRect(20, 187, 220, 16));
    m_recheckCount = MakeDialogEdit(this, 1323, QRect(246, 184, 80, 22));
    m_active = new QCheckBox(QStringLiteral("Activate servers checking"), this);
    m_active->setGeometry(20, 216, 300, 20);

    // Without a network there is nothing to show, and Apply leaves at the same test.
    if (!m_pNetwork)
        return;
    m_autoConnect->SetCheck(m_pNetwork->GetCore()->GetSystem()->GetSettings().GetAutoConnect());
    if (CSynopticView table = m_pNetwork->GetSynoptic(); table.IsValid()) {
        m_period->setText(QString::number(table.GetPeriod()));
        m_recheckTime->setText(QString::number(table.GetRecheckTime()));
        m_recheckCount->setText(QString::number(table.GetRecheckCount()));
        m_active->setChecked(table.IsActive() != FALSE);
    }
}

void CAddressPanel2::Apply()
{
    if (!m_pNetwork)
        return;
    // Stored before the table is looked at, so auto-connect is kept even when there is no valid
    // table.
    m_pNetwork->GetCore()->GetSystem()->GetSettings().SetAutoConnect(m_autoConnect->IsChecked());
    CSynopticView table = m_pNetwork->GetSynoptic();
    if (!table.IsValid())
        return;
    // The C library's conversion, as the fields always had: text that is no
    // number gives 0.
    table.SetPeriod(std::atoi(EditText(m_period).c_str()));
    // atoi takes the leading number: "12abc" gives 12. The numbers pass without conversion, in the
    // units the labels name.
    table.SetRecheckCount(std::atoi(EditText(m_recheckCount).c_str()));
    table.SetRecheckTime(std::atoi(EditText(m_recheckTime).c_str()));
    // Comes after the three values, so that a start finds the new ones.
    if (m_active->isChecked())
        table.Start();
    else
        table.Stop();
}

// ---------------------------------------------------------------------------
// The notice page.

CAddressPanel4::CAddressPanel4()
{
    resize(kPageRect.size());
    m_text = MakeDialogLabel(
        this,
        QStringLiteral("Address book is available only to administrator. To run this application with "
                       "administrator privileges click on application icon with right mouse button and select "
                       "'Run as administrator'."),
        QRect(20, 20, kPageRect.width() - 40, 80));
    // The message is far longer than one line of the label's 438 pixels.
    m_text->setWordWrap(true);
}
