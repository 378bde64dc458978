#pragma once
// The arithmetic of the e-map windows, apart from the widgets: the canvas's
// coordinate model (extent, scroll ranges, origin, icon and label
// rectangles, hit test, auto-scroll of an icon drag), the icon table index
// and drawing rules shared by the canvas and the tree, the blink list and
// the highlight countdown; the view window's layout and splitter; the one
// alarm the view pops up per tick.
//
// Map coordinates are pixels of a plan's background picture at 1:1; an
// item's position is the centre of its icon. Client = map - extent left-top
// + origin.
//
// Plain values and functions; GUI thread only where they read items.

#include "client/emap/EMapItem.h"
#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <array>
#include <vector>

namespace EMAP {

class CEMapDoc;
class CEMapModel;
class CEMapPopupList;

// What the drawing rules read of an item's state bits.
inline constexpr DWORD kDrawAlarm = 0x01;     // blinks, gets a label
inline constexpr DWORD kDrawSecond = 0x02;    // the type's second picture
inline constexpr DWORD kDrawErrorMark = 0x04; // the picture with the error sign
inline constexpr DWORD kDrawAvailable = 0x08; // shown in live mode

inline constexpr int kIconTypes = 14;
// type + 14 x state + 28 x error mark.
inline constexpr int kIconSlots = 56;

// The icon table slot of a type with the drawing bits; -1 for a type outside
// 0..13 (nothing is drawn for it).
int IconIndex(int type, DWORD drawBits);

// The drawing bits of an item: in live mode an alarmed item takes the second
// picture while the blink phase is on; in the editor the error mark says
// "not bound to its channel (or a plan with such an object) or not
// available".
DWORD LiveDrawBits(DWORD state, BOOL blinkPhase);
DWORD EditorDrawBits(DWORD state, BOOL bound, BOOL documentActive);
DWORD DrawBits(const CEMapItem& item, BOOL editor, BOOL blinkPhase, BOOL documentActive);
// Live mode shows only available items; the editor shows all.
inline bool IsItemShown(DWORD state, BOOL editor) { return editor || (state & kDrawAvailable) != 0; }

// The children of a plan that blink: alarmed and available, or in the
// editor alarmed.
std::vector<CEMapItem*> BuildBlinkList(const CEMapItemNode* node, BOOL editor);

// The ticks a highlight stays: -1 for ever; it goes when the count reaches 0.
class CHighlightCountdown {
public:
    void Set(int ticks) { m_nTicks = ticks; }
    int Get() const { return m_nTicks; }
    // One tick; true when the highlight is to be removed now.
    bool Tick()
    {
        if (m_nTicks > -1)
            --m_nTicks;
        return m_nTicks == 0;
    }

private:
    int m_nTicks = -1;
};

class CEMapCanvasGeometry {
public:
    static constexpr int kExtentMargin = 32;
    static constexpr int kHitRadius = 12;
    static constexpr int kLineStep = 16;

    // The size of the plain state-0 icon of each type (0 x 0 when missing).
    void SetIconSize(int type, SIZE size);
    SIZE GetIconSize(int type) const;
    void SetBackgroundSize(int width, int height) { m_background = {width, height}; }
    SIZE GetBackgroundSize() const { return m_background; }
    void SetClientSize(int width, int height);
    SIZE GetClientSize() const { return m_client; }

    // The background's rectangle widened to every child's position (shown or
    // not), then 32 pixels on each side; becomes the extent.
    void ComputeExtent(const CEMapItemNode* node);
    void SetExtent(const RECT& extent);
    const RECT& GetExtent() const { return m_extent; }
    int ExtentWidth() const { return m_extent.right - m_extent.left; }
    int ExtentHeight() const { return m_extent.bottom - m_extent.top; }

    // Scroll positions run 0..max(0, extent - client) on each axis.
    int MaxScrollX() const;
    int MaxScrollY() const;
    // Clamped; answers the position that was set.
    int SetScrollX(int x);
    int SetScrollY(int y);
    int GetScrollX() const { return m_scrollX; }
    int GetScrollY() const { return m_scrollY; }
    // A page is a fifth of the bar's range (toward zero), a line 16 pixels.
    int PageStepX() const { return ExtentWidth() / 5; }
    int PageStepY() const { return ExtentHeight() / 5; }

    // A map narrower than the window stands centred.
    POINT GetOrigin() const;
    POINT MapToClient(POINT map) const;
    POINT ClientToMap(POINT client) const;
    RECT MapToClient(const RECT& map) const;

    // Map coordinates: the icon of the item's type centred on its position.
    RECT IconRect(const CEMapItem& item) const;
    RECT IconRectAt(int type, POINT position) const;
    // Client coordinates: a label of that size under the icon's client
    // rectangle, centred.
    static RECT LabelRect(const RECT& iconClient, SIZE label);

    // The child whose centre lies within 11 pixels of the client point on both
    // axes, first to last: the first child is painted on top and is the one
    // hit. Unavailable children are skipped in live mode.
    CEMapItem* HitTest(const CEMapItemNode* node, POINT client, BOOL editor) const;

    // The line scroll an icon drag makes for a point outside the client
    // area: -16 / +16 on each axis (left before right, top before bottom).
    POINT DragScrollStep(POINT client) const;

private:
    std::array<SIZE, kIconTypes> m_iconSizes{};
    SIZE m_background{0, 0};
    SIZE m_client{0, 0};
    RECT m_extent{0, 0, 1, 1};
    int m_scrollX = 0;
    int m_scrollY = 0;
};

// The view window: tree left, canvas right, caption and two buttons below.
struct EMapViewLayout {
    RECT tree;
    RECT canvas;
    RECT caption;
    RECT levelUp;
    RECT popup;
    RECT splitter;
};
EMapViewLayout ComputeViewLayout(int clientWidth, int clientHeight, int splitPercent);
// The split percent for a splitter dragged to client x, 0..100.
int SplitFromPoint(int x, int clientWidth);

// One tick of the automatic pop-up: the oldest pending alarm whose channel
// has an available map object; entries without one are dropped. Null when
// the list holds none (or after dropping the one it popped).
CEMapItemObject* PopAlarmObject(CEMapPopupList& list, const CEMapModel& model);

} // namespace EMAP
