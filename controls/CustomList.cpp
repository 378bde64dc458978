/*
 * Shows photo entries as painted tiles and fills in their thumbnails one by one. SetEntries passes
 * the rows to the model; the view has the delegate paint each row it shows, and the delegate calls
 * PaintTile, which draws the cached thumbnail or queues the index. The timer takes an index from
 * the queue, loads and caches its picture and requests a repaint, which then finds it. Cache and
 * queue are keyed by row index, so both must be emptied when the entries change.
 */
#include "controls/CustomList.h"

#include "controls/BaseDialog.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/DateTimeText.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>

// ---------------------------------------------------------------- model

void CPhotoListModel::SetEntries(const std::vector<CPhotoListEntry>& entries)
{
    // Rows are added or removed at the end and the rest changed in place,
    // so the view keeps its scroll position and the selection by index.
    const int before = static_cast<int>(m_entries.size());
    const int after = static_cast<int>(entries.size());
    if (after < before) {
        // Both row bounds are inclusive: going from 10 entries to 7 removes rows 7 to 9. The
        // resize must stay between the begin and end calls, so that the view sees the row count
        // change exactly when it is told.
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_entries.resize(static_cast<size_t>(after));
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_entries.resize(static_cast<size_t>(after));
        endInsertRows();
    }
    m_entries = entries;
    // Only rows that existed before need the signal, as inserted ones are announced already. With
    // none kept, the last row would be -1, an invalid index.
    if (const int kept = std::min(before, after); kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, 0));
}

int CPhotoListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a valid parent, meaning a photo's own row, has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

QVariant CPhotoListModel::data(const QModelIndex&, int) const
{
    return QVariant();  // the tiles are painted from the entries
}

// ---------------------------------------------------------------- queue

bool CThumbnailQueue::OnTilePainted(int index, bool selected, const std::function<bool(int)>& inView)
{
    // Read before the erase, which can empty a queue whose timer is already running. Reporting
    // that as empty would make the caller restart the timer, and frequent repaints would keep
    // putting off the next load.
    const bool wasEmpty = m_items.empty();
    // Example: the queue holds 4, 7, 9, tile 9 has scrolled away and tile 7 is painted selected; 7
    // and 9 are erased, then 7 goes in front, leaving 7, 4.
    std::erase_if(m_items, [&](int i) { return i == index || !inView(i); });
    if (selected)
        m_items.push_front(index);
    else
        m_items.push_back(index);
    return wasEmpty;
}

int CThumbnailQueue::TakeFirst()
{
    if (m_items.empty())
        return -1;
    const int first = m_items.front();
    m_items.pop_front();
    return first;
}

// ---------------------------------------------------------------- delegate

class CCustomListDelegate final : public QStyledItemDelegate {
public:
    // The list is also the QObject parent, so it deletes the delegate and the pointer stays valid
    // for the delegate's life.
    explicit CCustomListDelegate(CCustomList* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return QSize(CCustomList::kTileWidth, CCustomList::kTileHeight);
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        m_list->PaintTile(painter, option.rect, index.row(), option.state & QStyle::State_Selected);
    }

private:
    CCustomList* m_list;
};

// ---------------------------------------------------------------- list

CCustomList::CCustomList(QWidget* parent) : QListView(parent)
{
    setModel(&m_model);
    setItemDelegate(new CCustomListDelegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    // Lets the view reuse one size hint for all items, which holds because sizeHint ignores the
    // index.
    setUniformItemSizes(true);
    setGridSize(QSize(kGridWidth, kGridHeight));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    ApplyListCtrlTheme(this, FALSE);
    QPalette p = palette();
    // All three groups are set, so the colours stay the same when the window loses focus or the
    // list is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Base, ToQColor(ThemeColor(0)));
        p.setColor(group, QPalette::Text, ToQColor(ThemeColor(1)));
    }
    setPalette(p);
    m_timer.setInterval(kThumbnailMs);
    connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(kThumbnailTimerId); });
}

CCustomList::~CCustomList() = default;

void CCustomList::SetEntries(const std::vector<CPhotoListEntry>& entries)
{
    // The same count of rows with other photos: nothing drawn for the old
    // list may stay, so the thumbnails and the queue go with it.
    m_pending.Clear();
    m_thumbnails.clear();
    // With the queue now empty, the next painted tile starts the timer again.
    m_timer.stop();
    m_model.SetEntries(entries);
    viewport()->update();
}

CPhotoListEntry CCustomList::GetEntry(int index) const
{
    const auto& entries = m_model.Entries();
    return index >= 0 && index < static_cast<int>(entries.size()) ? entries[index] : CPhotoListEntry{};
}

