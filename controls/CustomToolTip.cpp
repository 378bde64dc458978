#include "controls/CustomToolTip.h"

#include "framework/MonitorList.h"
#include "platform/ui/QtText.h"

#include <QLabel>
#include <QToolTip>

CCustomToolTip::~CCustomToolTip()
{
    delete m_tip.data();  // null when the owner already took it along
}

BOOL CCustomToolTip::Create(QWidget* owner)
{
    if (!owner)
        return FALSE;
    delete m_tip.data();
    m_owner = owner;
    m_text.clear();
    // A top-level tool window that never takes focus or the mouse: the owner
    // keeps getting the mouse moves that place the tip.
    auto* tip = new QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setFocusPolicy(Qt::NoFocus);
    tip->setPalette(QToolTip::palette());
    tip->setAutoFillBackground(true);
    tip->setFont(QToolTip::font());
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip->setLineWidth(1);
    tip->setMargin(2);
    tip->setTextFormat(Qt::PlainText);
    m_tip = tip;
    Resize();
    return TRUE;
}

void CCustomToolTip::Activate(BOOL show)
{
    if (!m_tip)
        return;
    if (show)
        m_tip->show();
    else
        m_tip->hide();
}

bool CCustomToolTip::IsActive() const
{
    return m_tip && m_tip->isVisible();
}

void CCustomToolTip::SetText(const std::string& text)
{
    m_text = text;
    if (!m_tip)
        return;
    m_tip->setText(AnsiToQString(text));
    Resize();
}

void CCustomToolTip::SetMaxTipWidth(int width)
{
    m_maxWidth = width;
    Resize();
}

void CCustomToolTip::Resize()
{
    if (!m_tip)
        return;
    m_tip->setWordWrap(false);
    m_tip->setMinimumSize(0, 0);
    m_tip->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_tip->adjustSize();
    if (m_maxWidth > 0 && m_tip->width() > m_maxWidth) {
        m_tip->setWordWrap(true);
        m_tip->resize(m_maxWidth, m_tip->heightForWidth(m_maxWidth));
    }
}

void CCustomToolTip::MoveTo(int x, int y)
{
    if (!m_tip || !m_owner)
        return;
    // The owner's window origin on the screen: its outer corner for a
    // top-level window, its own corner for a child.
    const QPoint origin = m_owner->isWindow() ? m_owner->frameGeometry().topLeft() : m_owner->mapToGlobal(QPoint(0, 0));
    const int left = origin.x() + x + 20;
    const int top = origin.y() + y + 10;
    RECT r{left, top, left + m_tip->width(), top + m_tip->height()};
    FitRectToMonitor(r);
    m_tip->move(r.left, r.top);
}

void CCustomToolTip::MoveTo(const POINT* p)
{
    if (p)
        MoveTo(p->x, p->y);
}

RECT CCustomToolTip::GetTipRect() const
{
    return m_tip ? FromQRect(m_tip->geometry()) : RECT{};
}

QWidget* CCustomToolTip::GetTipWindow() const
{
    return m_tip.data();
}
