/*
 * Turns item states into picture choices and plan positions into window positions. DrawBits
 * derives the bits from an item's state, and IconIndex makes a table slot of such bits. The canvas
 * geometry holds the background size, client size, extent and scroll position; the background size
 * counts only once ComputeExtent runs, so set it first. A change of client size or extent clamps
 * the scroll position again, and conversions in both directions go through GetOrigin, so drawing
 * and hit testing agree. The layout functions and PopAlarmObject keep no state of their own.
 */
#include "client/emap/ui/EMapGeometry.h"

#include "client/emap/EMapModel.h"

#include <algorithm>
#include <cstdlib>

namespace EMAP {

int IconIndex(int type, DWORD drawBits)
{
    // The three parts never overlap: type 3 with both bits gives 3 + 28 + 14 = 45, and the highest
    // type with both gives 13 + 42 = 55, the last of the 56 slots.
    if (type < 0 || type >= kIconTypes)
        return -1;
    return type + ((drawBits & kDrawErrorMark) ? 28 : 0) + ((drawBits & kDrawSecond) ? 14 : 0);
}

DWORD LiveDrawBits(DWORD state, BOOL blinkPhase)
{
    // Without an alarm, or in the off phase, a second-picture bit already in the state stays as it
    // is.
    if ((state & kDrawAlarm) && blinkPhase)
        state |= kDrawSecond;
    return state;
}

DWORD EditorDrawBits(DWORD state, BOOL bound, BOOL documentActive)
{
    // Comparing with FALSE first makes every non-zero BOOL count as true. The mark appears when
    // exactly one of the two flags is set, or when the available bit is missing.
    const bool mark = (bound != FALSE) != (documentActive != FALSE) || !(state & kDrawAvailable);
    // A mark bit that came in with the state is cleared too, so in the editor only the test above
    // decides.
    return mark ? (state | kDrawErrorMark) : (state & ~kDrawErrorMark);
}

DWORD DrawBits(const CEMapItem& item, BOOL editor, BOOL blinkPhase, BOOL documentActive)
{
    if (editor)
        return EditorDrawBits(item.GetState(), item.IsBound(), documentActive);
    return LiveDrawBits(item.GetState(), blinkPhase);
}

// Looks at direct children only and collects plain pointers, so the list must be rebuilt before
// use once a child was deleted or its state changed.
std::vector<CEMapItem*> BuildBlinkList(const CEMapItemNode* node, BOOL editor)
{
    std::vector<CEMapItem*> out;
    if (!node)
        return out;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEMapItem* child = node->GetChild(i);
        const DWORD state = child->GetState();
        if ((state & kDrawAlarm) && IsItemShown(state, editor))
            out.push_back(child);
    }
    return out;
}

void CEMapCanvasGeometry::SetIconSize(int type, SIZE size)
{
    if (type >= 0 && type < kIconTypes)
        m_iconSizes[static_cast<size_t>(type)] = size;
}

SIZE CEMapCanvasGeometry::GetIconSize(int type) const
{
    if (type < 0 || type >= kIconTypes)
        return {0, 0};
    return m_iconSizes[static_cast<size_t>(type)];
}

void CEMapCanvasGeometry::SetClientSize(int width, int height)
{
    // The clamps below depend on this size: a window that grew has a shorter scroll range, and the
    // old position may now lie past its end.
    m_client = {std::max(width, 0), std::max(height, 0)};
    SetScrollX(m_scrollX);
    SetScrollY(m_scrollY);
}

void CEMapCanvasGeometry::ComputeExtent(const CEMapItemNode* node)
{
    // Starts from the background so that the extent covers it even without children. With 800 x
    // 600 and a child at (-50, 700) the result is left -82, top -32, right 832, bottom 732.
    RECT extent{0, 0, m_background.cx, m_background.cy};
    if (node) {
        for (int i = 0; i < node->GetChildCount(); ++i) {
            const POINT p = node->GetChild(i)->GetPosition();
            extent.left = std::min(extent.left, p.x);
            extent.top = std::min(extent.top, p.y);
            extent.right = std::max(extent.right, p.x);
            extent.bottom = std::max(extent.bottom, p.y);
        }
    }
    InflateRect(&extent, kExtentMargin, kExtentMargin);
    SetExtent(extent);
}

void CEMapCanvasGeometry::SetExtent(const RECT& extent)
{
    m_extent = extent;
    SetScrollX(m_scrollX);
    SetScrollY(m_scrollY);
}

int CEMapCanvasGeometry::MaxScrollX() const
{
    return std::max(0, ExtentWidth() - m_client.cx);
}

int CEMapCanvasGeometry::MaxScrollY() const
{
    return std::max(0, ExtentHeight() - m_client.cy);
}

int CEMapCanvasGeometry::SetScrollX(int x)
{
    m_scrollX = std::clamp(x, 0, MaxScrollX());
    return m_scrollX;
}

int CEMapCanvasGeometry::SetScrollY(int y)
{
    m_scrollY = std::clamp(y, 0, MaxScrollY());
    return m_scrollY;
}

