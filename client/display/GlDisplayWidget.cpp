#include "client/display/GlDisplayWidget.h"

#include "client/display/DisplaySurface.h"
#include "client/display/GlChoice.h"
#include "client/display/RepaintEvent.h"
#include "client/display/DisplayWidget.h"
#include "framework/LogWrapper.h"
#include "platform/ui/GdiTypes.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>

CDisplayGLWidget::CDisplayGLWidget(CDisplaySurface& surface, QWidget* parent)
    : QOpenGLWidget(parent), m_surface(surface)
{
    // The framebuffer keeps its pixels between paints, so a paint draws
    // only the cells that changed.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    std::string reason;
    glchoice::CanUseOpenGl(reason);
    m_surface.SetRepaintRequest([this] { QCoreApplication::postEvent(this, new CRepaintEvent(RepaintEventType())); });
    m_surface.SetGlWindow(this);
}

CDisplayGLWidget::~CDisplayGLWidget()
{
    // Under the surface's lock: no video thread posts to the widget after
    // this, and no renderer made later looks at it.
    m_surface.SetRepaintRequest(nullptr);
    m_surface.SetGlWindow(nullptr);
    ReleaseGl();
    // QOpenGLWidget's destructor destroys the context, whose notice would
    // reach ReleaseGl after this part of the object (the canvas) is gone.
    if (context())
        disconnect(context(), nullptr, this, nullptr);
}

QEvent::Type CDisplayGLWidget::RepaintEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void CDisplayGLWidget::AssertGuiThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "CDisplayGLWidget", "used off the GUI thread");
}

bool CDisplayGLWidget::CanRender(std::string& reason)
{
    if (!m_glError.empty()) {
        reason = m_glError;
        return false;
    }
    return glchoice::CanUseOpenGl(reason);
}

bool CDisplayGLWidget::event(QEvent* e)
{
    if (e->type() == RepaintEventType()) {
        AssertGuiThread();
        // Taking the rectangles re-arms the surface's request. The GPU
        // redraws the whole window from its textures: the rectangles
        // themselves are not needed, so they are only cleared and the
        // surface keeps their storage.
        m_surface.TakeDirtyRect();
        update();
        return true;
    }
    return QOpenGLWidget::event(e);
}

void CDisplayGLWidget::initializeGL()
{
    AssertGuiThread();
    std::string reason;
    m_canvas.Invalidate();
    if (!m_canvas.Initialize(reason)) {
        m_glError = reason;
        GetAppLog().LogAlwaysF("Display: the OpenGL window cannot draw (%s).", reason.c_str());
        // The renderers made from now on are not OpenGL ones.
        m_surface.ResetWindow();
    }
    // The context may be destroyed before the widget (a move to another
    // top-level window makes a new one).
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &CDisplayGLWidget::ReleaseGl);
}

void CDisplayGLWidget::ReleaseGl()
{
    if (!m_canvas.IsInitialized() || !context())
        return;
    makeCurrent();
    m_canvas.Release();
    doneCurrent();
    // New textures for everything once a new context comes.
    m_frame = CGlFrame{};
}

void CDisplayGLWidget::paintGL()
{
    AssertGuiThread();
    m_surface.TakeGlFrame(m_frame);
    if (m_frame.source == 0 || !m_canvas.IsInitialized()) {
        // No OpenGL renderer: the back buffer the GDI renderer draws into.
        QPainter painter(this);
        m_surface.Paint(painter, RECT{0, 0, width(), height()});
        return;
    }
    m_canvas.Paint(m_frame, devicePixelRatioF());
}

void CDisplayGLWidget::resizeGL(int, int)
{
    // A new framebuffer: nothing of the last paint is in it.
    m_canvas.Invalidate();
}

void CDisplayGLWidget::resizeEvent(QResizeEvent* e)
{
    AssertGuiThread();
    QOpenGLWidget::resizeEvent(e);
    m_surface.AttachWindow(RECT{0, 0, width(), height()});
}

void CDisplayGLWidget::mousePressEvent(QMouseEvent* e)
{
    AssertGuiThread();
    if (!displayinput::Press(m_surface, e))
        QOpenGLWidget::mousePressEvent(e);
}

void CDisplayGLWidget::mouseDoubleClickEvent(QMouseEvent* e)
{
    AssertGuiThread();
    if (!displayinput::DoubleClick(m_surface, e))
        QOpenGLWidget::mouseDoubleClickEvent(e);
}

std::unique_ptr<QWidget> MakeDisplayWindow(CDisplaySurface& surface, int mode, QWidget* parent)
{
    // GDI mode makes no OpenGL window and never probes: a QOpenGLWidget
    // anywhere in a window makes Qt compose the whole top level through
    // OpenGL, which on a software rasteriser costs cores.
    std::string reason;
    if (mode >= 0 && mode <= 4 && glchoice::CanUseOpenGl(reason))
        return std::make_unique<CDisplayGLWidget>(surface, parent);
    return std::make_unique<CDisplayWidget>(surface, parent);
}
