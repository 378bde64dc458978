/*
 * Draws one camera's current picture into a private back buffer and copies that buffer to a widget
 * when it paints. A new picture comes in through OnCameraUpdate; DrawLocked passes its planes and
 * caption data to the renderer, and RequestRepaint queues an update on the widget's thread, whose
 * paint event leads back to Paint. The private helpers count on m_lock being held by the public
 * method that calls them. A renderer lasts at most from one Attach to the next, while bindings,
 * camera and edit areas stay across them.
 */
#include "client/display/CameraPreview.h"

#include "client/media/CameraBuffer.h"
#include "framework/ThemeColors.h"

#include <QMetaObject>
#include <QPainter>
#include <QWidget>

#include <cstdlib>

namespace {

bool ValidCamera(int camera)
{
    return camera >= 0 && camera < kCameraCount;
}

} // namespace

CCameraPreview::CCameraPreview(TickClock clock)
    : m_clock(clock ? std::move(clock) : SystemTickClock()),
      m_defaultLogo(16, 16, QImage::Format_Mono),
      m_repaintPending(std::make_shared<std::atomic<bool>>(false))
{
    m_defaultLogo.fill(0);
}

CCameraPreview::~CCameraPreview()
{
    CAutoLock lock(m_lock);
    DestroyRenderer();
}

void CCameraPreview::SetCameraBuffer(int camera, ICameraBuffer* buffer)
{
    if (!ValidCamera(camera))
        return;
    CAutoLock lock(m_lock);
    // The lock is held for a whole draw, so when this returns no draw is still using the buffer
    // bound before, and its owner may destroy it.
    m_buffers[static_cast<size_t>(camera)] = buffer;
}

void CCameraPreview::SetCameraSettings(int camera, ICameraDisplaySettings* settings)
{
    if (!ValidCamera(camera))
        return;
    CAutoLock lock(m_lock);
    m_settings[static_cast<size_t>(camera)] = settings;
}

void CCameraPreview::SetLogoBitmap(const QImage& logo)
{
    CAutoLock lock(m_lock);
    m_logo = logo;
}

void CCameraPreview::Attach(QWidget* window, const RECT* rect)
{
    CAutoLock lock(m_lock);
    m_window = window;
    m_rect = rect ? *rect : RECT{};
    // Calls queued for the old widget may never run: the new one starts
    // with a flag of its own.
    m_repaintPending = std::make_shared<std::atomic<bool>>(false);
    DestroyRenderer();
    if (!m_window || IsRectEmpty(&m_rect) || m_rect.left < 0 || m_rect.top < 0)
        return;
    const COLORREF background = GetThemeColors()[0];
    // The buffer starts at the window's origin, so the renderer draws at m_rect unshifted: a
    // rectangle (10, 20, 330, 260) needs 330 x 260 pixels. A negative left or top would lie
    // outside it.
    m_backBuffer.Create(m_rect.right, m_rect.bottom, 32);
    m_backBuffer.Fill(background);
    const QImage& logo = m_logo.isNull() ? m_defaultLogo : m_logo;
    m_renderer = std::make_unique<CDisplayVideoGDI>(CRenderTarget{&m_backBuffer, m_rect}, background, &logo, "%d");
    if (!m_renderer->Init()) {
        m_renderer.reset();
        return;
    }
    LayoutCells();
}

void CCameraPreview::DestroyRenderer()
{
    // Cleared before the early return, so the grid goes even when there is no renderer.
    m_grid = CGridMask{};
    if (!m_renderer)
        return;
    // The render target points at the back buffer, so the renderer closes before the buffer is
    // freed.
    m_renderer->Close();
    m_renderer.reset();
    m_backBuffer.Free();
}

QWidget* CCameraPreview::GetWindow() const
{
    CAutoLock lock(m_lock);
    return m_window;
}

RECT CCameraPreview::GetRect() const
{
    CAutoLock lock(m_lock);
    return m_rect;
}

void CCameraPreview::SetCamera(int camera)
{
    if (!ValidCamera(camera))
        return;
    CAutoLock lock(m_lock);
    m_camera = camera;
    LayoutCells();
}

int CCameraPreview::GetCamera() const
{
    CAutoLock lock(m_lock);
    return m_camera;
}

