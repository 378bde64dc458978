#pragma once
// CCustomList: the photo browser of the photos panel. A list view in icon
// mode over a model of photo entries, whose delegate paints each photo as a
// 185 x 96 tile on a 205 x 116 grid: the photo's number and name along the
// bottom, camera, date and time at the right, and the thumbnail at the top
// left, loaded lazily so that scrolling through hundreds of photos stays
// fast.
//
// Thumbnails: a painted tile without a thumbnail is queued (a selected one at
// the front, others at the end, never twice) and tiles that have left the
// view are dropped from the queue; timer 111 loads one thumbnail per tick
// (150 ms) through the injected loader, keeps it for its item and repaints
// the item. Thumbnails are drawn only in paints, 96 x 76 at the tile's corner
// + (1, 1), the picture's top 4 rows cut as the 96 x 80 thumbnails always
// were. New entries forget every thumbnail and the queue.
//
// Releasing Delete posts the notify message (when set) to the dialog the
// list lives in, wParam 0, lParam 0.
//
// GUI thread only.

#include "platform/base/Time.h"
#include "platform/base/Types.h"

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// One listed photo: camera index (0 = camera 1), the text shown on its tile,
// time, and the file it was listed from, exactly as named on disk (the shown
// text cannot always give it back).
struct CPhotoListEntry {
    int camera = 0;
    std::string name;
    FILETIME time{};
    std::string fileName;
};

// The entries as the view sees them: one row per photo, no text of its own.
class CPhotoListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void SetEntries(const std::vector<CPhotoListEntry>& entries);
    const std::vector<CPhotoListEntry>& Entries() const { return m_entries; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<CPhotoListEntry> m_entries;
};

// The order in which thumbnails are still to be loaded.
class CThumbnailQueue {
public:
    // A tile was painted: the item leaves its old place, items no longer in
    // view leave the queue, and the item goes to the front when selected,
    // else to the end. True when the queue was empty before (the loading
    // timer must start).
    bool OnTilePainted(int index, bool selected, const std::function<bool(int)>& inView);
    // The first item, removed; -1 when empty.
    int TakeFirst();
    void Clear() { m_items.clear(); }
    bool IsEmpty() const { return m_items.empty(); }
    const std::deque<int>& Items() const { return m_items; }

private:
    std::deque<int> m_items;
};

class CCustomList : public QListView {
    Q_OBJECT
public:
    // A 96 x 80 picture of the entry in the folder (top row first); a null
    // image when there is none.
    using ThumbnailLoader = std::function<QImage(const std::string& folder, const CPhotoListEntry& entry)>;

    static constexpr UINT_PTR kThumbnailTimerId = 111;
    static constexpr int kThumbnailMs = 150;
    static constexpr int kTileWidth = 185, kTileHeight = 96;
    static constexpr int kGridWidth = 205, kGridHeight = 116;

    explicit CCustomList(QWidget* parent = nullptr);
    ~CCustomList() override;

    void SetFolder(const std::string& folder) { m_folder = folder; }
    const std::string& GetFolder() const { return m_folder; }
    // Copies the entries, keeps the scroll position, forgets the thumbnails
    // and empties the queue.
    void SetEntries(const std::vector<CPhotoListEntry>& entries);
    // The entry at a valid index; an empty entry otherwise.
    CPhotoListEntry GetEntry(int index) const;
    int GetEntryCount() const { return m_model.rowCount(); }
    // The tile background: a numbered bitmap (0 = plain), or a picture.
    void SetTileBitmap(UINT bitmapId);
    void SetTileImage(const QImage& image);
    void SetNotifyMessage(UINT message) { m_notifyMessage = message; }
    void SetThumbnailLoader(ThumbnailLoader loader) { m_loader = std::move(loader); }

    // The timer's handler (the thumbnail timer fires it; tests may too).
    void OnTimer(UINT_PTR id);
    bool IsThumbnailTimerRunning() const { return m_timer.isActive(); }
    const std::deque<int>& GetPendingThumbnails() const { return m_pending.Items(); }
    bool HasThumbnail(int index) const { return m_thumbnails.count(index) > 0; }
    // The tile of an item in viewport coordinates.
    QRect TileRect(int index) const;

protected:
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    friend class CCustomListDelegate;
    void PaintTile(QPainter* painter, const QRect& cell, int index, bool selected);
    bool IsInView(int index) const;

    std::string m_folder;
    CPhotoListModel m_model;
    CThumbnailQueue m_pending;
    std::unordered_map<int, QImage> m_thumbnails;
    UINT m_notifyMessage = 0;
    QImage m_tileImage;
    ThumbnailLoader m_loader;
    QTimer m_timer;
};