void CCustomList::SetTileBitmap(UINT bitmapId)
{
    SetTileImage(bitmapId ? LoadResourceBitmap(bitmapId) : QImage());
}

void CCustomList::SetTileImage(const QImage& image)
{
    m_tileImage = image;
    viewport()->update();
}

QRect CCustomList::TileRect(int index) const
{
    const QRect cell = visualRect(m_model.index(index, 0));
    // Only the corner comes from the view; the size is fixed, to match the area PaintTile draws.
    return QRect(cell.topLeft(), QSize(kTileWidth, kTileHeight));
}

bool CCustomList::IsInView(int index) const
{
    // A partly visible tile counts as in view.
    return index >= 0 && index < GetEntryCount() && TileRect(index).intersects(viewport()->rect());
}

void CCustomList::PaintTile(QPainter* painter, const QRect& cell, int index, bool selected)
{
    const CPhotoListEntry entry = GetEntry(index);
    const int L = cell.left(), T = cell.top();
    const RECT tile{L, T, L + kTileWidth, T + kTileHeight};
    CDrawContext dc(*painter);

    if (!m_tileImage.isNull())
        dc.DrawBitmap(L, T, m_tileImage);
    else
        dc.FillSolidRect(tile, RGB(16, 16, 16));
    dc.SelectFont(MakePointFont(80, "Tahoma"));
    // Keeps the tile picture visible behind the text, and matters where boxes overlap: the date's
    // spans rows 35 to 50, the time's 45 to 60.
    dc.SetBkMode(TRANSPARENT);

    // Without DT_SINGLELINE the vertical centring does not apply: both
    // labels sit at the top of their band.
    dc.SetTextColor(ThemeColor(1));
    RECT number{L, T + 78, L + 20, T + 96};
    dc.DrawText(std::string_view(std::to_string(index) + "."), number, DT_CENTER | DT_VCENTER);
    RECT name{L + 20, T + 78, L + 185, T + 96};
    dc.DrawText(std::string_view(entry.name), name, DT_CENTER | DT_VCENTER);

    dc.SetTextColor(ThemeColor(13));
    const ULONGLONG time = FileTimeToU64(entry.time);
    const std::pair<int, std::string> details[] = {
        {10, "C" + std::to_string(entry.camera + 1)},
        {35, FormatFileTimeDate(time)},
        {45, FormatFileTimeClock(time)},
    };
    for (const auto& [down, text] : details) {
        RECT r{L + 101, T + down, L + 180, T + 15 + down};
        dc.DrawText(std::string_view(text), r, 0);
    }

    const auto cached = m_thumbnails.find(index);
    if (cached != m_thumbnails.end()) {
        // The thumbnail's lowest 76 rows: its top 4 rows are cut.
        const QImage& thumb = cached->second;
        // An 80-row picture is read from row 4; one of 76 rows or fewer from row 0, as max keeps
        // the offset from going negative.
        dc.BitBlt(L + 1, T + 1, 96, 76, thumb, 0, std::max(0, thumb.height() - 76));
    } else if (m_pending.OnTilePainted(index, selected, [this](int i) { return IsInView(i); })) {
        m_timer.start();
    }

    // Drawn last, so that neither background nor thumbnail covers the frame.
    if (selected)
        dc.FrameRect(tile, CBrush::Solid(ThemeColor(1)));
}

void CCustomList::OnTimer(UINT_PTR id)
{
    if (id != kThumbnailTimerId)
        return;
    // The index leaves the queue whether or not its picture loads, so a failed load cannot hold up
    // those behind it.
    const int index = m_pending.TakeFirst();
    if (index >= 0 && index < GetEntryCount() && m_loader) {
        QImage thumb = m_loader(m_folder, GetEntry(index));
        // A null picture is neither cached nor repainted, so the item is queued again only when
        // its tile is next painted.
        if (!thumb.isNull()) {
            m_thumbnails[index] = std::move(thumb);
            viewport()->update(TileRect(index));
        }
    }
    if (m_pending.IsEmpty())
        m_timer.stop();
}

void CCustomList::keyReleaseEvent(QKeyEvent* event)
{
    // Message 0 means no notification. The message is posted, not sent, so the dialog handles it
    // after this key event has returned.
    if (event->key() == Qt::Key_Delete && m_notifyMessage != 0) {
        if (const HWND dialog = GetDialogHwnd(FindParentDialog(this)))
            PostMessage(dialog, m_notifyMessage, 0, 0);
    }
    QListView::keyReleaseEvent(event);
}
