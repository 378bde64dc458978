#pragma once
// CWatchBase: a child window of up to 4096 small labelled tiles in a compact
// grid that fills its area. Each tile is green or red (value3), dim or one
// step brighter (value2, and once more while hovered), with the icon of its
// kind (the second icon when value1 is set), a caption outlined for contrast
// and, on the selected tile, a bar along its bottom edge. A derived window
// fills the tiles, answers their tooltips and handles their clicks; the base
// knows nothing of what the tiles stand for.
//
// Every record is preallocated in the object; layout and hit-testing are pure
// functions of the records and the size (LayoutTiles, HeightFor,
// HitTestTiles). Painting draws only the tiles that touch the update region,
// and a hover change repaints only the two tiles concerned.
//
// GUI thread only.

#include "controls/CustomToolTip.h"
#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <string>

class CWatchBase : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxItems = 4096;
    static constexpr int kKindCount = 5;
    static constexpr int kRowHeight = 15;
    static constexpr int kNarrowCell = 40;
    static constexpr int kWideCell = 105;
    static constexpr int kIconSize = 12;

    struct Item {
        int kind = 0;
        int value1 = 0;
        int value2 = 0;
        int value3 = 0;
        std::string caption;
        std::string text2;
        RECT rect{};
        int shown = 0;
        int state = 0;
    };

    explicit CWatchBase(QWidget* parent = nullptr);
    ~CWatchBase() override;

    // Makes the window a visible child of parent, named "ZureWatchBase", at
    // {0, 0, 50, 50}, with its tooltip. FALSE without a parent.
    virtual BOOL CreateWatchWindow(QWidget* parent);

    // 0: nothing laid out or drawn; 1: narrow tiles; others: wide tiles.
    void SetViewMode(int mode);
    int GetViewMode() const { return m_viewMode; }
    // Height that the shown tiles of the last layout need at that width.
    int GetHeightFor(int width) const { return HeightFor(m_viewMode, m_shownCount, width); }

    // Indexes outside 0..4095 are ignored by setters and answer 0 (or an
    // empty rectangle) in getters; setters do not repaint.
    void SetItemKind(int index, int kind);  // clamped to 0..4
    void SetItemValue1(int index, int value);
    void SetItemValue2(int index, int value);
    void SetItemValue3(int index, int value);
    int GetItemValue1(int index) const;
    int GetItemValue2(int index) const;
    int GetItemValue3(int index) const;
    void SetItemText(int index, const std::string& caption);
    void SetItemText2(int index, const std::string& text);
    void SetItemValue4(int index, int shown);
    int GetItemValue4(int index) const;
    // The whole record (an empty one for an index outside).
    const Item& GetItem(int index) const;
    void SetItemState(int index, int state);
    int GetItemState(int index) const;
    RECT GetItemRect(int index) const;
    int GetItemKind(int index) const;

    // Repaints the tile (not in view mode 0).
    void InvalidateItem(int index);
    // -1 or an index outside clears the selection.
    void SetSelectedItem(int index);
    int GetSelectedItem() const { return m_selectedItem; }
    int GetHoverItem() const { return m_hoverItem; }
    // Icon resources of a kind; a zero id leaves no icon.
    void SetKindIcons(int kind, UINT secondIconId, UINT iconId);
    // The first shown tile holding the point, -1 for none.
    int HitTest(POINT p) const { return HitTestTiles(m_items.data(), kMaxItems, p); }
    // Lays the tiles out for the current size (done on resize and show).
    void Layout();

    CCustomToolTip& ToolTip() { return m_tooltip; }
    // How many tiles the last paint drew (painting visits only those that
    // touch the update region).
    int GetLastPaintedCount() const { return m_lastPainted; }
    // The six tile colours: green dim, normal, bright, then red.
    static COLORREF TileColor(int index);

    // --- pure functions of the layout ---
    static int CellWidth(int mode) { return mode == 1 ? kNarrowCell : kWideCell; }
    static int HeightFor(int mode, int shownCount, int width);
    // Gives every shown tile its rectangle (empty for the others) and
    // answers the number of shown tiles.
    static int LayoutTiles(int mode, int width, int height, Item* items, int count);
    static int HitTestTiles(const Item* items, int count, POINT p);

    // Hooks of the derived window: a click and a double click on a tile,
    // and the tip of the tile the mouse entered. Public, so that the
    // window's owner (and a test) can act as the mouse would.
    virtual void OnItemClick(int index);
    virtual void OnItemDoubleClick(int index);
    virtual std::string GetItemTooltip(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct KindIcons {
        UINT iconId = 0;
        UINT secondIconId = 0;
        QImage icon;
        QImage secondIcon;
    };

    bool Valid(int index) const { return index >= 0 && index < kMaxItems; }
    void DrawTile(class CDrawContext& dc, int index);

    int m_viewMode = 0;
    QFont m_font;
    CCustomToolTip m_tooltip;
    std::array<KindIcons, kKindCount> m_kindIcons;
    std::array<Item, kMaxItems> m_items;
    int m_shownCount = 0;
    int m_hoverItem = -1;
    int m_selectedItem = -1;
    int m_lastPainted = 0;
};
