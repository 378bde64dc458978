/*
 * Keeps a modeless, sortable table of the address book records marked for checking, with the state
 * the network holds for each host. A one-second timer runs Refresh, which reads the book and the
 * state table again, updates rows in place and repeats the chosen sort. Each row carries its
 * record's index in the book, which ties it to the record wherever sorting moves it. Header clicks
 * only set the sort key and reorder the rows already there.
 */
#include "client/ui/dialogs/connection/SynopticListDlg.h"

#include "client/core/AddressBook1.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "controls/ResourceText.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/QtText.h"
#include "platform/ui/ResourceModule.h"

#include <QHeaderView>
#include <QIcon>
#include <QPixmap>
#include <QSizeGrip>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

namespace {

constexpr int kCaptionHeight = 30;
constexpr int kMargin = 5;

// States 2 and 3 share one text, though StateIcon looks up a separate icon for each. Zero and
// unknown values read as not tested.
UINT StateText(int state)
{
    switch (state) {
    case 1: return IDS_SYNOPTIC_ACTIVE;
    case 2:
    case 3: return IDS_SYNOPTIC_CHECKING;
    case 4: return IDS_SYNOPTIC_INACTIVE;
    default: return IDS_SYNOPTIC_NOT_TESTED;
    }
}

QIcon StateIcon(int state)
{
    // Out-of-range states fall back to icon 0, in line with the default text: state 7 gives index
    // 0.
    const int index = state >= 0 && state <= 4 ? state : 0;
    const std::string name = ResourceIdName(IDI_SYNOPTIC_STATE0 + static_cast<UINT>(index));
    QImage icon;
    if (const ResourceModulePtr module = GetResourceModule())
        icon = module->FindIcon(name);
    // The program's own resources are tried only when the first module is absent or lacks the
    // icon. If neither has it, the row simply shows no icon.
    if (icon.isNull())
        if (const ResourceModulePtr program = GetProgramResources())
            icon = program->FindIcon(name);
    return icon.isNull() ? QIcon() : QIcon(QPixmap::fromImage(icon));
}

} // namespace

CSynopticListDlg::CSynopticListDlg(CAppcCoreNetwork* network, QWidget* parent)
    : CBaseDialog(IDD_SYNOPTIC_LIST, parent), m_pNetwork(network)
{
    setModal(false);
    resize(470, 320);
    SetTitle(LoadResourceText(IDS_SYNOPTIC_TITLE), IDI_CONNECTION);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({LoadResourceQText(IDS_SYNOPTIC_COL_NR), LoadResourceQText(IDS_SYNOPTIC_COL_NAME),
                             LoadResourceQText(IDS_SYNOPTIC_COL_STATE)});
    ApplyListCtrlTheme(m_list, FALSE);
    m_list->setColumnWidth(0, 40);
    m_list->setColumnWidth(1, 300);
    m_list->setColumnWidth(2, 100);
    m_list->header()->setSectionsClickable(true);
    connect(m_list->header(), &QHeaderView::sectionClicked, this, &CSynopticListDlg::OnHeaderClicked);
    auto* grip = new QSizeGrip(this);
    grip->resize(12, 12);
    // Fills the list at once; otherwise it would stay empty until the first tick a second later.
    Refresh();
    SetTimer(GetSafeHwnd(), kRefreshTimer, 1000, nullptr);
}

CSynopticListDlg::~CSynopticListDlg() { KillTimer(GetSafeHwnd(), kRefreshTimer); }

LRESULT CSynopticListDlg::OnMessage(UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_TIMER && wParam == kRefreshTimer)
        Refresh();
    return 0;
}

void CSynopticListDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    // The list is used without a null check: Qt holds back a hidden widget's resize event until it
    // is shown, and by then the constructor has made the list. At 470 by 320 it gets 460 by 285
    // pixels.
    m_list->setGeometry(kMargin, kCaptionHeight, width() - 2 * kMargin, height() - kCaptionHeight - kMargin);
    for (QSizeGrip* grip : findChildren<QSizeGrip*>())
        grip->move(width() - grip->width(), height() - grip->height());
}

void CSynopticListDlg::Refresh()
{
    const CAddressBook1* book = m_pNetwork ? m_pNetwork->GetAddressBook() : nullptr;
    CSynopticView table = m_pNetwork ? m_pNetwork->GetSynoptic() : CSynopticView(nullptr);
    if (!book || !table.IsValid())
        return;
    // More rows than records means some rows have lost theirs, so the list is rebuilt from
    // nothing. This precedes the activity test and so happens even while the table is inactive.
    if (m_list->topLevelItemCount() > book->GetCount())
        m_list->clear();
    // While checking is inactive the rows keep the states they last showed.
    if (!table.IsActive())
        return;
    for (int n = 0; n < book->GetCount(); ++n) {
        const CAddress1& record = book->GetAt(n);
        if (!record.m_synopticCheck)
            continue;
        const int state = table.GetStateForHost(record);
        QTreeWidgetItem* item = nullptr;
        // Searches by the stored book index, because after a sort a row's position says nothing
        // about its record.
        for (int i = 0; i < m_list->topLevelItemCount() && !item; ++i)
            if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == n)
                item = m_list->topLevelItem(i);
        if (!item) {
            item = new QTreeWidgetItem({QString::number(m_list->topLevelItemCount() + 1)});
            item->setData(0, Qt::UserRole, n);
            m_list->addTopLevelItem(item);
        }
        item->setIcon(0, StateIcon(state));
        item->setData(0, Qt::UserRole + 1, state);
        item->setText(1, AnsiToQString(record.m_name));
        item->setText(2, LoadResourceQText(StateText(state)));
    }
    // New states or names can break the order, so an active sort is applied again after each
    // refresh.
    if (m_sortKey != 0)
        Sort();
}

// The key's sign holds the direction: clicking column 1 repeatedly gives 1, -1, 1. Column 0 has no
// negative form, so its key 0 means unsorted; it stops further sorting and leaves the rows where
// they are.
void CSynopticListDlg::OnHeaderClicked(int column)
{
    if (column == 0) {
        m_sortKey = 0;
        return;
    }
    if (column != 1 && column != 2)
        return;
    m_sortKey = m_sortKey == column ? -column : column;
    Sort();
}

void CSynopticListDlg::Sort()
{
    const int column = m_sortKey < 0 ? -m_sortKey : m_sortKey;
    const bool descending = m_sortKey < 0;
    std::vector<QTreeWidgetItem*> items;
    // takeTopLevelItem detaches a row without deleting it, so the vector holds the only pointers
    // until the rows are added back below.
    while (m_list->topLevelItemCount() > 0)
        items.push_back(m_list->takeTopLevelItem(0));
    // Byte by byte, as the texts are stored; equal texts keep their order.
    std::stable_sort(items.begin(), items.end(), [column, descending](QTreeWidgetItem* a, QTreeWidgetItem* b) {
        const std::string x = QStringToAnsi(a->text(column));
        const std::string y = QStringToAnsi(b->text(column));
        // Descending order swaps the operands instead of reversing the result, which keeps the
        // comparison strict as stable_sort requires.
        return descending ? y < x : x < y;
    });
    for (size_t i = 0; i < items.size(); ++i) {
        // The visible number follows the new position, while the book index stored in the row
        // stays unchanged for Refresh.
        items[i]->setText(0, QString::number(i + 1));
        m_list->addTopLevelItem(items[i]);
    }
}
