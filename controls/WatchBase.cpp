/*
 * Keeps a fixed table of tile records, places the shown ones in a centred grid and paints them on
 * demand. The SetItem methods write a record and nothing more, so after changing which tiles are
 * shown the caller has to run Layout and ask for a repaint. Layout stores each tile's rectangle,
 * and painting, hit-testing and invalidation read that same rectangle. Mouse events turn a point
 * into a tile index, then move the hover mark and tooltip or call the derived window's hooks. View
 * mode 0 switches tile painting and mouse handling off.
 */
#include "controls/WatchBase.h"

#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/ThemeColors.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The brightest step of each colour; TileColor scales the two dimmer ones from it.
const COLORREF kGreen = RGB(0, 128, 0);
const COLORREF kRed = RGB(196, 64, 64);
const COLORREF kSelection = RGB(128, 96, 96);

// What a tile draws: its rectangle without the first column and row, which
// belong to the tiles before it (neighbouring rectangles share one column).
RECT DrawnRect(const RECT& r)
{
    return RECT{r.left + 1, r.top + 1, r.right, r.bottom};
}

// A tile never laid out has an all-zero rectangle, which DrawnRect turns into {1, 1, 0, 0}; the
// comparisons catch such inverted rectangles as well as flat ones.
bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

}  // namespace

