/*
 * Paints a percentage bar whose visibility follows its position. SetPos stores the clamped value
 * and asks for a repaint; paintEvent then works out the filled width and the text from it.
 */
#include "archive/ui/CustomProgress.h"

#include "controls/ControlIds.h"
#include "controls/Theme.h"
#include "platform/ui/DrawContext.h"

#include <QPainter>

#include <algorithm>

CCustomProgress::CCustomProgress(QWidget* parent) : QWidget(parent)
{
    SetDlgCtrlID(this, kControlId);
    hide();
}

bool CCustomProgress::Create(QWidget* parent, const QRect& where)
{
    setParent(parent);
    setGeometry(where);
    hide();
    return true;
}

void CCustomProgress::SetPos(int percent)
{
    const int p = std::clamp(percent, 0, 100);
    // An unchanged position also leaves the visibility alone, so a caller that showed or hid the
    // bar itself must undo that itself.
    if (p == m_pos)
        return;
    m_pos = p;
    setVisible(p != 0);
    update();
}

void CCustomProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    const RECT client{0, 0, width(), height()};
    const COLORREF light = ThemeColor(0), dark = ThemeColor(1);
    dc.SelectPen(CPen::Solid(dark));
    dc.SelectBrush(CBrush::Solid(light));
    dc.Rectangle(client.left, client.top, client.right, client.bottom);
    // Whole-number division rounds down: a bar 150 wide at 33 % is filled for 49 pixels.
    const RECT filled{0, 0, client.right * m_pos / 100, client.bottom};
    dc.FillSolidRect(filled, dark);
    if (!m_text)
        return;
    const std::string text = m_prefix + std::to_string(m_pos) + " %";
    if (parentWidget())
        dc.SelectFont(parentWidget()->font());
    dc.SetBkMode(TRANSPARENT);
    RECT r{client.left, client.top + 3, client.right, client.bottom + 3};
    dc.SetTextColor(light);
    RECT first = r;
    dc.DrawText(std::string_view(text), first, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    // The text is drawn twice in the same place. The first pass is light throughout; with the
    // filled part now clipped out, the second repaints just the rest in dark, so a digit crossing
    // the edge changes colour there.
    dc.ExcludeClipRect(filled);
    dc.SetTextColor(dark);
    dc.DrawText(std::string_view(text), r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}
