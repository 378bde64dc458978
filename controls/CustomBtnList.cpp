/*
 * Shows one item vector through two views, a paged button grid and a check-box list, and keeps
 * both in step with it. Changes go into the vector first, and RefreshItem then copies the item to
 * its grid button, if its page is showing, and to its list row. Input runs the other way: a button
 * click or a ticked row ends in SetItemChecked, which ignores a state the item already has. Until
 * Create has run, the grid size is 0 and the refresh functions return early, so just the vector
 * changes.
 */
#include "controls/CustomBtnList.h"

#include "controls/BaseDialog.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/Theme.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/QtText.h"

#include <QHeaderView>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Numbers count from 1 for the user: index 0 with the text "Gate" becomes "1 Gate".
std::string RowText(int index, const std::string& text)
{
    return std::to_string(index + 1) + " " + text;
}

void ThemeColours(QWidget* w)
{
    QPalette p = w->palette();
    // All three groups get the same colours, so the look stays the same when the window is
    // inactive or disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, ToQColor(ThemeColor(0)));
        p.setColor(group, QPalette::WindowText, ToQColor(ThemeColor(1)));
    }
    w->setPalette(p);
}

}  // namespace

CCustomBtnList::CCustomBtnList() : QWidget(nullptr) {}

CCustomBtnList::~CCustomBtnList() = default;

BOOL CCustomBtnList::Create(QWidget* parent, const RECT* rect, UINT iconId, UINT spareIconId, int rows, int columns,
                            BOOL checkable, BOOL allowListView, UINT notifyMessage, UINT id)
{
    // Item buttons take ids 9004 to 10003, which is room for 1000: a 25 x 40 grid passes, 26 x 40
    // is refused. Nothing has been changed at this point, so a refused call can be repeated with
    // other values.
    if (m_created || !parent || !rect || rows < 1 || columns < 1 ||
        rows * columns > static_cast<int>(kLastItemId - kFirstItemId + 1))
        return FALSE;
    m_rows = rows;
    m_columns = columns;
    m_iconId = iconId;
    m_spareIconId = spareIconId;
    m_checkable = checkable != FALSE;
    m_allowListView = allowListView != FALSE;
    m_notifyMessage = notifyMessage;

    setParent(parent);
    SetDlgCtrlID(this, id);
    setGeometry(ToQRect(*rect));
    // Must come before CreateChildren, which copies this font to the buttons, the label and the
    // list view.
    setFont(parent->font());
    ThemeColours(this);
    setAutoFillBackground(true);

    CreateChildren();
    LayoutChildren();
    // Set after the children exist and before the two calls below: SyncListRows does nothing while
    // the flag is false, and GotoPage would skip the buttons.
    m_created = true;
    SyncListRows();
    // The page turned to before the buttons existed is forgotten: the list
    // opens on its first page, as a new list does.
    m_page = 0;
    if (!m_items.empty())
        GotoPage(0);
    // setParent leaves a widget hidden, so it has to be shown explicitly.
    show();
    return TRUE;
}

void CCustomBtnList::CreateChildren()
{
    auto makeButton = [this](UINT buttonId, const char* caption) {
        auto* button = new CCustomButton();
        button->CreateButton(this, buttonId);
        button->setText(QString::fromLatin1(caption));
        button->setFont(font());
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    };
    m_viewButton = makeButton(kViewId, "...");
    m_prevButton = makeButton(kPrevId, "<");
    m_nextButton = makeButton(kNextId, ">");
    connect(m_prevButton, &QAbstractButton::clicked, this, [this] { GotoPage(m_page - 1); });
    connect(m_nextButton, &QAbstractButton::clicked, this, [this] { GotoPage(m_page + 1); });
    connect(m_viewButton, &QAbstractButton::clicked, this, &CCustomBtnList::OnViewClicked);

    m_pageLabel = new QLabel(this);
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setFont(font());
    ThemeColours(m_pageLabel);

    // The lambda captures the slot, not an item index. OnItemClicked adds the current page to it,
    // so the connections stay valid when pages turn.
    for (int slot = 0; slot < m_rows * m_columns; ++slot) {
        CCustomButton* button = makeButton(kFirstItemId + static_cast<UINT>(slot), "");
        button->SetIcons(m_iconId, m_iconId, TRUE);
        connect(button, &QAbstractButton::clicked, this, [this, slot] { OnItemClicked(slot); });
        m_itemButtons.push_back(button);
    }

    m_listView = new QTreeWidget(this);
    SetDlgCtrlID(m_listView, kListViewId);
    m_listView->setColumnCount(1);
    m_listView->setHeaderLabels({QStringLiteral("Item list")});
    m_listView->setHeaderHidden(true);
    m_listView->header()->setStretchLastSection(false);
    m_listView->setRootIsDecorated(false);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setFrameShape(QFrame::StyledPanel);
    m_listView->setFont(font());
    ApplyListCtrlTheme(m_listView, FALSE);
    m_listView->hide();
    connect(m_listView, &QTreeWidget::itemChanged, this, &CCustomBtnList::OnListItemChanged);
}

