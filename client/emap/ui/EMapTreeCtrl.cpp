/*
 * Mirrors an e-map document in a Qt tree and keeps each row's icon in step with its item. A
 * rebuild numbers the listed items through their tree handles, and lookups rest on that: handle to
 * row through m_entries, row to item through the address kept in the row's data. Document messages
 * either touch single rows or, when an item has to appear or vanish, raise a flag that the next
 * timer tick turns into a rebuild. That tick also drives the blinking. Mouse input travels the
 * other way, as messages sent to the owner's window.
 */
#include "client/emap/ui/EMapTreeCtrl.h"

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/ui/EMapTreeModel.h"
#include "controls/Theme.h"
#include "platform/msg/MessageQueue.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QToolTip>

#include <algorithm>

namespace EMAP {
namespace {

constexpr int kItemRole = Qt::UserRole + 1;

// Walks the whole subtree, listed or not: an item that drops out of the list would otherwise keep
// its number from the previous build, and EntryOf would answer another item's row for it.
void ClearHandles(CEMapItem* item)
{
    item->SetTreeHandle(0);
    if (!item->IsNode())
        return;
    auto* node = static_cast<CEMapItemNode*>(item);
    for (int i = 0; i < node->GetChildCount(); ++i)
        ClearHandles(node->GetChild(i));
}

} // namespace

CEMapTreeCtrl::CEMapTreeCtrl(QWidget* parent) : QTreeWidget(parent)
{
    setObjectName("EMapTree");
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setIconSize(QSize(16, 16));
    setDragEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Expanding on a double click is left to mouseDoubleClickEvent, which toggles the row itself.
    setExpandsOnDoubleClick(false);
    setFrameShape(QFrame::StyledPanel);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, ToQColor(ThemeColor(0)));
    palette.setColor(QPalette::Text, ToQColor(ThemeColor(1)));
    setPalette(palette);
    m_timer.setInterval(kTimerMs);
    connect(&m_timer, &QTimer::timeout, this, &CEMapTreeCtrl::OnTimerTick);
}

CEMapTreeCtrl::~CEMapTreeCtrl()
{
    // Detaches while the message window still exists, so that the document no longer holds its
    // handle once it is destroyed. The rebuild inside runs without a document and just empties the
    // tree.
    SetDocument(nullptr, FALSE);
    m_window.Destroy();
}

BOOL CEMapTreeCtrl::Create(QWidget* parent, const CEMapFiles* files)
{
    if (parent)
        setParent(parent);
    if (files) {
        for (int mark = 0; mark < 2; ++mark)
            for (int state = 0; state < 2; ++state)
                for (int type = 0; type < kIconTypes; ++type) {
                    // Slots run by type, then by state in steps of 14, then by mark in steps of
                    // 28: type 0 with state 1 and mark 1 goes to 0 + 14 + 28 = 42. A picture that
                    // does not load leaves its slot as it was.
                    QImage image;
                    files->LoadSmallIcon(type, state, mark ? TRUE : FALSE, image);
                    if (!image.isNull())
                        m_icons[static_cast<size_t>(type + 14 * state + 28 * mark)] =
                            QIcon(QPixmap::fromImage(image));
                }
    }
    m_timer.start();
    show();
    return TRUE;
}

// The old document lets go of this window before the new one gets it, otherwise both would notify
// the tree. The editor flag has to be set before Rebuild, which lists items by it. A null document
// leaves an empty tree.
void CEMapTreeCtrl::SetDocument(CEMapDoc* doc, BOOL editor)
{
    if (m_pDoc)
        m_pDoc->SetNotifyTarget2(nullptr, 0);
    m_pDoc = doc;
    if (m_pDoc)
        m_pDoc->SetNotifyTarget2(GetSafeHwnd(), kDocumentMessage);
    m_bEditor = editor;
    Rebuild();
}

void CEMapTreeCtrl::SetNotifyTarget(HWND window, UINT message)
{
    m_hNotify = window;
    m_nNotifyMessage = message;
}

QTreeWidgetItem* CEMapTreeCtrl::EntryOf(const CEMapItem* item) const
{
    if (!item)
        return nullptr;
    // Handles count from 1, so handle 1 is m_entries[0]. The range check also turns away a number
    // left over from a longer list, for example after the document was detached and m_entries
    // emptied.
    const DWORD handle = item->GetTreeHandle();
    if (handle == 0 || handle > m_entries.size())
        return nullptr;
    return m_entries[handle - 1];
}

CEMapItem* CEMapTreeCtrl::ItemOf(const QTreeWidgetItem* entry) const
{
    if (!entry)
        return nullptr;
    return reinterpret_cast<CEMapItem*>(entry->data(0, kItemRole).value<quintptr>());
}

CEMapItem* CEMapTreeCtrl::GetSelectedItem() const
{
    return ItemOf(currentItem());
}

// An item without a row leaves the selection alone. Selecting from code sends no report, since
// reports come from the mouse handlers only; the owner can therefore call this while it handles
// one.
void CEMapTreeCtrl::SelectItem(CEMapItem* item)
{
    if (!m_pDoc || !m_pDoc->IsActive())
        return;
    if (QTreeWidgetItem* entry = EntryOf(item)) {
        setCurrentItem(entry);
        scrollToItem(entry);
    }
}

int CEMapTreeCtrl::IconIndexOf(const CEMapItem* item) const
{
    if (!item || !m_pDoc)
        return -1;
    // The blink phase and the document's active state go into the draw bits, so the answer for one
    // item can change from tick to tick.
    return IconIndex(item->GetIconType(), DrawBits(*item, m_bEditor, m_bBlinkPhase, m_pDoc->IsActive()));
}

