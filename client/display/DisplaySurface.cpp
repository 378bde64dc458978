#include "client/display/DisplaySurface.h"

#include "client/display/DisplayFactory.h"

#include <QPainter>

#include <cstdlib>

CDisplaySurface::CDisplaySurface(std::string name, IDisplayFactory* factory)
    : m_name(std::move(name)), m_factory(factory), m_captions(kCameraCount), m_connections(kConnectionCount)
{
    m_layouts.assign(kFirstPatternLayout, CDisplayLayout(0, 0));
}

CDisplaySurface::~CDisplaySurface()
{
    CAutoLock lock(m_lock);
    DestroyRenderer();
}

int CDisplaySurface::LoadPatterns(const std::string& path)
{
    CAutoLock lock(m_lock);
    m_patterns.Load(path);
    m_layouts.assign(kFirstPatternLayout, CDisplayLayout(0, 0));
    for (int i = 0; i < m_patterns.GetCount(); ++i)
        m_layouts.emplace_back(i, 0);
    m_current = 0;
    m_remembered = -1;
    Recompute();
    RedrawAll();
    return m_patterns.GetCount();
}

int CDisplaySurface::GetLayoutCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_layouts.size());
}

void CDisplaySurface::SetLogo(const QImage& logo)
{
    CAutoLock lock(m_lock);
    m_logo = logo.copy();
    RebuildRenderer();
    Recompute();
    RedrawAll();
}

void CDisplaySurface::SetFpsFormat(const std::string& format)
{
    CAutoLock lock(m_lock);
    m_fpsFormat = format.substr(0, 31);
}

void CDisplaySurface::SetRepaintRequest(std::function<void()> request)
{
    CAutoLock lock(m_lock);
    m_repaintRequest = std::move(request);
}

void CDisplaySurface::AttachWindow(const RECT& rect)
{
    CAutoLock lock(m_lock);
    if (EqualRect(&rect, &m_window))
        return;
    if (IsRectEmpty(&rect)) {
        m_window = RECT{};
        DestroyRenderer();
        m_backBuffer.Free();
    } else {
        m_window = rect;
        m_backBuffer.Create(rect.right, rect.bottom, 24);
        m_backBuffer.Fill(0x000000);
        RebuildRenderer();
    }
    Recompute();
    RedrawAll();
}

void CDisplaySurface::Show(bool shown)
{
    CAutoLock lock(m_lock);
    if (shown == m_shown)
        return;
    m_shown = shown;
    RebuildRenderer();
    Recompute();
    RedrawAll();
}

void CDisplaySurface::Enable(bool enabled)
{
    CAutoLock lock(m_lock);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    RebuildRenderer();
    Recompute();
    RedrawAll();
}

void CDisplaySurface::SetCameraBuffer(int camera, ICameraBuffer* buffer)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    m_connections[static_cast<size_t>(camera / kCamerasPerConnection)].buffers->SetBuffer(
        camera % kCamerasPerConnection, buffer);
}

void CDisplaySurface::SetConnectionCameraMask(int connection, DWORD mask)
{
    if (connection < 0 || connection >= kConnectionCount)
        return;
    CAutoLock lock(m_lock);
    m_connections[static_cast<size_t>(connection)].enabledMask = mask;
}

void CDisplaySurface::SetCameraCaption(int camera, const CCameraCaption& caption)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    m_captions[static_cast<size_t>(camera)] = caption;
}

void CDisplaySurface::OnCameraPicture(int camera)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    if (!m_renderer)
        return;
    for (int view = 0; view < kViewCount; ++view)
        if (m_cellMap.FindCameraCell(camera, view) >= 0)
            DrawCell(camera, view, false);
}

bool CDisplaySurface::ValidPair(int camera, int view) const
{
    return camera >= 0 && camera < kCameraCount && view >= 0 && view < kViewCount;
}

void CDisplaySurface::DestroyRenderer()
{
    if (!m_renderer)
        return;
    m_factory->ReleaseRenderer(m_renderer);
    m_renderer = nullptr;
}

void CDisplaySurface::RebuildRenderer()
{
    m_factory->SetActive(FALSE);
    DestroyRenderer();
    if (m_shown && m_enabled && !IsRectEmpty(&m_window) && !m_backBuffer.IsNull()) {
        // The third colour of the GUI colour table: the window's background.
        constexpr COLORREF kBackground = 0x000000;
        m_renderer = m_factory->CreateRenderer(CRenderTarget{&m_backBuffer, m_window}, kBackground,
                                               m_logo.isNull() ? nullptr : &m_logo, m_fpsFormat.c_str());
    }
    m_factory->SetActive(TRUE);
}