CWatchBase::CWatchBase(QWidget* parent) : QWidget(parent)
{
    m_font = MakePointFont(70, "Tahoma");
    // Without tracking, Qt reports moves only while a button is held, and hovering would not work.
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CWatchBase::~CWatchBase() = default;

BOOL CWatchBase::CreateWatchWindow(QWidget* parent)
{
    if (!parent)
        return FALSE;
    setParent(parent);
    // The window's name, as other programs and tools find the window by.
    setObjectName(QStringLiteral("ZureWatchBase"));
    setWindowTitle(QStringLiteral("ZureWatchBase"));
    setGeometry(0, 0, 50, 50);
    // setParent hides a widget, so it has to be shown again.
    show();
    m_tooltip.Create(this);
    m_tooltip.SetMaxTipWidth(300);
    return TRUE;
}

COLORREF CWatchBase::TileColor(int index)
{
    static const COLORREF colors[6] = {
        ScaleColor(kGreen, 0.6), ScaleColor(kGreen, 0.8), ScaleColor(kGreen, 1.0),
        ScaleColor(kRed, 0.6),   ScaleColor(kRed, 0.8),   ScaleColor(kRed, 1.0),
    };
    return colors[std::clamp(index, 0, 5)];
}

int CWatchBase::HeightFor(int mode, int shownCount, int width)
{
    if (mode == 0)
        return 0;
    // Both results are kept at one or more, so a width below one cell still counts one column and
    // an empty set still gets one row. Mode 1 with 7 tiles at width 100: 100 / 40 = 2 columns, 4
    // rows, 60 pixels.
    const int columns = std::max(std::max(width, 1) / CellWidth(mode), 1);
    const int rows = std::max((shownCount + columns - 1) / columns, 1);
    return rows * kRowHeight;
}

// Fills as many rows as the height holds and adds columns until every shown tile has a place,
// narrowing the tiles when the width runs short. Mode 1, 200 by 50, 7 shown: 3 rows, 3 columns,
// tiles 40 wide, margins 40 and 2; the fifth shown tile (k = 4) gets {80, 17, 121, 32}.
int CWatchBase::LayoutTiles(int mode, int width, int height, Item* items, int count)
{
    int shown = 0;
    for (int i = 0; i < count; ++i)
        shown += items[i].shown ? 1 : 0;
    const int rowHeight = std::max(std::min(height, kRowHeight), 1);
    const int rowsFitting = std::max(height / rowHeight, 1);
    const int columns = std::max((rowsFitting + shown - 1) / rowsFitting, 1);
    const int tileWidth = std::max(std::min(CellWidth(mode), width / columns), 1);
    const int left0 = (width - tileWidth * columns) / 2;
    const int top0 = (height - rowsFitting * rowHeight) / 2;
    int k = 0;
    for (int i = 0; i < count; ++i) {
        Item& item = items[i];
        if (!item.shown) {
            item.rect = RECT{};
            continue;
        }
        const int left = (k % columns) * tileWidth + left0;
        const int top = top0 + (k / columns) * rowHeight;
        // The extra pixel on the right overlaps the next tile's first column, which DrawnRect
        // leaves to this tile.
        item.rect = RECT{left, top, left + tileWidth + 1, top + rowHeight};
        ++k;
    }
    return shown;
}

int CWatchBase::HitTestTiles(const Item* items, int count, POINT p)
{
    // In the column two neighbours share, the lower index wins, matching the tile that draws it.
    for (int i = 0; i < count; ++i)
        if (items[i].shown && PtInRect(&items[i].rect, p))
            return i;
    return -1;
}

void CWatchBase::Layout()
{
    m_shownCount = LayoutTiles(m_viewMode, width(), height(), m_items.data(), kMaxItems);
}

void CWatchBase::SetViewMode(int mode)
{
    m_viewMode = mode;
    if (mode == 0)
        m_tooltip.Activate(FALSE);
    else
        Layout();
    update();
}

void CWatchBase::SetItemKind(int index, int kind)
{
    // DrawTile indexes the icon table with the kind unchecked and relies on this clamp.
    if (Valid(index))
        m_items[index].kind = std::clamp(kind, 0, kKindCount - 1);
}
void CWatchBase::SetItemValue1(int index, int value)
{
    if (Valid(index))
        m_items[index].value1 = value;
}
void CWatchBase::SetItemValue2(int index, int value)
{
    if (Valid(index))
        m_items[index].value2 = value;
}
void CWatchBase::SetItemValue3(int index, int value)
{
    if (Valid(index))
        m_items[index].value3 = value;
}
int CWatchBase::GetItemValue1(int index) const { return Valid(index) ? m_items[index].value1 : 0; }
int CWatchBase::GetItemValue2(int index) const { return Valid(index) ? m_items[index].value2 : 0; }
int CWatchBase::GetItemValue3(int index) const { return Valid(index) ? m_items[index].value3 : 0; }
int CWatchBase::GetItemValue4(int index) const { return Valid(index) ? m_items[index].shown : 0; }
const CWatchBase::Item& CWatchBase::GetItem(int index) const
{
    static const Item kNone;
    return Valid(index) ? m_items[static_cast<size_t>(index)] : kNone;
}
void CWatchBase::SetItemText(int index, const std::string& caption)
{
    if (Valid(index))
        m_items[index].caption = caption;
}
void CWatchBase::SetItemText2(int index, const std::string& text)
{
    if (Valid(index))
        m_items[index].text2 = text;
}
void CWatchBase::SetItemValue4(int index, int shown)
{
    // Takes full effect at the next Layout: until then a newly shown tile has no rectangle to draw
    // in, and a newly hidden one leaves a gap.
    if (Valid(index))
        m_items[index].shown = shown;
}
void CWatchBase::SetItemState(int index, int state)
{
    if (Valid(index))
        m_items[index].state = state;
}
int CWatchBase::GetItemState(int index) const { return Valid(index) ? m_items[index].state : 0; }
RECT CWatchBase::GetItemRect(int index) const { return Valid(index) ? m_items[index].rect : RECT{}; }
int CWatchBase::GetItemKind(int index) const { return Valid(index) ? m_items[index].kind : 0; }

void CWatchBase::InvalidateItem(int index)
{
    if (m_viewMode == 0 || !Valid(index))
        return;
    const RECT r = DrawnRect(m_items[index].rect);
    if (!IsEmpty(r))
        update(ToQRect(r));
}

void CWatchBase::SetSelectedItem(int index)
{
    const int previous = m_selectedItem;
    m_selectedItem = Valid(index) ? index : -1;
    InvalidateItem(previous);
    InvalidateItem(m_selectedItem);
}

// Mind the order: the id of the icon used when value1 is set comes before the ordinary one.
void CWatchBase::SetKindIcons(int kind, UINT secondIconId, UINT iconId)
{
    if (kind < 0 || kind >= kKindCount)
        return;
    KindIcons& icons = m_kindIcons[kind];
    icons.iconId = iconId;
    icons.secondIconId = secondIconId;
    icons.icon = iconId ? LoadResourceIcon(iconId) : QImage();
    icons.secondIcon = secondIconId ? LoadResourceIcon(secondIconId) : QImage();
}

void CWatchBase::OnItemClick(int) {}
void CWatchBase::OnItemDoubleClick(int) {}
std::string CWatchBase::GetItemTooltip(int)
{
    return std::string();
}

void CWatchBase::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    dc.FillSolidRect(FromQRect(event->rect()), ThemeColor(2));
    m_lastPainted = 0;
    if (m_viewMode == 0)
        return;
    dc.SelectFont(m_font);
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Null());
    const QRegion& region = event->region();
    for (int i = 0; i < kMaxItems; ++i) {
        const Item& item = m_items[i];
        const RECT drawn = DrawnRect(item.rect);
        if (!item.shown || IsEmpty(drawn) || !region.intersects(ToQRect(drawn)))
            continue;
        DrawTile(dc, i);
        ++m_lastPainted;
    }
}

