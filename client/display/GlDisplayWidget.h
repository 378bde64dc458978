#pragma once
// The OpenGL form of a display surface's window, used with the OpenGL
// renderers: the same client area, repaint requests and clicks as
// CDisplayWidget, but its paint takes the tiles the renderer staged (under
// the surface's lock), uploads them as textures and draws them with the GPU
// (outside the lock). With a renderer that is not an OpenGL one (the
// factory fell back to GDI) it shows the surface's back buffer instead.
//
// Threads: as CDisplayWidget. The surface's repaint request, run on a video
// thread under the surface's lock, only posts an event; everything else,
// the GL context included, belongs to the GUI thread.
//
// Lifetime: the surface must outlive the widget.

#include "client/display/GlCanvas.h"
#include "client/display/GlFrame.h"

#include <QEvent>
#include <QOpenGLWidget>

#include <memory>
#include <string>

class CDisplaySurface;

class CDisplayGLWidget : public QOpenGLWidget, public IGlDisplayWindow {
public:
    // Probes OpenGL once per process (here, on the GUI thread) and hands
    // itself to the surface as its OpenGL window.
    explicit CDisplayGLWidget(CDisplaySurface& surface, QWidget* parent = nullptr);
    ~CDisplayGLWidget() override;
    CDisplayGLWidget(const CDisplayGLWidget&) = delete;
    CDisplayGLWidget& operator=(const CDisplayGLWidget&) = delete;

    CDisplaySurface& Surface() const { return m_surface; }
    // The drawing side (tests: how much each paint drew).
    const CGlCanvas& Canvas() const { return m_canvas; }

    // IGlDisplayWindow: the process's decision (glchoice::CanUseOpenGl), and
    // this widget's own context once it has been made.
    bool CanRender(std::string& reason) override;
    int MaxTextureSide() override { return CGlCanvas::ProbedMaxTextureSide(); }

protected:
    bool event(QEvent* e) override;
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    static QEvent::Type RepaintEventType();
    void ReleaseGl();
    void AssertGuiThread() const;

    CDisplaySurface& m_surface;
    CGlCanvas m_canvas;
    CGlFrame m_frame;      // GUI thread only; its buffers go back and forth with the renderer
    std::string m_glError; // set when this widget's own context failed
};

// The window of a surface whose factory is in display mode `mode`: the
// OpenGL form when the mode asks for an OpenGL renderer (0 to 4) and OpenGL
// may be used in this process (glchoice::CanUseOpenGl: a context, on a GPU
// unless forced), else CDisplayWidget. GUI thread.
std::unique_ptr<QWidget> MakeDisplayWindow(CDisplaySurface& surface, int mode, QWidget* parent = nullptr);
