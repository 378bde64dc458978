/*
 * Wires the strip together: it paints the background, places the watch window and connects the
 * message model with the pop-up window. Create has to run first, because it subscribes the strip's
 * message window to the model's status notice; from then on a status set on any thread ends in
 * OnWindowMessage as a posted kRepaintMessage and a repaint that reads the text back from the
 * model. Visibility changes travel the other way, through m_showNotify to the pop-up.
 */
#include "controls/PanelManager.h"

#include "controls/ControlIds.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "controls/WatchBase.h"
#include "framework/AlarmSound.h"
#include "framework/ThemeColors.h"
#include "platform/ui/BitmapDraw.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/Font.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

CPanelManager::CPanelManager() : QWidget(nullptr)
{
    m_stopSound = [] { StopSound(); };
    // Qt does not erase the background of this widget, so paintEvent has to cover the whole area
    // itself: the fill down to bandTop and the bitmap below it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CPanelManager::~CPanelManager()
{
    if (m_created)
        m_model.GetStatusNotify()->Remove(GetSafeHwnd(), kRepaintMessage, 0, 0);
    // The pop-up unsubscribes while the model and the show notice it points to still exist.
    m_popup.Destroy();
    m_messageWindow.Destroy();
}

BOOL CPanelManager::Create(QWidget* parent, UINT bitmapId)
{
    if (!parent || m_created)
        return FALSE;
    setParent(parent);
    setGeometry(0, 0, 24, 24);
    SetDlgCtrlID(this, kControlId);
    m_bottomBitmap = LoadResourceBitmap(bitmapId);
    m_captionFont = MakePointFont(85, "Tahoma");
    m_statusFont = MakePointFont(68, "Arial");
    m_model.GetStatusNotify()->Add(GetSafeHwnd(), kRepaintMessage, 0, 0);
    m_popup.Create(this, &m_model, &m_showNotify);
    m_popup.SetStopSound(m_stopSound);
    m_created = true;
    // Comes last: if the parent is already visible, showEvent runs inside this call, and its
    // notice finds the pop-up subscribed.
    show();
    return TRUE;
}

void CPanelManager::SetStopSound(std::function<void()> stop)
{
    m_stopSound = std::move(stop);
    // The pop-up holds its own copy of the callable, so both are replaced together; otherwise a
    // click on the pop-up would still run the old one.
    m_popup.SetStopSound(m_stopSound);
}

void CPanelManager::SetCaptionShown(BOOL shown)
{
    m_captionShown = shown ? TRUE : FALSE;
    update();
}

void CPanelManager::SetCaption(const std::string& text)
{
    if (text == m_caption)
        return;
    m_caption = text;
    update();
}

void CPanelManager::SetStatus(const std::string& text)
{
    m_model.SetStatus(text.c_str());
    update();
}

// SetWatchWindow only stores the pointer, so a new watch window gets its place from the next call
// here or the next resize.
void CPanelManager::Layout()
{
    if (!m_watchWindow)
        return;
    const int width = this->width() - kCaptionWidth;
    const int height = std::min(m_watchWindow->GetHeightFor(width), this->height() - kStatusRowHeight);
    m_watchWindow->setGeometry(5, 0, std::max(width, 0), std::max(height, 0));
}

int CPanelManager::GetPreferredHeight(int width) const
{
    // The strip's own shown state: the main window lays its furniture out
    // while it is itself still hidden (before its first show, or behind the
    // tray icon), and the strip must get its room all the same.
    if (isHidden() || !m_watchWindow)
        return 0;
    // Mirrors Layout: at width 800, a watch window that needs 50 for its 640 gives 60, and Layout
    // then takes the same 10 off and leaves it the full 50.
    return m_watchWindow->GetHeightFor(width - kCaptionWidth) + kStatusRowHeight;
}

RECT CPanelManager::GetCaptionRect() const
{
    const int w = width(), h = height();
    // In a strip of 800 x 60 this is (650, 38) to (785, 56), which starts 5 pixels right of where
    // the status line ends, at 645.
    return RECT{w - 150, h - 22, w - 15, h - 4};
}

RECT CPanelManager::GetStatusRect() const
{
    // The row below the watch window (Layout leaves it free), left of the
    // caption's column: above it the watch window would cover the line.
    const int w = width(), h = height();
    return RECT{5, h - kStatusRowHeight, w - 155, h};
}

LRESULT CPanelManager::OnWindowMessage(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == kRepaintMessage)
        update();
    return 0;
}

void CPanelManager::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    const int w = width(), h = height();
    // Without a bitmap the band has no height, bandTop equals h and the fill covers the whole
    // strip.
    const int bandHeight = m_bottomBitmap.isNull() ? 0 : m_bottomBitmap.height();
    const int bandTop = h - bandHeight;

    dc.FillSolidRect(RECT{0, 0, w, bandTop}, ThemeColor(2));
    const COLORREF edge = ThemeColor(3);
    const COLORREF inner = ScaleColor(edge, 0.7);
    dc.FillSolidRect(RECT{0, 0, 1, bandTop}, edge);
    dc.FillSolidRect(RECT{w - 1, 0, w, bandTop}, edge);
    dc.FillSolidRect(RECT{1, 0, 2, bandTop}, inner);
    dc.FillSolidRect(RECT{w - 2, 0, w - 1, bandTop}, inner);
    DrawBitmapStretchH(dc, m_bottomBitmap, RECT{0, bandTop, w, h}, kBandEdge);

    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(ThemeColor(12));
    if (m_captionShown) {
        dc.SelectFont(m_captionFont);
        RECT r = GetCaptionRect();
        dc.DrawText(m_caption, r, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The status line: the last server's connection error, until a click.
    const std::string status = m_model.GetStatus();
    if (!status.empty()) {
        dc.SelectFont(m_statusFont);
        RECT r = GetStatusRect();
        dc.DrawText(status, r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
}

void CPanelManager::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        SetStatus(std::string());
        if (m_stopSound)
            m_stopSound();
    }
    // QWidget's own handler ignores the event, so the press also goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

void CPanelManager::resizeEvent(QResizeEvent*)
{
    Layout();
    update();
}

void CPanelManager::showEvent(QShowEvent*)
{
    // The pop-up does not use the number: it asks for the strip's visibility when the posted
    // notice arrives, so a quick show and hide settles on the last state.
    m_showNotify.NotifyWParam(1);
}

void CPanelManager::hideEvent(QHideEvent*)
{
    m_showNotify.NotifyWParam(0);
}