void CWatchBase::DrawTile(CDrawContext& dc, int index)
{
    const Item& item = m_items[index];
    const RECT r = DrawnRect(item.rect);
    // The two brightness steps add at most 2, so green stays within 0 to 2 and red within 3 to 5:
    // a red tile with value2 set and hovered gets 3 + 1 + 1 = 5.
    const int c = (item.value3 ? 3 : 0) + (item.value2 ? 1 : 0) + (index == m_hoverItem ? 1 : 0);
    const COLORREF base = TileColor(c);
    dc.FillSolidRect(r, base);

    // Relief: light top row and side columns, a darker and a light row below.
    const COLORREF light = ScaleColor(base, 1.4);
    dc.FillSolidRect(RECT{r.left, r.top, r.right, r.top + 1}, light);
    dc.FillSolidRect(RECT{r.left, r.top, r.left + 1, r.bottom}, light);
    dc.FillSolidRect(RECT{r.right - 1, r.top, r.right, r.bottom}, light);
    dc.FillSolidRect(RECT{r.left, r.bottom - 2, r.right, r.bottom - 1}, ScaleColor(base, 0.8));
    dc.FillSolidRect(RECT{r.left, r.bottom - 1, r.right, r.bottom}, light);

    const KindIcons& icons = m_kindIcons[static_cast<size_t>(item.kind)];
    const QImage& icon = item.value1 ? icons.secondIcon : icons.icon;
    if (!icon.isNull())
        dc.DrawIcon(r.left, r.top + 1, icon, kIconSize, kIconSize);

    std::string text = item.caption;
    // Narrow tiles are at most 40 pixels wide and never get the second text; wide ones lose it
    // when squeezed to 80 or less.
    if (r.right - r.left > 80)
        text += item.text2;
    const RECT textRect{r.left + 12, r.top, r.right - 5, r.bottom};
    dc.SetBkMode(TRANSPARENT);
    const UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    dc.SetTextColor(ScaleColor(base, 0.8));
    const POINT outline[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    // The darker copies, one pixel off on each side, have to come before the light text, or they
    // would cover it.
    for (const POINT& o : outline) {
        RECT shifted{textRect.left + o.x, textRect.top + o.y, textRect.right + o.x, textRect.bottom + o.y};
        dc.DrawText(text, shifted, format);
    }
    dc.SetTextColor(ScaleColor(ThemeColor(13), 1.1));
    RECT plain = textRect;
    dc.DrawText(text, plain, format);

    // A frame two pixels high has no inside, so it comes out as a solid bar over the relief's last
    // rows.
    if (index == m_selectedItem)
        dc.FrameRect(RECT{r.left, r.bottom - 2, r.right, r.bottom}, CBrush::Solid(kSelection));
}

void CWatchBase::mouseMoveEvent(QMouseEvent* event)
{
    if (m_viewMode == 0)
        return;
    const POINT p = FromQPoint(event->position().toPoint());
    // While the mouse stays in the hovered tile, nothing is repainted and the derived window is
    // not asked for its tip again.
    if (Valid(m_hoverItem) && PtInRect(&m_items[m_hoverItem].rect, p))
        return;
    const int previous = m_hoverItem;
    m_hoverItem = HitTest(p);
    InvalidateItem(previous);
    InvalidateItem(m_hoverItem);
    if (m_hoverItem >= 0) {
        m_tooltip.SetText(GetItemTooltip(m_hoverItem));
        m_tooltip.MoveTo(&p);
    }
    m_tooltip.Activate(m_hoverItem >= 0 ? TRUE : FALSE);
}

void CWatchBase::leaveEvent(QEvent*)
{
    if (m_viewMode == 0)
        return;
    const int previous = m_hoverItem;
    m_hoverItem = -1;
    InvalidateItem(previous);
    m_tooltip.Activate(FALSE);
}

void CWatchBase::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends a release after a double click too, so a double click gives OnItemClick,
    // OnItemDoubleClick and OnItemClick again.
    if (event->button() != Qt::LeftButton || m_viewMode == 0)
        return;
    const int index = HitTest(FromQPoint(event->position().toPoint()));
    if (index >= 0)
        OnItemClick(index);
}

void CWatchBase::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || m_viewMode == 0)
        return;
    const int index = HitTest(FromQPoint(event->position().toPoint()));
    if (index >= 0)
        OnItemDoubleClick(index);
}

void CWatchBase::resizeEvent(QResizeEvent*)
{
    Layout();
}

void CWatchBase::showEvent(QShowEvent*)
{
    Layout();
    update();
}

void CWatchBase::hideEvent(QHideEvent*)
{
    m_tooltip.Activate(FALSE);
}
