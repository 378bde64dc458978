/*
 * Edits the connection groups on the "Connections" page, and lets the user choose a server for a
 * slot in a small dialog of its own. The page keeps no groups itself: each edit goes into the
 * dialog's working list, and the widgets are filled from there. Selecting a group leads to
 * OnGroupSelected, which refreshes the slots, the dialup entry and the name. Deleting a group only
 * notes its number, and the stored settings go when the dialog calls Apply after its saves. The
 * chooser hands back a server name from the working book, since slots hold names.
 */
#include "client/ui/dialogs/connection/AddressPanel3.h"

#include "client/core/Appc.h"
#include "client/core/AddressBook1.h"
#include "client/core/AddressGroup.h"
#include "client/ui/dialogs/connection/AddressDlg.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/common/DialogFields.h"
#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/RasDialer.h"
#include "framework/SettingsRoot.h"
#include "platform/ui/QtText.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace {

// Slots run from 0 to 63 and are shown as 1 to 64. The row in the server list is the slot number.
constexpr int kSlots = 64;

QTreeWidget* MakeList(QWidget* parent, const QStringList& headers, const QRect& where)
{
    auto* list = new QTreeWidget(parent);
    list->setGeometry(where);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(headers);
    return list;
}

bool ConfirmRemove(QWidget* parent)
{
    return ShowMessageBoxCaption(LoadResourceText(IDS_REMOVE_SELECTED), LoadBrandingText(2), MB_YESNO, parent) ==
           IDYES;
}

// Whether a stored settings set of that number (its "set%03d" key or the
// e-map's "%04d" key below the settings root) still exists.
bool SettingsSetExists(int number)
{
    // For number 7 this tries "set007" and then "0007", below the root or directly below the hive
    // when the root is empty. The width is a minimum, so 1234 gives "set1234". One key that opens
    // is enough.
    HKEY hive = nullptr;
    std::string root;
    GetSettingsRoot(hive, root);
    char set[32], emap[32];
    std::snprintf(set, sizeof(set), "set%03d", number);
    std::snprintf(emap, sizeof(emap), "%04d", number);
    for (const char* name : {set, emap}) {
        const std::string path = root.empty() ? std::string(name) : root + "\\" + name;
        HKEY key = nullptr;
        if (RegOpenKeyExA(hive, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
            RegCloseKey(key);
            return true;
        }
    }
    return false;
}

} // namespace