// On each axis at most one term counts. An extent of 864 in a client width of 1000 cannot scroll
// and gives 68; in a width of 500 the centring is 0 and a scroll position of 100 gives -100.
POINT CEMapCanvasGeometry::GetOrigin() const
{
    return {std::max(0, (m_client.cx - ExtentWidth()) / 2) - m_scrollX,
            std::max(0, (m_client.cy - ExtentHeight()) / 2) - m_scrollY};
}

POINT CEMapCanvasGeometry::MapToClient(POINT map) const
{
    const POINT origin = GetOrigin();
    return {map.x - m_extent.left + origin.x, map.y - m_extent.top + origin.y};
}

POINT CEMapCanvasGeometry::ClientToMap(POINT client) const
{
    const POINT origin = GetOrigin();
    return {client.x - origin.x + m_extent.left, client.y - origin.y + m_extent.top};
}

RECT CEMapCanvasGeometry::MapToClient(const RECT& map) const
{
    // Only the corner is converted; the size carries over because the map is not scaled.
    const POINT lt = MapToClient(POINT{map.left, map.top});
    return {lt.x, lt.y, lt.x + (map.right - map.left), lt.y + (map.bottom - map.top)};
}

RECT CEMapCanvasGeometry::IconRect(const CEMapItem& item) const
{
    return IconRectAt(item.GetIconType(), item.GetPosition());
}

// Halves are cut toward zero, and the far edges are built from the near ones so that an odd size
// is kept: 33 pixels wide at x 100 runs from 84 to 117. An unknown type gives an empty rectangle.
RECT CEMapCanvasGeometry::IconRectAt(int type, POINT position) const
{
    const SIZE s = GetIconSize(type);
    const int left = position.x - s.cx / 2;
    const int top = position.y - s.cy / 2;
    return {left, top, left + s.cx, top + s.cy};
}

RECT CEMapCanvasGeometry::LabelRect(const RECT& iconClient, SIZE label)
{
    const int left = (iconClient.left + iconClient.right) / 2 - label.cx / 2;
    return {left, iconClient.bottom, left + label.cx, iconClient.bottom + label.cy};
}

CEMapItem* CEMapCanvasGeometry::HitTest(const CEMapItemNode* node, POINT client, BOOL editor) const
{
    if (!node)
        return nullptr;
    for (int i = 0; i < node->GetChildCount(); ++i) {
        CEMapItem* child = node->GetChild(i);
        if (!IsItemShown(child->GetState(), editor))
            continue;
        // The distance is measured in client pixels from the item's position, whatever the size of
        // its icon.
        const POINT c = MapToClient(child->GetPosition());
        if (std::abs(client.x - c.x) < kHitRadius && std::abs(client.y - c.y) < kHitRadius)
            return child;
    }
    return nullptr;
}

POINT CEMapCanvasGeometry::DragScrollStep(POINT client) const
{
    POINT step{0, 0};
    // The far edges are outside the client area: in a width of 800, x 799 does not scroll and x
    // 800 does.
    if (client.x < 0)
        step.x = -kLineStep;
    else if (client.x >= m_client.cx)
        step.x = kLineStep;
    if (client.y < 0)
        step.y = -kLineStep;
    else if (client.y >= m_client.cy)
        step.y = kLineStep;
    return step;
}

EMapViewLayout ComputeViewLayout(int clientWidth, int clientHeight, int splitPercent)
{
    const int l = 5;
    const int t = 5;
    const int r = clientWidth - 5;
    const int b = clientHeight - 30;
    // Width 810 at 25 percent gives 800 * 25 / 100 = 200: the tree runs from 5 to 200, the
    // splitter to 205, the canvas from there to 805.
    const int split = (r - l) * splitPercent / 100;
    EMapViewLayout out{};
    out.tree = {l, t, split, b};
    out.canvas = {split + 5, t, r, b};
    out.caption = {l + 30, b + 5, r - 30, b + 5 + 22};
    out.levelUp = {r - 25, b + 5, r, b + 5 + 22};
    out.popup = {l, b + 5, l + 25, b + 5 + 22};
    out.splitter = {split, t, split + 5, b};
    return out;
}

int SplitFromPoint(int x, int clientWidth)
{
    const int l = 5;
    const int r = clientWidth - 5;
    // Inverse of the split in ComputeViewLayout: x 200 in a width of 810 gives 203 * 100 / 800 =
    // 25 again. The lower bound of 1 keeps a window of 10 pixels or less from dividing by zero.
    return std::clamp((x - l + 8) * 100 / std::max(r - l, 1), 0, 100);
}

CEMapItemObject* PopAlarmObject(CEMapPopupList& list, const CEMapModel& model)
{
    int connection = 0;
    int category = 0;
    int index = 0;
    // The entry is taken off before it is checked, so each call handles one at most. The slot test
    // must come before GetConn uses the number.
    if (!list.PopFront(&connection, &category, &index) || !CEMapModel::IsSlot(connection))
        return nullptr;
    CEMapItemObject* object = model.GetConn(connection).GetObject(category, index);
    if (!object || !(object->GetState() & kDrawAvailable))
        return nullptr;
    return object;
}

} // namespace EMAP
