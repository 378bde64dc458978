/*
 * Keeps pointers to a group of buttons and turns the stored origin, size, spacing and line length
 * into a rectangle for each enabled one. Changing the origin, size or arrangement lays out at
 * once; adding a button, changing the spacing or enabling without relayout leaves positions alone
 * until the next layout. The group's visibility is a flag that Show stores and EnableButton
 * consults, so a button enabled in a hidden box stays hidden.
 */
#include "controls/CustomButtonBox.h"

#include <algorithm>

bool CCustomButtonBox::Contains(const ICustomBoxButton* button) const
{
    return std::find(m_buttons.begin(), m_buttons.end(), button) != m_buttons.end();
}

BOOL CCustomButtonBox::Add(ICustomBoxButton* button)
{
    if (!button || Contains(button))
        return FALSE;
    m_buttons.push_back(button);
    return TRUE;
}

void CCustomButtonBox::Layout()
{
    const int n = m_perLine, w = m_buttonWidth, h = m_buttonHeight, s = m_spacing;
    int i = 0;
    for (ICustomBoxButton* button : m_buttons) {
        if (!button->IsBoxButtonEnabled())
            continue;
        int x = 0, y = 0;
        if (m_arrangement == kRows) {
            // With 24 x 24 buttons, spacing 2, three per line and origin (10, 10), the fifth
            // enabled button has i = 4: column 1, row 1, so (36, 36).
            x = m_originX + (w + s) * (i % n);
            y = m_originY + (h + s) * (i / n);
        } else if (m_arrangement == kColumns) {
            x = m_originX + (w + s) * (i / n);
            y = m_originY + (h + s) * (i % n);
        }
        button->MoveBoxButton(RECT{x, y, x + w, y + h});
        ++i;
    }
}

void CCustomButtonBox::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
    Layout();
}

void CCustomButtonBox::SetButtonSize(int width, int height)
{
    m_buttonWidth = std::max(1, width);
    m_buttonHeight = std::max(1, height);
    Layout();
}

void CCustomButtonBox::SetArrangement(int arrangement, int perLine)
{
    m_arrangement = arrangement;
    // Layout divides by this value, so it must not be 0.
    m_perLine = std::max(1, perLine);
    Layout();
}

void CCustomButtonBox::Show(BOOL visible)
{
    m_visible = visible != FALSE;
    for (ICustomBoxButton* button : m_buttons)
        button->ShowBoxButton(m_visible && button->IsBoxButtonEnabled());
}

BOOL CCustomButtonBox::EnableButton(ICustomBoxButton* button, BOOL enable, BOOL relayout)
{
    if (!button || !Contains(button))
        return FALSE;
    button->EnableBoxButton(enable != FALSE);
    button->ShowBoxButton(enable && m_visible);
    button->RepaintBoxButton();
    if (relayout)
        Layout();
    return TRUE;
}

void CCustomButtonBox::SetCheckedButton(const ICustomBoxButton* button)
{
    for (ICustomBoxButton* b : m_buttons)
        b->SetBoxButtonChecked(b == button);
}

void CCustomButtonBox::GetBoundingRect(RECT* out) const
{
    if (!out)
        return;
    RECT bounds{};
    for (const ICustomBoxButton* button : m_buttons) {
        if (!button->IsBoxButtonEnabled())
            continue;
        const RECT r = button->GetBoxButtonRect();
        RECT joined;
        // UnionRect ignores an empty rectangle, so the zeroed start value does not stretch the
        // result to (0, 0).
        UnionRect(&joined, &bounds, &r);
        bounds = joined;
    }
    *out = bounds;
}