void CDisplaySurface::Recompute()
{
    const CDisplayLayout& layout = m_layouts[static_cast<size_t>(m_current)];
    for (int i = 0; i < kMaxCells; ++i)
        m_cellMap.SetCell(i, layout.GetCell(i).camera, layout.GetCell(i).view);
    if (m_renderer) {
        CDisplayPattern* pattern = m_patterns.GetPattern(layout.GetPatternIndex());
        CellPairs pairs{};
        for (int i = 0; i < kMaxCells; ++i)
            pairs[static_cast<size_t>(i)] = layout.GetCell(i);
        m_renderer->SetLayout(layout.GetPatternIndex(), pattern, pairs);
        m_cellMap.Layout(pattern, m_window);
    }
    const CameraView stored = layout.GetSelected();
    if (!(stored == CameraView{-1, 0}))
        m_selected = stored;
}

void CDisplaySurface::RedrawAll()
{
    if (!(m_shown && m_enabled && m_renderer)) {
        if (!m_backBuffer.IsNull()) {
            m_backBuffer.Fill(0x000000);
            AddDirty(m_window);
        }
        return;
    }
    m_renderer->FillBackground();
    for (int i = 0; i < kMaxCells; ++i) {
        const CameraView pair = m_cellMap.GetCell(i);
        DrawCell(pair.camera, pair.view, true);
    }
    m_renderer->Present(-1, 0, TRUE);
    AddDirty(m_window);
}

void CDisplaySurface::DrawCell(int camera, int view, bool force)
{
    if (!m_renderer || !ValidPair(camera, view))
        return;
    const RECT cell = m_cellMap.GetCameraRect(camera, view);
    if (IsRectEmpty(&cell))
        return;
    const CCameraCaption& caption = m_captions[static_cast<size_t>(camera)];
    ConnectionRecord& connection = m_connections[static_cast<size_t>(camera / kCamerasPerConnection)];
    const int slot = camera % kCamerasPerConnection;
    const bool enabled = (connection.enabledMask >> slot) & 1u;

    CCellDrawInfo info;
    info.captionColor = caption.colour;
    info.captionFlags = caption.flags;
    info.cameraName = caption.name.c_str();
    info.highlight = m_highlighted == CameraView{camera, view};
    info.selected = m_selected == CameraView{camera, view};
    info.cameraEnabled = enabled ? TRUE : FALSE;

    CMultiFrameBuffer& buffers = *connection.buffers;
    buffers.LockRead(slot);
    const BITMAPINFOHEADER* header = buffers.GetLayout(slot);
    const int width = header ? header->biWidth : 0;
    const int height = header ? std::abs(header->biHeight) : 0;
    const bool hasPicture = enabled && width > 0 && height > 0;
    const char* text = buffers.GetCaption(slot);
    info.pictureText = text ? text : "";
    if (hasPicture || force || info.pictureText[0]) {
        const BYTE* planes[3] = {nullptr, nullptr, nullptr};
        int strides[3] = {0, 0, 0};
        if (hasPicture) {
            planes[0] = buffers.GetPlaneY(slot);
            planes[1] = buffers.GetPlaneU(slot);
            planes[2] = buffers.GetPlaneV(slot);
            strides[0] = buffers.GetStrideY(slot);
            strides[1] = buffers.GetStrideU(slot);
            strides[2] = buffers.GetStrideV(slot);
            const ULONGLONG t = static_cast<ULONGLONG>(buffers.GetTime(slot));
            info.time = FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
        }
        m_renderer->DrawPicture(camera, view, hasPicture ? width : 0, hasPicture ? height : 0, planes, strides,
                                &info);
        AddDirty(cell);
    }
    buffers.Unlock(slot);
}

void CDisplaySurface::AddDirty(const RECT& r)
{
    if (IsRectEmpty(&r))
        return;
    const bool wasEmpty = IsRectEmpty(&m_dirty);
    RECT united{};
    UnionRect(&united, &m_dirty, &r);
    m_dirty = united;
    if (wasEmpty && m_repaintRequest)
        m_repaintRequest();
}

