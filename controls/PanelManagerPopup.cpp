/*
 * Derives the window's whole state from the model: each queue or visibility notice leads to
 * Refresh, which rereads the first message, restarts the display timer, places the window and
 * fades it in or out. Clicks, keys and the timer do not change the shown texts directly; they
 * remove messages from the model, and the notice posted for that brings control back to Refresh.
 * Create makes the subscriptions and Destroy ends them, after which the null m_model makes Refresh
 * return at once.
 */
#include "controls/PanelManagerPopup.h"

#include "controls/Theme.h"
#include "framework/AlarmSound.h"
#include "framework/MonitorList.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"
#include "platform/ui/QtText.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace {

constexpr int kTextMargin = 7;
constexpr int kCloseBoxSize = 12;

// The owner's outer rectangle on the screen: a child widget (the strip) is
// placed by its parent, so its frame geometry is not in screen coordinates.
RECT ScreenRectOf(const QWidget* w)
{
    if (w->isWindow())
        return FromQRect(w->frameGeometry());
    return FromQRect(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
}

}  // namespace

CPanelManagerPopup::CPanelManagerPopup() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint)
{
    m_font = MakeFont(14, FW_NORMAL, "Arial");
    m_captionFont = MakeFont(-11, FW_NORMAL, "Arial");
    m_stopSound = [] { StopSound(); };
    setFixedSize(kWidth, kHeight);
    // Lets the window take the keyboard focus, without which Enter and Esc would not reach
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPanelManagerPopup::~CPanelManagerPopup()
{
    // Needs the message window's handle to stop the timer and unsubscribe, so it runs before that
    // window is destroyed.
    Destroy();
    m_messageWindow.Destroy();
}

BOOL CPanelManagerPopup::Create(QWidget* owner, CPanelManagerModel* model, CNotifyMessage* showNotify)
{
    // m_model doubles as the mark that Create has run.
    if (!owner || !model || m_model)
        return FALSE;
    m_owner = owner;
    m_model = model;
    m_showNotify = showNotify;
    // Owned by the strip: a tool window that goes with it and stays above it.
    setParent(owner, windowFlags());
    setWindowTitle(QString());
    hide();
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kFadeMs);
    // The signal ends a fade-in as well, so m_shown decides: only a finished fade-out hides the
    // window.
    connect(m_fade, &QPropertyAnimation::finished, this, [this] {
        if (!m_shown)
            hide();
    });
    m_model->GetMessagesNotify()->Add(GetSafeHwnd(), kQueueChangedMessage, 0, 0);
    if (m_showNotify)
        m_showNotify->Add(GetSafeHwnd(), kOwnerShownMessage, 0, 0);
    return TRUE;
}

// Runs more than once, from the strip's destructor and from this class's own. Clearing the flag
// and the pointers makes each later run do nothing.
void CPanelManagerPopup::Destroy()
{
    if (m_timerRunning)
        KillTimer(GetSafeHwnd(), kDisplayTimerId);
    m_timerRunning = false;
    if (m_model)
        m_model->GetMessagesNotify()->Remove(GetSafeHwnd(), kQueueChangedMessage, 0, 0);
    if (m_showNotify)
        m_showNotify->Remove(GetSafeHwnd(), kOwnerShownMessage, 0, 0);
    m_model = nullptr;
    m_showNotify = nullptr;
}

RECT CPanelManagerPopup::GetCloseBoxRect() const
{
    const int top = (kCaptionHeight - kCloseBoxSize) / 2;
    // With the present sizes the box is (175, 2) to (187, 14): 3 pixels from the right edge and
    // centred in the 16-pixel caption.
    return RECT{kWidth - 3 - kCloseBoxSize, top, kWidth - 3, top + kCloseBoxSize};
}

LRESULT CPanelManagerPopup::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case kQueueChangedMessage:
    case kOwnerShownMessage:
        Refresh();
        return 0;
    case WM_TIMER:
        if (wParam == kDisplayTimerId && m_model) {
            // The removal's own notice shows the next message.
            m_model->RemoveFirst();
            // A window timer repeats until it is killed, and a second tick could remove a message
            // that had not had its time. The removal's notice is only posted, so Refresh runs
            // after these lines and the timer it starts is not the one killed here.
            KillTimer(GetSafeHwnd(), kDisplayTimerId);
            m_timerRunning = false;
        }
        return 0;
    default:
        return 0;
    }
}