CAddressPanel3::CAddressPanel3(CAppcCoreNetwork* network, CAddressDlg* owner) : m_pNetwork(network), m_pOwner(owner)
{
    // The same size as the dialog's page area, kPageRect in AddressDlg.cpp.
    resize(478, 340);
    m_groups = MakeList(this, {QString(26, QLatin1Char(' '))}, QRect(8, 8, 180, 290));
    m_groups->setContextMenuPolicy(Qt::CustomContextMenu);
    ApplyListCtrlTheme(m_groups, TRUE);
    m_add = MakeDialogButton(this, 1331, QRect(8, 306, 64, 24), QStringLiteral("Add new"));
    m_delete = MakeDialogButton(this, 1332, QRect(76, 306, 50, 24), QStringLiteral("Delete"));
    m_up = MakeDialogButton(this, 1333, QRect(132, 306, 26, 24), QString());
    m_up->SetIcon(0, IDI_ADDRESS_MOVE_UP, TRUE);
    m_down = MakeDialogButton(this, 1334, QRect(162, 306, 26, 24), QString());
    m_down->SetIcon(0, IDI_ADDRESS_MOVE_DOWN, TRUE);

    MakeDialogLabel(this, QStringLiteral("Name :"), QRect(198, 11, 60, 16));
    m_name = MakeDialogEdit(this, 1335, QRect(262, 8, 206, 22));
    MakeDialogLabel(this, QStringLiteral("Dialup :"), QRect(198, 39, 60, 16));
    m_dialup = new QComboBox(this);
    m_dialup->setGeometry(262, 36, 206, 24);
    m_servers = MakeList(this, {QStringLiteral("   "), QStringLiteral("   ")}, QRect(198, 68, 270, 230));
    ApplyListCtrlTheme(m_servers, FALSE);
    m_servers->setColumnWidth(0, 70);
    m_servers->setColumnWidth(1, 170);
    m_editServer = MakeDialogButton(this, 1336, QRect(198, 306, 100, 24), QStringLiteral("Edit server"));
    m_removeServer = MakeDialogButton(this, 1337, QRect(304, 306, 100, 24), QStringLiteral("Remove server"));

    FillGroups();
    EnableGroupControls(false);
    // Must stay the first item: OnDialupChosen takes index 0 as "no entry", and RefreshDialup
    // falls back to it.
    m_dialup->addItem(LoadResourceQText(IDS_NO_DIALUP));
    std::vector<std::string> entries;
    EnumRasPhonebookEntries(entries);
    for (const std::string& entry : entries)
        m_dialup->addItem(AnsiToQString(entry));

    connect(m_groups, &QTreeWidget::itemSelectionChanged, this, &CAddressPanel3::OnGroupSelected);
    connect(m_groups, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        QAction* sort = menu.addAction(QStringLiteral("Sort list ..."));
        if (menu.exec(m_groups->viewport()->mapToGlobal(at)) == sort)
            SortList();
    });
    connect(m_add, &QAbstractButton::clicked, this, &CAddressPanel3::OnAdd);
    connect(m_delete, &QAbstractButton::clicked, this, &CAddressPanel3::OnDelete);
    connect(m_up, &QAbstractButton::clicked, this, [this] { OnMove(-1); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { OnMove(1); });
    // textEdited is emitted for typing only, not when RefreshName sets the text, so this page
    // needs no flag like m_storeAllowed on the servers page. activated, used for the dialup box,
    // likewise reports only the user's own choice.
    connect(m_name, &QLineEdit::textEdited, this, &CAddressPanel3::OnNameEdited);
    connect(m_dialup, &QComboBox::activated, this, &CAddressPanel3::OnDialupChosen);
    connect(m_editServer, &QAbstractButton::clicked, this, &CAddressPanel3::OnEditServer);
    connect(m_servers, &QTreeWidget::itemDoubleClicked, this, [this] { OnEditServer(); });
    connect(m_removeServer, &QAbstractButton::clicked, this, &CAddressPanel3::OnRemoveServer);
}

LRESULT CAddressPanel3::OnMessage(UINT message, WPARAM, LPARAM)
{
    // Entered or left: the servers page may have renamed or deleted servers.
    if (message == kPageMessage)
        RefreshServers();
    return 0;
}

// Gives -1 also for a row beyond the working list, so callers need to test only for a negative
// value before they use GetAt.
int CAddressPanel3::SelectedGroup() const
{
    const int row = GetSelectedListItem(m_groups);
    return row < m_pOwner->GetWorkingGroups().GetCount() ? row : -1;
}

void CAddressPanel3::SelectGroup(int row) { SelectListItem(m_groups, row); }
void CAddressPanel3::SelectServerRow(int row) { SelectListItem(m_servers, row); }

// Rebuilds the list in the order of the working groups, with OnGroupSelected held off by
// m_filling. The selection is lost, so each caller that changes the groups afterwards selects a
// row or calls OnGroupSelected itself.
void CAddressPanel3::FillGroups()
{
    const CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    m_filling = true;
    m_groups->clear();
    m_highest = 0;
    for (int i = 0; i < groups.GetCount(); ++i) {
        m_groups->addTopLevelItem(new QTreeWidgetItem({AnsiToQString(groups.GetAt(i).GetName())}));
        // The largest number in use, from which OnAdd takes the next: groups 1, 4 and 2 give 4,
        // and a new group gets 5.
        m_highest = std::max(m_highest, groups.GetAt(i).GetNumber());
    }
    m_filling = false;
}

void CAddressPanel3::EnableGroupControls(bool enable)
{
    for (QWidget* w : std::initializer_list<QWidget*>{m_editServer, m_removeServer, m_dialup, m_name})
        w->setEnabled(enable);
}

// Brings the right side in line with the selection. Without a group the controls are disabled, the
// slots and the name are emptied and the dialup box goes to its first item.
void CAddressPanel3::OnGroupSelected()
{
    if (m_filling)
        return;
    EnableGroupControls(SelectedGroup() >= 0);
    RefreshServers();
    RefreshDialup();
    RefreshName();
}

