#include "controls/CustomSlider.h"

#include "controls/BaseDialog.h"
#include "controls/ControlIds.h"
#include "controls/Theme.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DrawContext.h"

#include <QPainter>
#include <QStyleOptionSlider>

CCustomSlider::CCustomSlider(QWidget* parent) : CCustomSlider(Qt::Horizontal, parent) {}

CCustomSlider::CCustomSlider(Qt::Orientation orientation, QWidget* parent) : QSlider(orientation, parent)
{
    m_settleTimer.setInterval(kSettleMs);
    connect(&m_settleTimer, &QTimer::timeout, this, [this] { OnTimer(kSettleTimerId); });
    // actionTriggered comes for every user move (keys, clicks, drag steps)
    // and never for setValue; the new position is already in sliderPosition.
    connect(this, &QAbstractSlider::actionTriggered, this, [this](int) { OnUserMove(); });
}

void CCustomSlider::OnUserMove()
{
    // The dialog reads the position in its handler: hand it the new one.
    setValue(sliderPosition());
    Notify(kMovedCode);
    if (!m_timerRunning) {
        m_settleTimer.start();
        m_timerRunning = true;
    }
}

void CCustomSlider::OnTimer(UINT_PTR id)
{
    if (id != kSettleTimerId || !m_timerRunning)
        return;
    m_settleTimer.stop();
    m_timerRunning = false;
    Notify(kSettledCode);
}

void CCustomSlider::Notify(UINT code)
{
    const HWND dialog = GetDialogHwnd(FindParentDialog(this));
    if (!dialog)
        return;
    const UINT id = GetDlgCtrlID(this);
    NMHDR header{nullptr, id, code};
    SendMessage(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

void CCustomSlider::paintEvent(QPaintEvent*)
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    QPainter painter(this);

    // Tick marks as the style draws them.
    if (tickPosition() != NoTicks) {
        QStyleOptionSlider ticks = opt;
        ticks.subControls = QStyle::SC_SliderTickmarks;
        style()->drawComplexControl(QStyle::CC_Slider, &ticks, &painter, this);
    }

    CDrawContext dc(painter);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    // A thin channel through the middle of the groove, as a trackbar's.
    RECT channel;
    if (orientation() == Qt::Horizontal) {
        const int cy = groove.center().y();
        channel = RECT{groove.left(), cy - 2, groove.right() + 1, cy + 3};
    } else {
        const int cx = groove.center().x();
        channel = RECT{cx - 2, groove.top(), cx + 3, groove.bottom() + 1};
    }
    dc.SelectPen(CPen::Solid(ThemeColor(1)));
    dc.SelectBrush(CBrush::Solid(ThemeColor(0)));
    dc.RoundRect(channel.left, channel.top, channel.right, channel.bottom, 2, 2);
    dc.FillSolidRect(FromQRect(handle), ThemeColor(1));
}