void CPanelManagerPopup::Refresh()
{
    if (!m_model)
        return;
    const int count = m_model->GetCount();
    if (count > 0) {
        // The count includes the message on show: three queued messages give "(3) " before the
        // oldest title.
        m_title = "(" + std::to_string(count) + ") " + m_model->GetFirstTitle();
        m_text = m_model->GetFirstText();
        // The window's own title too, as the window manager and the
        // accessibility tools read it.
        setWindowTitle(AnsiToQString(m_title));
        // Each refresh that finds a message starts its time afresh: one with 10 seconds that has
        // been up for 7 gets the full 10 again when another message is added.
        if (m_timerRunning)
            KillTimer(GetSafeHwnd(), kDisplayTimerId);
        m_timerRunning = false;
        const UINT seconds = m_model->GetFirstDisplaySeconds();
        // 30 seconds become 30000 ms. Dividing the limit instead of multiplying the seconds keeps
        // the comparison itself from overflowing; from 2147484 seconds on the cap is used.
        if (seconds != 0) {
            // Long times are capped by SetTimer's largest period.
            const UINT ms = seconds > USER_TIMER_MAXIMUM / 1000 ? USER_TIMER_MAXIMUM : seconds * 1000;
            m_timerRunning = SetTimer(GetSafeHwnd(), kDisplayTimerId, ms, nullptr) != 0;
        }
        Place();
        update();
    } else {
        m_title.clear();
        m_text.clear();
        if (m_timerRunning)
            KillTimer(GetSafeHwnd(), kDisplayTimerId);
        m_timerRunning = false;
    }
    // While the strip is hidden the texts and the timer are still kept up to date and only the
    // window stays away; the strip's show notice leads back here.
    FadeTo(count > 0 && m_owner && m_owner->isVisible());
}

void CPanelManagerPopup::Place()
{
    if (!m_owner)
        return;
    const RECT owner = ScreenRectOf(m_owner);
    // For a strip whose right edge is at 1000 and top at 300 this gives (800, 180) to (990, 290),
    // so 10 pixels stay free to the right and below. Only the corner is used afterwards, since the
    // window's size is fixed.
    RECT r{owner.right - 200, owner.top - 120, owner.right - 200 + kWidth, owner.top - 120 + kHeight};
    FitRectToMonitor(r);
    move(r.left, r.top);
}

void CPanelManagerPopup::FadeTo(bool shown)
{
    // Returns only when the recorded state and the real visibility both match. During a fade-out
    // the window is still visible, so another request to hide starts the fade again from the
    // current opacity; during a fade-in another request to show changes nothing.
    if (shown == m_shown && (shown == isVisible()))
        return;
    m_shown = shown;
    m_fade->stop();
    if (shown) {
        if (!isVisible()) {
            // Set before show(), or the window would flash up fully opaque before the fade begins.
            setWindowOpacity(0.0);
            show();
        }
        // Asks for the keyboard, so that the dismissing keys work without a click. A further
        // message does not ask again while the window is up, because of the early return above.
        activateWindow();
        // Starting from the present opacity lets a fade turn round halfway, say at 0.4, without a
        // jump.
        m_fade->setStartValue(windowOpacity());
        m_fade->setEndValue(1.0);
    } else {
        m_fade->setStartValue(windowOpacity());
        m_fade->setEndValue(0.0);
    }
    m_fade->start();
}

// Changes only the model; the window follows when the notice arrives. The sound is stopped even if
// the queue is already empty.
void CPanelManagerPopup::Dismiss()
{
    if (m_model)
        m_model->RemoveFirst();
    if (m_stopSound)
        m_stopSound();
}

void CPanelManagerPopup::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    const RECT client{0, 0, width(), height()};
    dc.FillSolidRect(client, ThemeColor(0));

    // The caption: a bar with the title and the close box.
    const RECT caption{0, 0, client.right, kCaptionHeight};
    dc.FillSolidRect(caption, ThemeColor(24));
    dc.SetBkMode(TRANSPARENT);
    dc.SelectFont(m_captionFont);
    dc.SetTextColor(ThemeColor(23));
    const RECT box = GetCloseBoxRect();
    RECT titleRect{4, 0, box.left - 2, kCaptionHeight};
    dc.DrawText(m_title, titleRect, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    dc.FrameRect(box, CBrush::Solid(ThemeColor(23)));
    dc.SelectPen(CPen::Solid(ThemeColor(23)));
    // By GDI's rule that LineTo leaves out its end point, the strokes run from (178, 5) to (183,
    // 10) and from (183, 5) to (178, 10), which explains the uneven offsets: both fill the same 6
    // x 6 square.
    dc.MoveTo(box.left + 3, box.top + 3);
    dc.LineTo(box.right - 3, box.bottom - 3);
    dc.MoveTo(box.right - 4, box.top + 3);
    dc.LineTo(box.left + 2, box.bottom - 3);

    // The message text, centred and wrapped, inside a margin.
    dc.SelectFont(m_font);
    dc.SetTextColor(ThemeColor(1));
    RECT text{kTextMargin, kCaptionHeight + kTextMargin, client.right - kTextMargin, client.bottom - kTextMargin};
    dc.DrawText(m_text, text, DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);

    // Drawn last so that the border also lies over the edges of the caption bar.
    dc.FrameRect(client, CBrush::Solid(ThemeColor(21)));
}

void CPanelManagerPopup::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const POINT p = FromQPoint(event->position().toPoint());
    const RECT box = GetCloseBoxRect();
    // Unlike Dismiss, this path does not call m_stopSound.
    if (PtInRect(&box, p)) {
        // The close box empties the queue; the refresh hides the window.
        if (m_model)
            m_model->Clear();
        return;
    }
    Dismiss();
}

void CPanelManagerPopup::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Cancel:
        Dismiss();
        event->accept();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void CPanelManagerPopup::closeEvent(QCloseEvent* event)
{
    // Closing from the window manager empties the queue; the window stays
    // (the refresh hides it).
    event->ignore();
    if (m_model)
        m_model->Clear();
}