void CEMapTreeCtrl::SetEntryIcon(CEMapItem* item)
{
    QTreeWidgetItem* entry = EntryOf(item);
    if (!entry)
        return;
    const int index = IconIndexOf(item);
    entry->setIcon(0, index >= 0 ? m_icons[static_cast<size_t>(index)] : QIcon());
}

void CEMapTreeCtrl::Rebuild()
{
    m_bRebuildPending = false;
    // clear() deletes the rows, and with them their expansion and the selection, so m_entries
    // holds dangling pointers until it is emptied too.
    clear();
    m_entries.clear();
    m_alarmList.clear();
    if (!m_pDoc)
        return;
    if (m_pDoc->GetRoot())
        ClearHandles(m_pDoc->GetRoot());
    for (const EMapTreeEntry& e : BuildTreeEntries(*m_pDoc, m_bEditor)) {
        // The list puts a parent ahead of its children, so the parent's row is already in
        // m_entries at this index.
        QTreeWidgetItem* parent = e.parent >= 0 ? m_entries[static_cast<size_t>(e.parent)] : nullptr;
        auto* entry = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(this);
        entry->setText(0, QString::fromStdString(e.item->GetName()));
        entry->setData(0, kItemRole, QVariant::fromValue(reinterpret_cast<quintptr>(e.item)));
        if (e.bold) {
            QFont font = entry->font(0);
            font.setBold(true);
            entry->setFont(0, font);
        }
        m_entries.push_back(entry);
        // The size after the push is the row's index plus 1, which is its handle. It must be set
        // before SetEntryIcon, which finds the row through it.
        e.item->SetTreeHandle(static_cast<DWORD>(m_entries.size()));
        SetEntryIcon(e.item);
        if (!e.bold && (e.item->GetState() & kDrawAlarm))
            m_alarmList.push_back(e.item);
    }
}

void CEMapTreeCtrl::OnStateChange(CEMapItem* item)
{
    // A change of visibility is only noted here, so a burst of such changes costs one rebuild at
    // the next tick. The alarm list can stay as it is, because Rebuild fills it afresh.
    if (TreeNeedsRebuild(EntryOf(item) != nullptr, item->GetState(), m_bEditor)) {
        m_bRebuildPending = true;
        return;
    }
    const bool alarm = (item->GetState() & kDrawAlarm) != 0;
    auto it = std::find(m_alarmList.begin(), m_alarmList.end(), item);
    if (alarm && it == m_alarmList.end())
        m_alarmList.push_back(item);
    else if (!alarm && it != m_alarmList.end())
        m_alarmList.erase(it);
    SetEntryIcon(item);
}

void CEMapTreeCtrl::OnTimerTick()
{
    // The phase flips before a pending rebuild, so new rows start in the current phase. The
    // rebuild runs even while the tree is hidden; the repainting of alarmed icons does not.
    m_bBlinkPhase = !m_bBlinkPhase;
    if (m_bRebuildPending)
        Rebuild();
    if (isVisible())
        for (CEMapItem* item : m_alarmList)
            SetEntryIcon(item);
}

LRESULT CEMapTreeCtrl::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != kDocumentMessage)
        return 0;
    auto* item = reinterpret_cast<CEMapItem*>(lParam);
    switch (wParam) {
    case CEMapDoc::kNotifyActive:
        Rebuild();
        break;
    case CEMapDoc::kNotifyCurrent:
        if (m_pDoc)
            SelectItem(m_pDoc->GetCurrent());
        break;
    case CEMapDoc::kNotifyName:
        // EntryOf answers null for a null item as well as for an unlisted one, so item is not read
        // in either case.
        if (QTreeWidgetItem* entry = EntryOf(item))
            entry->setText(0, QString::fromStdString(item->GetName()));
        break;
    case CEMapDoc::kNotifyState:
        if (item)
            OnStateChange(item);
        break;
    default:
        break;
    }
    return 0;
}

void CEMapTreeCtrl::Report(WPARAM code, CEMapItem* item)
{
    // Sent, not posted: the owner has dealt with the item before the mouse handler goes on.
    if (m_hNotify && m_nNotifyMessage)
        SendMessage(m_hNotify, m_nNotifyMessage, code, reinterpret_cast<LPARAM>(item));
}

void CEMapTreeCtrl::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first, so the pressed row is already current when the owner hears of it.
    QTreeWidget::mousePressEvent(event);
    CEMapItem* item = ItemOf(itemAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton) {
        if (item)
            Report(0, item);
    } else if (event->button() == Qt::RightButton) {
        Report(2, item);
    }
}

void CEMapTreeCtrl::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The toggle works on the current row, while the action and the report use the item under the
    // pointer.
    if (QTreeWidgetItem* caret = currentItem())
        caret->setExpanded(!caret->isExpanded());
    CEMapItem* item = ItemOf(itemAt(event->position().toPoint()));
    if (!item)
        return;
    if (m_bAction && m_pDoc)
        item->OnDoubleClick(m_pDoc->GetActionSink());
    Report(1, item);
}

std::string CEMapTreeCtrl::InfoTipAt(QPoint viewportPoint) const
{
    CEMapItem* item = ItemOf(itemAt(viewportPoint));
    return item ? TreeInfoTip(*item, kTipBytes) : std::string();
}

bool CEMapTreeCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The event's position is in viewport coordinates, which itemAt expects. Returning true
        // below keeps the base class from showing a tip of its own.
        const std::string tip = InfoTipAt(help->pos());
        if (tip.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QString::fromStdString(tip), viewport(), QRect(), 10000);
        return true;
    }
    return QTreeWidget::viewportEvent(event);
}

} // namespace EMAP
