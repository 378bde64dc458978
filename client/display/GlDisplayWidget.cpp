#include "client/display/GlDisplayWidget.h"

#include "client/display/DisplaySurface.h"
#include "client/display/GlChoice.h"
#include "client/display/DisplayWidget.h"
#include "client/display/RepaintEvent.h"
#include "framework/LogWrapper.h"
#include "platform/ui/GdiTypes.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLWindow>
#include <QPainter>
#include <QResizeEvent>
#include <QThread>

// The native child window the GPU draws into. It keeps a framebuffer
// object between paints (PartialUpdateBlit) and hands everything else to
// its widget.
class CDisplayGLWindow final : public QOpenGLWindow {
public:
    explicit CDisplayGLWindow(CDisplayGLWidget& owner)
        : QOpenGLWindow(QOpenGLWindow::PartialUpdateBlit), m_owner(owner)
    {
    }

protected:
    void initializeGL() override { m_owner.InitializeGl(); }
    void resizeGL(int, int) override
    {
        // A new framebuffer object: nothing of the last paint is in it.
        m_owner.m_canvas.Invalidate();
    }
    void paintGL() override { m_owner.PaintGl(*this); }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (!displayinput::Press(m_owner.m_surface, e))
            QOpenGLWindow::mousePressEvent(e);
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override
    {
        if (!displayinput::DoubleClick(m_owner.m_surface, e))
            QOpenGLWindow::mouseDoubleClickEvent(e);
    }

private:
    CDisplayGLWidget& m_owner;
};

CDisplayGLWidget::CDisplayGLWidget(CDisplaySurface& surface, QWidget* parent) : QWidget(parent), m_surface(surface)
{
    std::string reason;
    glchoice::CanUseOpenGl(reason);
    m_window = new CDisplayGLWindow(*this);
    // The container owns the window and deletes it with itself.
    m_container = QWidget::createWindowContainer(m_window, this);
    m_container->setGeometry(0, 0, width(), height());
    QObject::connect(m_window, &QOpenGLWindow::frameSwapped, this, [this] { ++m_swaps; });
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
    // The window's context goes with the container; its notices must not
    // reach this part of the object (the canvas) once it is gone.
    if (m_window->context())
        disconnect(m_window->context(), nullptr, this, nullptr);
    delete m_container;
}

QOpenGLWindow& CDisplayGLWidget::GlWindow() const { return *m_window; }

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
        // Taking the rectangles re-arms the surface's request. The canvas
        // knows which tiles changed: the rectangles themselves are not
        // needed, so they are only cleared and the surface keeps their
        // storage. Requests until the next paint are one paint.
        m_surface.TakeDirtyRect();
        m_window->update();
        return true;
    }
    return QWidget::event(e);
}

void CDisplayGLWidget::InitializeGl()
{
    AssertGuiThread();
    m_canvas.Invalidate();
    std::string reason;
    if (!m_canvas.Initialize(reason)) {
        m_glError = reason;
        GetAppLog().LogAlwaysF("Display: the OpenGL window cannot draw (%s).", reason.c_str());
        // The renderers made from now on are not OpenGL ones.
        m_surface.ResetWindow();
    }
    if (QOpenGLContext* context = m_window->context())
        connect(context, &QOpenGLContext::aboutToBeDestroyed, this, &CDisplayGLWidget::ReleaseGl);
}

void CDisplayGLWidget::ReleaseGl()
{
    if (!m_canvas.IsInitialized() || !m_window->context())
        return;
    m_window->makeCurrent();
    m_canvas.Release();
    m_window->doneCurrent();
    // New textures for everything once a new context comes.
    m_frame = CGlFrame{};
}

void CDisplayGLWidget::PaintGl(CDisplayGLWindow& window)
{
    AssertGuiThread();
    m_surface.TakeGlFrame(m_frame);
    if (m_frame.source == 0 || !m_canvas.IsInitialized()) {
        // No OpenGL renderer: the back buffer the GDI renderer draws into.
        // The next OpenGL paint draws everything again.
        m_canvas.Invalidate();
        QPainter painter(&window);
        m_surface.Paint(painter, RECT{0, 0, window.width(), window.height()});
        return;
    }
    m_canvas.Paint(m_frame, window.devicePixelRatio());
}

QImage CDisplayGLWidget::grabFramebuffer()
{
    AssertGuiThread();
    const int swaps = m_swaps;
    m_window->requestUpdate();
    QElapsedTimer waited;
    waited.start();
    // A window just shown may be exposed a little later than its top level.
    while (m_swaps == swaps && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!m_window->isValid())
        return QImage();
    // The window's framebuffer object holds the last paint.
    return m_window->grabFramebuffer();
}

void CDisplayGLWidget::resizeEvent(QResizeEvent* e)
{
    AssertGuiThread();
    QWidget::resizeEvent(e);
    m_container->setGeometry(0, 0, width(), height());
    m_surface.AttachWindow(RECT{0, 0, width(), height()});
}

void CDisplayGLWidget::childEvent(QChildEvent* e)
{
    QWidget::childEvent(e);
    // A widget laid over the video (the e-map view over the panel) would be
    // drawn under the native GL window: it gets a native window of its own,
    // above.
    if (e->type() == QEvent::ChildPolished)
        if (auto* child = qobject_cast<QWidget*>(e->child()); child && child != m_container) {
            child->setAttribute(Qt::WA_NativeWindow);
            child->raise();
        }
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