void CDisplaySurface::SelectLayoutLocked(int index)
{
    if (!ValidLayout(index) || index == m_current)
        return;
    m_current = index;
    m_remembered = -1;
    Recompute();
    RedrawAll();
}

void CDisplaySurface::SelectLayout(int index)
{
    CAutoLock lock(m_lock);
    SelectLayoutLocked(index);
}

void CDisplaySurface::SetLayout(int index, const CDisplayLayout& layout)
{
    CAutoLock lock(m_lock);
    if (!ValidLayout(index))
        return;
    m_layouts[static_cast<size_t>(index)] = layout;
    if (index != m_current) {
        SelectLayoutLocked(index);
        return;
    }
    Recompute();
    RedrawAll();
}

int CDisplaySurface::GetCurrentLayout() const
{
    CAutoLock lock(m_lock);
    return m_current;
}

CDisplayLayout CDisplaySurface::GetLayout(int index) const
{
    CAutoLock lock(m_lock);
    return ValidLayout(index) ? m_layouts[static_cast<size_t>(index)] : CDisplayLayout();
}

CameraView CDisplaySurface::GetSelectedCell() const
{
    CAutoLock lock(m_lock);
    return m_selected;
}

void CDisplaySurface::SetSelectedCell(int camera, int view)
{
    CAutoLock lock(m_lock);
    if (!ValidPair(camera, view) || m_selected == CameraView{camera, view})
        return;
    const CameraView old = m_selected;
    m_selected = CameraView{camera, view};
    DrawCell(old.camera, old.view, true);
    DrawCell(camera, view, true);
}

void CDisplaySurface::SetHighlightedCell(int camera, int view)
{
    CAutoLock lock(m_lock);
    const CameraView pair = ValidPair(camera, view) ? CameraView{camera, view} : CameraView{-1, 0};
    if (pair == m_highlighted)
        return;
    const CameraView old = m_highlighted;
    m_highlighted = pair;
    DrawCell(old.camera, old.view, true);
    DrawCell(pair.camera, pair.view, true);
}

void CDisplaySurface::MaximizeSelected()
{
    CAutoLock lock(m_lock);
    if (m_layouts.size() <= kFirstPatternLayout)
        return;
    const int previous = m_current;
    m_layouts[kFirstPatternLayout].SetCell(0, m_selected.camera, m_selected.view);
    m_current = kFirstPatternLayout;
    Recompute();
    RedrawAll();
    if (m_remembered < 0)
        m_remembered = previous;
}

void CDisplaySurface::ToggleMaximize()
{
    CAutoLock lock(m_lock);
    if (m_remembered < 0)
        MaximizeSelected();
    else
        SelectLayoutLocked(m_remembered);
}

void CDisplaySurface::RestoreLayout()
{
    CAutoLock lock(m_lock);
    if (m_remembered >= 0)
        SelectLayoutLocked(m_remembered);
}

bool CDisplaySurface::IsMaximized() const
{
    CAutoLock lock(m_lock);
    return m_remembered >= 0;
}

CameraView CDisplaySurface::CellFromPoint(POINT p) const
{
    CAutoLock lock(m_lock);
    return m_cellMap.CellFromPoint(p);
}

RECT CDisplaySurface::GetCameraRect(int camera, int view) const
{
    CAutoLock lock(m_lock);
    return m_cellMap.GetCameraRect(camera, view);
}

RECT CDisplaySurface::TakeDirtyRect()
{
    CAutoLock lock(m_lock);
    const RECT dirty = m_dirty;
    m_dirty = RECT{};
    return dirty;
}

void CDisplaySurface::Paint(QPainter& painter, const RECT& rect)
{
    CAutoLock lock(m_lock);
    if (m_backBuffer.IsNull() || IsRectEmpty(&rect))
        return;
    // Drawn while the lock is held: the video threads write into the same
    // bytes, and QImage shares them with anything painted from it.
    painter.drawImage(ToQRect(rect).topLeft(), m_backBuffer.Image(), ToQRect(rect));
}

QImage CDisplaySurface::GrabBackBuffer() const
{
    CAutoLock lock(m_lock);
    return m_backBuffer.Image().copy();
}

std::wstring CDisplaySurface::GetRendererType() const
{
    CAutoLock lock(m_lock);
    return m_renderer ? std::wstring(m_renderer->GetTypeText()) : std::wstring();
}
