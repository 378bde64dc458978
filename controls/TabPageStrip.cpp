/*
 * Keeps the tabs in parallel lists of titles, pages, rectangles and messages, shows one page at a
 * time and paints the tab row with the page's frame. Tab widths depend on the font, so the
 * rectangles are worked out during Draw, and HitTest answers from the last drawing: a tab added
 * since then has an empty rectangle and cannot be hit. SelectPage switches the widgets but does
 * not ask for a repaint, so the caller has to see to that.
 */
#include "controls/TabPageStrip.h"

#include "controls/BaseDialog.h"
#include "controls/Theme.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Region.h"

#include <QWidget>

namespace {

// start + (end - start) x j / n per channel, in integers.
COLORREF Blend(COLORREF start, COLORREF end, int j, int n)
{
    // From 200 to 100 with j = 1 and n = 4 this gives 200 + (-100) * 1 / 4 = 175. The sum is done
    // in int because the difference may be negative; n must not be 0.
    auto ch = [j, n](int s, int e) { return static_cast<BYTE>(s + (e - s) * j / n); };
    return RGB(ch(GetRValue(start), GetRValue(end)), ch(GetGValue(start), GetGValue(end)),
               ch(GetBValue(start), GetBValue(end)));
}

void SendPageMessage(QWidget* page, UINT message, WPARAM entering)
{
    // A page added with message 0 gets no notice of being entered or left.
    if (message == 0)
        return;
    if (const HWND hwnd = GetDialogHwnd(page))
        SendMessage(hwnd, message, entering, 0);
}

}  // namespace

void CTabPageStrip::SetRect(const RECT* r)
{
    // Grows the area by one pixel at the left, right and bottom, so that the frame's lines fall
    // just outside the given rectangle: (10, 20, 110, 220) becomes (9, 20, 111, 221), with lines
    // at x = 9, x = 110 and y = 220. SetArea takes its rectangle unchanged.
    if (r)
        m_area = RECT{r->left - 1, r->top, r->right + 1, r->bottom + 1};
}

void CTabPageStrip::SetArea(const RECT* r)
{
    if (r)
        m_area = *r;
}

// The lists grow together, since one index is used for all of them.
void CTabPageStrip::AddPage(const std::string& title, QWidget* page, UINT pageMessage)
{
    m_titles.push_back(title);
    m_pages.emplace_back(page);
    m_tabRects.push_back(RECT{});
    m_pageMessages.push_back(pageMessage);
}

void CTabPageStrip::SelectPage(int index)
{
    if (index == m_selected)
        return;
    const int count = GetPageCount();
    // SendMessage returns only after the page has handled the message, so the old page learns that
    // it is being left before it is hidden.
    if (m_selected >= 0 && m_selected < count)
        SendPageMessage(m_pages[m_selected], m_pageMessages[m_selected], 0);
    // An index out of range is stored too and leaves all pages hidden, so code that uses
    // m_selected as an index has to check its range first.
    m_selected = index;
    for (const QPointer<QWidget>& page : m_pages)
        if (page)
            page->hide();
    if (index < 0 || index >= count)
        return;
    if (QWidget* page = m_pages[index])
        page->show();
    SendPageMessage(m_pages[index], m_pageMessages[index], 1);
}

// The right and bottom edges do not count as inside, so the one-pixel gap between two tabs hits
// nothing and gives -1.
int CTabPageStrip::HitTest(const POINT* p) const
{
    if (!p)
        return -1;
    int hit = -1;
    for (size_t i = 0; i < m_tabRects.size(); ++i)
        if (PtInRect(&m_tabRects[i], *p))
            hit = static_cast<int>(i);
    return hit;
}

void CTabPageStrip::Draw(CDrawContext& dc)
{
    if (m_pages.empty())
        return;
    const CPen oldPen = dc.SelectPen(CPen::Null());
    const CBrush oldBrush = dc.SelectBrush(CBrush::Null());
    const QFont oldFont = dc.SelectFont(m_owner ? m_owner->font() : dc.Font());
    // Has to follow SelectFont, because the titles are measured in the selected font, and precede
    // DrawTab and DrawPageFrame, which read the rectangles.
    Layout(dc);
    for (int i = 0; i < GetPageCount(); ++i)
        DrawTab(dc, i);
    DrawPageFrame(dc);
    dc.SelectPen(oldPen);
    dc.SelectBrush(oldBrush);
    dc.SelectFont(oldFont);
}

