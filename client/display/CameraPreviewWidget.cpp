#include "client/display/CameraPreviewWidget.h"

#include "client/display/CameraPreview.h"
#include "platform/ui/GdiTypes.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

CCameraPreviewWidget::CCameraPreviewWidget(CCameraPreview& preview, QWidget* parent)
    : QWidget(parent), m_preview(preview)
{
}

CCameraPreviewWidget::~CCameraPreviewWidget()
{
    // Under the preview's lock: once detached, no video thread posts here.
    if (m_preview.GetWindow() == this)
        m_preview.Attach(nullptr, nullptr);
}

void CCameraPreviewWidget::paintEvent(QPaintEvent* e)
{
    // One rectangle as the clip at a time: Qt then copies the rows instead
    // of blending spans on its thread pool (see CDisplayWidget::paintEvent).
    QPainter painter(this);
    for (const QRect& r : e->region()) {
        painter.setClipRect(r);
        m_preview.Paint(painter, FromQRect(r));
    }
}

void CCameraPreviewWidget::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    const RECT rect{0, 0, width(), height()};
    m_preview.Attach(this, &rect);
    // The new back buffer holds no picture yet: draw the current one.
    m_preview.Draw();
}
