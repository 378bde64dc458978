#pragma once
// CKeptImage: the persistent image of a launcher form or control. What is
// drawn into it stays and is shown under the widget's children on every
// repaint, so a border drawn once survives being covered and uncovered.
//
// The image is the widget's size (grown, keeping what it shows, when the
// widget grows) and starts in the widget's background colour.
//
// GUI thread only.

#include <QImage>
#include <QObject>

class QWidget;

namespace zem::launcher {

class CKeptImage : public QObject {
    Q_OBJECT
public:
    // The widget's kept image, made on first use (create) or null.
    static CKeptImage* Of(QWidget* widget, bool create = true);
    // The image at the widget's present size at least.
    QImage& Image();
    // Clears to the widget's background colour.
    void Clear();
    // Asks the widget to show the image again.
    void Update();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CKeptImage(QWidget* widget);
    QWidget* m_widget;
    QImage m_image;
};

} // namespace zem::launcher
