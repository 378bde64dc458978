/*
 * Joins a tab strip and its page dialogs in one window: painting draws the frame and then the
 * strip over it, and a left click on a tab selects its page.
 */
#include "client/ui/common/TabHostDialog.h"

#include <QMouseEvent>
#include <QPainter>

CTabHostDialog::CTabHostDialog(UINT templateId, QWidget* parent) : CBaseDialog(templateId, parent)
{
    m_strip.SetOwner(this);
}

void CTabHostDialog::SetPageRect(const QRect& rect)
{
    m_pageRect = rect;
    // QRect::right() is the last pixel inside: for left 10 and width 100 it is 109, so the RECT
    // ends at 111, one past the page's edge.
    const RECT area{rect.left() - 1, rect.top() - CTabPageStrip::kTabHeight, rect.right() + 2, rect.bottom() + 2};
    m_strip.SetRect(&area);
}

void CTabHostDialog::PlacePage(CBaseDialog* page)
{
    page->setParent(this, Qt::Widget);
    page->setGeometry(m_pageRect);
    page->hide();
}

void CTabHostDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    DrawFrame(dc);
    m_strip.Draw(dc);
}

void CTabHostDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT p = FromQPoint(event->position().toPoint());
        const int hit = m_strip.HitTest(&p);
        if (hit >= 0) {
            m_strip.SelectPage(hit);
            update();
        }
    }
    CBaseDialog::mousePressEvent(event);
}