void CAddressPanel3::RefreshServers()
{
    m_servers->clear();
    const int group = SelectedGroup();
    if (group < 0)
        return;
    const CAddressGroup& g = m_pOwner->GetWorkingGroups().GetAt(group);
    const QString prefix = LoadResourceQText(IDS_SLOT_SERVER);
    for (int i = 0; i < kSlots; ++i)
        m_servers->addTopLevelItem(
            new QTreeWidgetItem({prefix + QString::number(i + 1), AnsiToQString(g.GetItem(i))}));
}

// Shows the group's dialup entry without changing the group, as setting the index does not emit
// activated.
void CAddressPanel3::RefreshDialup()
{
    const int group = SelectedGroup();
    const std::string entry = group >= 0 ? m_pOwner->GetWorkingGroups().GetAt(group).GetDialupEntry() : std::string();
    const QString text = AnsiToQString(entry);
    if (m_dialup->currentIndex() >= 0 && m_dialup->currentText() == text)
        return;
    // Exactly that entry: a prefix search would show "Office2" for "Office".
    const int found = entry.empty() ? -1 : m_dialup->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Index 0 is the "no dialup" item, so only a higher index is a phonebook entry. An entry that
    // is no longer in the phonebook shows item 0, but the group keeps its name until the user
    // picks something.
    if (found > 0)
        m_dialup->setCurrentIndex(found);
    else if (m_dialup->currentIndex() != 0)
        m_dialup->setCurrentIndex(0);
}

void CAddressPanel3::RefreshName()
{
    const int group = SelectedGroup();
    SetEditText(m_name, group >= 0 ? m_pOwner->GetWorkingGroups().GetAt(group).GetName() : std::string());
}

// Every new group starts with the same name. Two of them left as they are would be refused by the
// name check on OK.
void CAddressPanel3::OnAdd()
{
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    CAddressGroup group;
    group.SetNumber(m_highest + 1);
    group.SetName(LoadResourceText(IDS_NEW_ITEM));
    groups.Add(group);
    FillGroups();
    SelectGroup(groups.GetCount() - 1);
}

void CAddressPanel3::OnDelete()
{
    const int group = SelectedGroup();
    if (group < 0 || !ConfirmRemove(this))
        return;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    // The number has to be read before RemoveAt, after which this index means the next group. The
    // stored set is left alone here, so that Cancel loses nothing.
    m_deleted.push_back(groups.GetAt(group).GetNumber());
    groups.RemoveAt(group);
    FillGroups();
    // Called directly because m_filling kept the handler from running while the list was rebuilt;
    // without it the right side would still show the deleted group.
    OnGroupSelected();
}

void CAddressPanel3::OnMove(int step)
{
    const int group = SelectedGroup();
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    const int to = group + step;
    // Without a selection group is -1 and a step down gives 0, so testing the target alone would
    // not be enough.
    if (group < 0 || to < 0 || to >= groups.GetCount())
        return;
    const CAddressGroup moved = groups.GetAt(group);
    groups.RemoveAt(group);
    // After the removal the index is already the final one: moving C up in A B C (to 1) leaves A B
    // and gives A C B.
    groups.InsertAt(moved, to);
    FillGroups();
    SelectGroup(to);
}

// Writes the name into the working group at each keystroke. Nothing has to follow the change, as
// the settings sets are found by the group's number and not by its name.
void CAddressPanel3::OnNameEdited()
{
    const int group = SelectedGroup();
    if (group < 0)
        return;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    CAddressGroup g = groups.GetAt(group);
    g.SetName(EditText(m_name));
    groups.SetAt(g, group);
    if (QTreeWidgetItem* item = m_groups->topLevelItem(group))
        item->setText(0, m_name->text());
}

void CAddressPanel3::OnDialupChosen(int index)
{
    const int group = SelectedGroup();
    if (group < 0)
        return;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    CAddressGroup g = groups.GetAt(group);
    // The first item stands for an empty entry; its text is a label and must not be stored as a
    // phonebook name.
    g.SetDialupEntry(index <= 0 ? std::string() : QStringToAnsi(m_dialup->itemText(index)));
    groups.SetAt(g, group);
}