void CCustomBtnList::LayoutChildren()
{
    const int r = m_rows, c = m_columns;
    // Cells repeat every 43 x 38 pixels around 40 x 35 buttons, which leaves gaps of 3. With 4
    // columns, slot 5 is row 1, column 1, at x 46, y 41.
    for (int i = 0; i < r; ++i)
        for (int j = 0; j < c; ++j)
            m_itemButtons[i * c + j]->setGeometry(3 + 43 * j, 3 + 38 * i, 40, 35);
    const int y = 38 * r + 3;
    // The navigation row is placed from the right edge. With 6 columns the four parts start at 89,
    // 132, 175 and 218, and the last ends at 258, level with the last grid column.
    m_viewButton->setGeometry(43 * c - 169, y, 40, 20);
    m_prevButton->setGeometry(43 * c - 126, y, 40, 20);
    m_pageLabel->setGeometry(43 * c - 83, y, 40, 20);
    m_nextButton->setGeometry(43 * c - 40, y, 40, 20);
    m_listView->setGeometry(3, 3, 43 * c - 3, 38 * r - 3);
    m_listView->setColumnWidth(0, m_listView->width() - 25);
    m_viewButton->setVisible(m_allowListView && m_checkable);
}

int CCustomBtnList::GetPageCount() const
{
    // Rounds up: with 12 buttons per page, 24 items give 2 pages, 25 give 3 and none give 0.
    // Before Create there is no grid, so all items count as one page.
    const int perPage = GetButtonsPerPage();
    if (perPage <= 0)
        return m_items.empty() ? 0 : 1;
    return (GetItemCount() + perPage - 1) / perPage;
}

CCustomButton* CCustomBtnList::GetItemButton(int slot) const
{
    return slot >= 0 && slot < static_cast<int>(m_itemButtons.size()) ? m_itemButtons[slot] : nullptr;
}

bool CCustomBtnList::IsListViewShown() const
{
    // isHidden reads the list view's own flag, so the answer is right even while the dialog is not
    // on screen.
    return m_listView && !m_listView->isHidden();
}

void CCustomBtnList::SetItemCount(int count)
{
    // A negative count is treated as 0.
    m_items.resize(static_cast<size_t>(std::max(0, count)));
    for (Item& item : m_items)
        item.checked = false;
    SyncListRows();
    if (count >= 1)
        GotoPage(0);
}

void CCustomBtnList::SetItemText(int index, const std::string& text)
{
    if (!IsValid(index) || m_items[index].text == text)
        return;
    m_items[index].text = text;
    RefreshItem(index);
}

std::string CCustomBtnList::GetItemText(int index) const
{
    return IsValid(index) ? m_items[index].text : std::string();
}

void CCustomBtnList::SetItemChecked(int index, BOOL checked)
{
    const bool state = checked != FALSE;
    if (!IsValid(index) || m_items[index].checked == state)
        return;
    const int perPage = GetButtonsPerPage();
    // With 12 buttons per page, index 14 turns to page 1. The perPage test also guards the
    // division before Create, when the grid size is still 0.
    if (perPage > 0 && index / perPage != m_page)
        GotoPage(index / perPage);
    m_items[index].checked = state;
    RefreshItem(index);
}

BOOL CCustomBtnList::IsItemChecked(int index) const
{
    return IsValid(index) && m_items[index].checked;
}

void CCustomBtnList::SetAllChecked(BOOL checked)
{
    for (int i = 0; i < GetItemCount(); ++i)
        SetItemChecked(i, checked);
}

BOOL CCustomBtnList::AreAllChecked() const
{
    for (const Item& item : m_items)
        if (!item.checked)
            return FALSE;
    return TRUE;
}

