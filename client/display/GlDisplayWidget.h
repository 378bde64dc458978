#pragma once
// The OpenGL form of a display surface's window, used with the OpenGL
// renderers: the same client area, repaint requests and clicks as
// CDisplayWidget, but its paint takes the tiles the renderer staged (under
// the surface's lock), uploads them as textures and draws them with the GPU
// (outside the lock). With a renderer that is not an OpenGL one (the
// factory fell back to GDI) it shows the surface's back buffer instead.
//
// The GPU draws into a native child window with a context of its own
// (CDisplayGLWindow, a QOpenGLWindow held by the widget through a window
// container), not into a QOpenGLWidget: a QOpenGLWidget renders into a
// framebuffer object that Qt then composes into the top-level window on
// every paint, a second pass over the whole window. The child window keeps
// its own framebuffer object between paints and blits it to the screen
// where the context can blit (OpenGL 3.0, ES 3.0 or the blit extension),
// so a paint draws only the cells that changed; elsewhere every paint
// draws every cell. Other child widgets of the window (the e-map view laid
// over the panel) are made native and raised, so the GL window does not
// cover them.
//
// Threads: as CDisplayWidget. The surface's repaint request, run on a video
// thread under the surface's lock, only posts an event; everything else,
// the GL context included, belongs to the GUI thread.
//
// Lifetime: the surface must outlive the widget.

#include "client/display/GlCanvas.h"
#include "client/display/GlFrame.h"

#include <QEvent>
#include <QImage>
#include <QWidget>

#include <memory>
#include <string>

class CDisplaySurface;
class CDisplayGLWindow;
class QOpenGLWindow;

class CDisplayGLWidget : public QWidget, public IGlDisplayWindow {
public:
    // Probes OpenGL once per process (here, on the GUI thread) and hands
    // itself to the surface as its OpenGL window.
    explicit CDisplayGLWidget(CDisplaySurface& surface, QWidget* parent = nullptr);
    ~CDisplayGLWidget() override;
    CDisplayGLWidget(const CDisplayGLWidget&) = delete;
    CDisplayGLWidget& operator=(const CDisplayGLWidget&) = delete;

    CDisplaySurface& Surface() const { return m_surface; }
    // The window the GPU draws into (its frameSwapped counts the paints).
    QOpenGLWindow& GlWindow() const;
    // The drawing side (tests: how much each paint drew).
    const CGlCanvas& Canvas() const { return m_canvas; }
    // Paints now (waiting for the window's next swap, at most 5 s) and reads
    // the window's pixels back; a null image when the window was never
    // exposed. Tests and screenshots.
    QImage grabFramebuffer();

    // IGlDisplayWindow: the process's decision (glchoice::CanUseOpenGl), and
    // this widget's own context once it has been made.
    bool CanRender(std::string& reason) override;
    int MaxTextureSide() override { return CGlCanvas::ProbedMaxTextureSide(); }

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void childEvent(QChildEvent* e) override;

private:
    friend class CDisplayGLWindow;
    static QEvent::Type RepaintEventType();
    void AssertGuiThread() const;
    // CDisplayGLWindow's, with its context current.
    void InitializeGl();
    void PaintGl(CDisplayGLWindow& window);
    void ReleaseGl();

    CDisplaySurface& m_surface;
    CGlCanvas m_canvas;
    CGlFrame m_frame;      // GUI thread only; its buffers go back and forth with the renderer
    std::string m_glError; // set when this widget's own context failed
    CDisplayGLWindow* m_window = nullptr; // owned by m_container
    QWidget* m_container = nullptr;       // a child of this widget
    int m_swaps = 0;
};

// The window of a surface whose factory is in display mode `mode`: the
// OpenGL form when the mode asks for an OpenGL renderer (0 to 4) and OpenGL
// may be used in this process (glchoice::CanUseOpenGl: a context, on a GPU
// unless forced), else CDisplayWidget. GUI thread.
std::unique_ptr<QWidget> MakeDisplayWindow(CDisplaySurface& surface, int mode, QWidget* parent = nullptr);
