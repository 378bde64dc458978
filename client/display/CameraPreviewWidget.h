#pragma once
// A widget whose whole client area is a camera preview's rectangle: it
// attaches the preview at its size, repaints when the preview asks (queued
// from the video threads, see CameraPreview.h) and copies the preview's
// picture in paintEvent. For a dialog that wants the preview as a child
// widget; a dialog that draws the preview into a part of itself calls
// Attach and Paint the same way.
//
// GUI thread only. The preview must outlive the widget; the destructor
// detaches the preview when it is still attached here.

#include <QWidget>

class CCameraPreview;

class CCameraPreviewWidget : public QWidget {
public:
    explicit CCameraPreviewWidget(CCameraPreview& preview, QWidget* parent = nullptr);
    ~CCameraPreviewWidget() override;
    CCameraPreviewWidget(const CCameraPreviewWidget&) = delete;
    CCameraPreviewWidget& operator=(const CCameraPreviewWidget&) = delete;

    CCameraPreview& Preview() const { return m_preview; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    CCameraPreview& m_preview;
};