void CCustomBtnList::GotoPage(int page)
{
    // With no items the page count is 0, so page 0 is refused as well.
    if (page < 0 || page >= GetPageCount())
        return;
    m_page = page;
    if (!m_created)
        return;  // the buttons show it once they exist
    const int perPage = GetButtonsPerPage();
    for (int slot = 0; slot < perPage; ++slot) {
        // Page 2 with 12 buttons starts at index 24. With 25 items, slot 0 shows the last one and
        // slots 1 to 11 are cleared and disabled.
        const int index = page * perPage + slot;
        if (IsValid(index))
            RefreshItem(index);
        else
            ClearButton(slot);
    }
    m_pageLabel->setText(QStringLiteral("%1/%2").arg(page + 1).arg(GetPageCount()));
}

void CCustomBtnList::ClearButton(int slot)
{
    CCustomButton* button = m_itemButtons[slot];
    button->SetIcons(m_iconId, m_iconId, TRUE);
    button->SetTooltipText(std::string());
    button->setText(QString());
    button->Uncheck();
    button->setEnabled(false);
}

void CCustomBtnList::RefreshItem(int index)
{
    if (!m_created || !IsValid(index))
        return;
    const Item& item = m_items[index];
    const int perPage = GetButtonsPerPage();
    // The division is safe because m_created implies a grid of at least one button.
    if (index / perPage == m_page) {
        CCustomButton* button = m_itemButtons[index % perPage];
        button->setText(QString::number(index + 1));
        button->setEnabled(true);
        button->SetCheck(item.checked);
        button->SetTooltipText(item.text);
        button->SetIcons(m_iconId, m_iconId, TRUE);
    }
    QTreeWidgetItem* row = m_listView->topLevelItem(index);
    if (!row)
        return;
    // The row shows the item; its own change notices are the user's only.
    const QSignalBlocker quiet(m_listView);
    const QString text = AnsiToQString(RowText(index, item.text));
    if (row->text(0) != text)
        row->setText(0, text);
    const Qt::CheckState state = item.checked ? Qt::Checked : Qt::Unchecked;
    if (row->checkState(0) != state)
        row->setCheckState(0, state);
}

void CCustomBtnList::SyncListRows()
{
    if (!m_created)
        return;
    // One row per item, in step with the model.
    while (m_listView->topLevelItemCount() > GetItemCount())
        delete m_listView->takeTopLevelItem(m_listView->topLevelItemCount() - 1);
    while (m_listView->topLevelItemCount() < GetItemCount()) {
        auto* row = new QTreeWidgetItem();
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Setting a state is what gives the row its check box. It is done before the row joins the
        // tree, so the list view sends no itemChanged for it.
        row->setCheckState(0, Qt::Unchecked);
        m_listView->addTopLevelItem(row);
    }
    for (int i = 0; i < GetItemCount(); ++i)
        RefreshItem(i);
}

void CCustomBtnList::OnViewClicked()
{
    m_viewButton->ToggleCheck();
    // The view button's checked state is the record of which view is showing; the grid and the
    // list are switched as opposites.
    const bool list = m_viewButton->IsChecked();
    for (CCustomButton* button : m_itemButtons)
        button->setVisible(!list);
    m_prevButton->setVisible(!list);
    m_nextButton->setVisible(!list);
    m_pageLabel->setVisible(!list);
    m_listView->setVisible(list);
}

void CCustomBtnList::OnItemClicked(int slot)
{
    const int index = m_page * GetButtonsPerPage() + slot;
    // The flip comes before the message, so the receiver already reads the new state. The message
    // goes out for lists that are not checkable too.
    if (m_checkable && IsValid(index))
        SetItemChecked(index, !m_items[index].checked);
    if (m_notifyMessage == 0)
        return;
    if (const HWND dialog = GetDialogHwnd(FindParentDialog(this)))
        SendMessage(dialog, m_notifyMessage, static_cast<WPARAM>(index), 0);
}

void CCustomBtnList::OnListItemChanged(QTreeWidgetItem* row, int column)
{
    if (column != 0 || !m_checkable)
        return;
    const int index = m_listView->indexOfTopLevelItem(row);
    // This ends without a loop: SetItemChecked drops an unchanged state, and RefreshItem blocks
    // the list view's signals while it writes the row. The grid also turns to the item's page,
    // though it is hidden at that moment.
    if (IsValid(index))
        SetItemChecked(index, row->checkState(0) == Qt::Checked);
}