void CCameraPreview::LayoutCells()
{
    // Without a renderer the choice of camera is only stored; Attach calls this again once it has
    // made one.
    if (!m_renderer)
        return;
    // The rate measured for the former camera or rectangle must not carry over.
    m_fps = CFpsMeter{};
    for (int i = 0; i < kMaxCells; ++i)
        m_pairs[static_cast<size_t>(i)] = CameraView{i, 0};
    // The one cell shows the camera; a camera that would stand in a second
    // cell gives its place to camera 0, so the pair is unique.
    m_pairs[0] = CameraView{m_camera, 0};
    // Camera 5 gives cell 0 = 5 and cell 5 = 0; camera 100 is beyond the cell numbers, so cells 1
    // to 63 keep their own.
    if (m_camera < kMaxCells)
        m_pairs[static_cast<size_t>(m_camera)] = CameraView{0, 0};
    m_renderer->SetLayout(0, &m_pattern, m_pairs);
}

void CCameraPreview::OnCameraUpdate(int camera)
{
    CAutoLock lock(m_lock);
    if (camera != m_camera || !m_window || !m_renderer)
        return;
    DrawLocked();
    // Counted after the draw, so the caption just drawn shows the rate without this picture. Draw
    // does not count, which keeps redraws after a resize out of the rate.
    m_fps.Tick(m_clock());
}

void CCameraPreview::Draw()
{
    CAutoLock lock(m_lock);
    DrawLocked();
}

int CCameraPreview::GetFrameRate() const
{
    CAutoLock lock(m_lock);
    return m_fps.GetRate();
}

void CCameraPreview::SetGrid(const CGridMask& grid)
{
    CAutoLock lock(m_lock);
    m_grid = grid;
}

void CCameraPreview::SetAreas(const std::vector<RECT>& areas, int selected)
{
    CAutoLock lock(m_lock);
    m_areas = areas;
    m_selectedArea = selected;
}

void CCameraPreview::DrawLocked()
{
    if (!m_renderer)
        return;
    const size_t camera = static_cast<size_t>(m_camera);
    ICameraBuffer* buffer = m_buffers[camera];
    if (!buffer)
        return;
    ICameraDisplaySettings* settings = m_settings[camera];
    CCellDrawInfo info{};
    // The caption pointer in info refers to this string, so it must live until DrawPicture
    // returns.
    std::string name;
    if (settings) {
        name = settings->GetText();
        info.captionColor = settings->GetTextColor();
        info.gridColor = settings->GetGridColor();
        info.captionFlags = settings->GetFlags();
    }
    info.cameraName = name.c_str();
    info.pictureText = "";
    info.frameRate = m_fps.GetRate();
    info.cameraEnabled = m_enabled ? TRUE : FALSE;
    info.viewRect = RECT{};
    info.zoomRect = RECT{};

    // Planes, strides and size belong to the buffer's current picture and
    // hold only while its lock is held.
    buffer->LockRead();
    const BITMAPINFOHEADER* header = buffer->GetLayout();
    const int width = header ? header->biWidth : 0;
    const int height = header ? std::abs(header->biHeight) : 0;
    const BYTE* const planes[3] = {buffer->GetPlaneY(), buffer->GetPlaneU(), buffer->GetPlaneV()};
    const int strides[3] = {buffer->GetStrideY(), buffer->GetStrideU(), buffer->GetStrideV()};
    info.time = U64ToFileTime(static_cast<ULONGLONG>(buffer->GetTime()));
    m_renderer->SetGrid(&m_grid);
    m_renderer->SetAreas(&m_areas, m_selectedArea);
    m_renderer->DrawPicture(m_camera, 0, width, height, planes, strides, &info);
    buffer->Unlock();
    RequestRepaint();
}

void CCameraPreview::RequestRepaint()
{
    if (!m_window || m_repaintPending->exchange(true))
        return;
    // Queued to the widget's thread; the call dies with the widget. It holds
    // nothing of the preview but the flag.
    QWidget* window = m_window;
    const QRect area = ToQRect(m_rect);
    std::shared_ptr<std::atomic<bool>> pending = m_repaintPending;
    QMetaObject::invokeMethod(
        window,
        [window, area, pending] {
            // Cleared before the update, so a picture drawn from here on queues a call of its own.
            pending->store(false);
            window->update(area);
        },
        Qt::QueuedConnection);
}

void CCameraPreview::Paint(QPainter& painter, const RECT& clip)
{
    CAutoLock lock(m_lock);
    // After a failed Init the buffer can still exist, filled with background only; the renderer
    // test keeps it off the screen.
    if (m_backBuffer.IsNull() || !m_renderer)
        return;
    RECT part{};
    if (!IntersectRect(&part, &clip, &m_rect))
        return;
    painter.drawImage(QPoint(part.left, part.top), m_backBuffer.Image(), ToQRect(part));
}

QImage CCameraPreview::GrabBackBuffer() const
{
    CAutoLock lock(m_lock);
    return m_backBuffer.Image().copy();
}