// Opens the chooser with the slot's present name and writes the answer to the working group and to
// the visible row. On Cancel neither changes.
void CAddressPanel3::OnEditServer()
{
    const int group = SelectedGroup();
    const int slot = GetSelectedListItem(m_servers);
    if (group < 0 || slot < 0 || slot >= kSlots)
        return;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    CAddressGroup g = groups.GetAt(group);
    CAddressServerDlg chooser(g.GetItem(slot), m_pOwner->GetWorkingBook(), this);
    if (chooser.DoModal() != IDOK)
        return;
    g.SetItem(slot, chooser.GetChosen());
    groups.SetAt(g, group);
    if (QTreeWidgetItem* item = m_servers->topLevelItem(slot))
        item->setText(1, AnsiToQString(chooser.GetChosen()));
}

void CAddressPanel3::OnRemoveServer()
{
    const int group = SelectedGroup();
    const int slot = GetSelectedListItem(m_servers);
    // The question comes last in the condition, so it is asked only when a group and a slot are
    // selected.
    if (group < 0 || slot < 0 || slot >= kSlots || !ConfirmRemove(this))
        return;
    CAddressGroupList& groups = m_pOwner->GetWorkingGroups();
    CAddressGroup g = groups.GetAt(group);
    g.ClearItem(slot);
    groups.SetAt(g, group);
    if (QTreeWidgetItem* item = m_servers->topLevelItem(slot))
        item->setText(1, QString());
}

void CAddressPanel3::SortList()
{
    m_pOwner->GetWorkingGroups().Sort();
    FillGroups();
    OnGroupSelected();
}

// Deletes the stored sets of the groups removed in this session and returns the numbers that are
// still there. With 4 and 9 deleted and set 9 remaining, it returns 9 and keeps only 9 for the
// next OK. Without a holder nothing is deleted, but the sets are still looked up and reported.
std::vector<int> CAddressPanel3::Apply()
{
    std::vector<int> left;
    CAppcHolder* holder = GetAppCoreHolder();
    for (int number : m_deleted) {
        if (holder)
            holder->DeleteSettingsSet(number);
        // DeleteSettingsSet answers 0 also for a set that never existed, so
        // what counts is whether one is still there.
        if (SettingsSetExists(number))
            left.push_back(number);
    }
    m_deleted = left;
    return left;
}

// ---------------------------------------------------------------------------
// The server chooser.

CAddressServerDlg::CAddressServerDlg(const std::string& current, const CAddressBook1& book, QWidget* parent)
    : CBaseDialog(IDD_ADDRESS_PANEL3 + 10, parent), m_chosen(current), m_book(book)
{
    resize(240, 300);
    SetTitle(LoadResourceText(IDS_CHOOSE_SERVER), IDI_ADDRESS_BOOK);
    m_list = MakeList(this, {QString(6, QLatin1Char(' '))}, QRect(10, 36, 220, 216));
    ApplyListCtrlTheme(m_list, TRUE);
    for (int i = 0; i < m_book.GetCount(); ++i)
        m_list->addTopLevelItem(new QTreeWidgetItem({AnsiToQString(m_book.GetAt(i).m_name)}));
    if (!current.empty()) {
        // The rows follow the book's order, so the index found is also the row. A name that is not
        // in the book, such as "(unknown)", leaves the list without a selection.
        const int at = m_book.FindByName(current);
        if (at >= 0)
            SelectListItem(m_list, at);
    }
    m_add = MakeDialogButton(this, IDOK, QRect(98, 262, 62, 24), QStringLiteral("Add"));
    m_add->setDefault(true);
    m_cancel = MakeDialogButton(this, IDCANCEL, QRect(168, 262, 62, 24), LoadResourceQText(IDS_CANCEL));
    connect(m_add, &QAbstractButton::clicked, this, &CAddressServerDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CAddressServerDlg::reject);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnDoubleClick(); });
}

// Without a selected row m_chosen keeps the name passed to the constructor, so the slot stays as
// it was.
void CAddressServerDlg::accept()
{
    const int row = GetSelectedListItem(m_list);
    if (row >= 0)
        m_chosen = QStringToAnsi(m_list->topLevelItem(row)->text(0));
    done(IDOK);
}

// Empties the choice, so GetChosen has no name after Cancel; the caller must go by the result of
// DoModal and not store that empty text.
void CAddressServerDlg::reject()
{
    m_chosen.clear();
    done(IDCANCEL);
}

// A double click confirms the selected server, and closes the dialog as Cancel does when no row is
// selected.
void CAddressServerDlg::OnDoubleClick()
{
    if (GetSelectedListItem(m_list) < 0)
        reject();
    else
        accept();
}
