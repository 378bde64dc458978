#pragma once
// CTabPageStrip: the tab row of the tabbed dialogs, drawn by the owning
// dialog over a framed page area, with one child page per tab. It is not a
// widget: the dialog keeps it as a member, gives it its area, calls Draw
// from its paintEvent (after DrawFrame) and HitTest from its mouse-press
// handler (before BeginDragMove), and the strip shows, hides and notifies the
// page widgets.
//
// Owner's calling order: SetOwner, SetRect (or SetArea), AddPage for each
// page (the pages exist already, as child dialogs inside the page area),
// SelectPage(first page); on a press, HitTest and on a hit SelectPage and a
// repaint of the owner.
//
// A page whose page message is non-zero is sent (synchronously, through its
// dialog's message window) that message with wParam 1 when it is shown and
// 0 when it is left, lParam 0. Pages that are not dialogs get no message.
//
// Tab rectangles are laid out by Draw, so HitTest finds nothing before the
// first drawing. GUI thread only.

#include "platform/ui/GdiTypes.h"

#include <QPointer>

#include <string>
#include <vector>

class CDrawContext;
class QWidget;

class CTabPageStrip {
public:
    // The tab row's height; the page frame's top line lies one pixel above
    // its bottom, so that the shown tab opens into the page.
    static constexpr int kTabHeight = 21;

    void SetOwner(QWidget* owner) { m_owner = owner; }
    // The area one pixel further out on the left, right and bottom.
    void SetRect(const RECT* r);
    void SetArea(const RECT* r);
    // Appends a page (pages are added in tab order); it is not shown yet.
    void AddPage(const std::string& title, QWidget* page, UINT pageMessage);
    void SelectPage(int index);
    // The tab under p (the last one when several hold it), -1 for none.
    int HitTest(const POINT* p) const;
    // Lays out and draws the tabs and the page frame; nothing without pages.
    void Draw(CDrawContext& dc);

    int GetSelected() const { return m_selected; }
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    const RECT& GetArea() const { return m_area; }
    // The tab rectangles of the last drawing (empty before it).
    const std::vector<RECT>& GetTabRects() const { return m_tabRects; }

private:
    void Layout(CDrawContext& dc);
    void DrawTab(CDrawContext& dc, int index);
    void DrawPageFrame(CDrawContext& dc);

    RECT m_area{};
    QPointer<QWidget> m_owner;
    int m_selected = -1;
    std::vector<std::string> m_titles;
    std::vector<QPointer<QWidget>> m_pages;
    std::vector<RECT> m_tabRects;
    std::vector<UINT> m_pageMessages;
};
