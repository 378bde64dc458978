/*
 * Keeps a picture for a widget and paints it from an event filter just before the widget's own
 * painting. The object is a child of the widget, which is how Of finds it again and how it is
 * deleted along with it. Callers draw into Image and then call Update.
 */
#include "launcher/ui/KeptImage.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace zem::launcher {

CKeptImage* CKeptImage::Of(QWidget* widget, bool create)
{
    if (!widget)
        return nullptr;
    if (auto* kept = widget->findChild<CKeptImage*>(QString(), Qt::FindDirectChildrenOnly))
        return kept;
    return create ? new CKeptImage(widget) : nullptr;
}

CKeptImage::CKeptImage(QWidget* widget) : QObject(widget), m_widget(widget)
{
    widget->installEventFilter(this);
}

QImage& CKeptImage::Image()
{
    // At least 1 by 1, since an image of no size would be null and could not be painted on.
    const QSize size = m_widget->size().expandedTo(QSize(1, 1));
    if (m_image.isNull() || m_image.width() < size.width() || m_image.height() < size.height()) {
        // Each side takes the larger value, so the image never shrinks: 100x50 kept for an 80x70
        // widget becomes 100x70.
        QImage grown(size.expandedTo(m_image.size()), QImage::Format_RGB32);
        grown.fill(m_widget->palette().color(m_widget->backgroundRole()));
        if (!m_image.isNull()) {
            QPainter p(&grown);
            p.drawImage(0, 0, m_image);
        }
        m_image = grown;
    }
    return m_image;
}

void CKeptImage::Clear() { Image().fill(m_widget->palette().color(m_widget->backgroundRole())); }

void CKeptImage::Update() { m_widget->update(); }

bool CKeptImage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_widget && event->type() == QEvent::Paint && !m_image.isNull()) {
        // Under whatever the widget paints itself; its children come after.
        QPainter painter(m_widget);
        painter.drawImage(0, 0, m_image);
    }
    // The event is not consumed, so the widget still paints itself over the image.
    return QObject::eventFilter(watched, event);
}

} // namespace zem::launcher