void CTabPageStrip::Layout(CDrawContext& dc)
{
    int x = m_area.left + 5;
    for (size_t i = 0; i < m_titles.size(); ++i) {
        RECT measure{0, 0, 0, 0};
        dc.DrawText(std::string_view(m_titles[i]), measure, DT_CALCRECT | DT_SINGLELINE);
        const int tw = measure.Width();
        // The 20 extra pixels are the margins of 10 that DrawTab leaves on each side of the title;
        // a title 50 wide gets a tab 70 wide.
        m_tabRects[i] = RECT{x, m_area.top, x + tw + 20, m_area.top + kTabHeight};
        x += tw + 21;
    }
    // A row that does not fit: every tab wider than the average share is cut.
    const int width = m_area.Width();
    if (width - 5 < (x - m_area.left) + 5) {
        // In an area 200 wide, tabs of 70, 90 and 50 end at 218, so the share is 195 / 3 = 65 and
        // the widths become 65, 65 and 50. The page count is not 0 here, since Draw returns early
        // without pages.
        const int share = (width - 5) / GetPageCount();
        for (RECT& r : m_tabRects)
            if (r.Width() > share)
                r.right = r.left + share;
    }
    // Each tab one pixel right of the one before it, its width kept.
    for (size_t i = 1; i < m_tabRects.size(); ++i) {
        RECT& r = m_tabRects[i];
        const int w = r.Width();
        r.left = m_tabRects[i - 1].right + 1;
        r.right = r.left + w;
    }
}

void CTabPageStrip::DrawTab(CDrawContext& dc, int index)
{
    const RECT& tab = m_tabRects[index];
    const bool selected = index == m_selected;

    // Rounded top corners, square bottom.
    CRegion clip;
    clip.Combine(CRegion::RoundRect(tab.left, tab.top, tab.right, tab.bottom, 8, 8),
                 CRegion::Rect(tab.left, tab.top + 10, tab.right, tab.bottom), RGN_OR);
    dc.SelectClipRgn(&clip);

    const COLORREF start = ThemeColor(5);
    const COLORREF end = ThemeColor(selected ? 0 : 7);
    dc.FillSolidRect(tab, end);
    // Only the top quarter is shaded, one row at a time from start towards end; the rest keeps the
    // end colour filled in before.
    const int n = tab.Height() / 4;
    for (int j = 0; j < n; ++j)
        dc.FillSolidRect(RECT{tab.left, tab.top + j, tab.right, tab.top + j + 1}, Blend(start, end, j, n));

    const CRegion tabOnly = CRegion::Rect(tab);
    dc.SelectClipRgn(&tabOnly);
    // The bottom corners of the outline fall below the clip.
    dc.SelectPen(CPen::Solid(ThemeColor(selected ? 21 : 22)));
    dc.SelectBrush(CBrush::Null());
    dc.RoundRect(tab.left, tab.top, tab.right - 1, tab.bottom + 10, 8, 8);

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ThemeColor(selected ? 11 : 12));
    RECT text{tab.left + 10, tab.top + 1, tab.right - 10, tab.bottom - 1};
    dc.DrawText(std::string_view(m_titles[index]), text, DT_SINGLELINE | DT_VCENTER);
    // Without this the next drawing, be it another tab or the page frame, would be cut to this
    // tab's rectangle.
    dc.SelectClipRgn(nullptr);
    dc.SelectPen(CPen::Null());
}

void CTabPageStrip::DrawPageFrame(CDrawContext& dc)
{
    const int y = m_area.top + kTabHeight - 1;
    const int left = m_area.left, right = m_area.right, bottom = m_area.bottom;
    dc.SelectPen(CPen::Solid(ThemeColor(21)));
    // Goes round from the top right: left along the last pixel row of the tabs, down the left
    // side, then in the second colour along the bottom and up the right side. Each LineTo starts
    // where the one before ended, so the order of the calls matters.
    dc.MoveTo(right - 1, y);
    if (m_selected >= 0 && m_selected < GetPageCount()) {
        // The shown tab opens into its page: no line below it.
        const RECT& tab = m_tabRects[m_selected];
        dc.LineTo(tab.right - 2, y);
        dc.MoveTo(tab.left, y);
    }
    dc.LineTo(left, y);
    dc.LineTo(left, bottom - 1);
    dc.SelectPen(CPen::Solid(ThemeColor(22)));
    dc.LineTo(right - 1, bottom - 1);
    dc.LineTo(right - 1, y);
}
