/*
 * Draws the cameras of the current layout into a back buffer through an exchangeable renderer and
 * collects the areas that changed. A change of layout or window goes through Recompute, which
 * hands the layout to cell map and renderer, and then RedrawAll; a new camera picture goes through
 * RedrawCell to DrawCell, which reads the camera's buffer and prepares its planes. Both end in
 * AddDirty; the painting side empties that record with TakeDirtyRects and copies pixels with
 * Paint. One lock covers this state and is taken again by nested calls, so it has to be
 * re-entrant. A renderer exists only while the surface is shown, enabled and attached.
 */
#include "client/display/DisplaySurface.h"

#include "client/display/DisplayFactory.h"
#include "client/display/GlFrame.h"
#include "client/media/PlanarPicture.h"
#include "framework/DateTimeText.h"
#include "framework/ThemeColors.h"
#include "framework/ZureIni.h"

#include <QPainter>

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <unordered_set>

namespace {

// One count for all surfaces of the process. Relaxed order is enough, since no other data is read
// on the strength of this number.
std::atomic<std::uint64_t> g_picturesDrawn{0};

// The window's background: the third colour of the GUI colour table.
COLORREF BackgroundColour()
{
    return GetThemeColors()[2];
}

// Bits 0 .. count - 1 (count clamped to 0..32).
DWORD LowBits(int count)
{
    const int n = std::clamp(count, 0, kCamerasPerConnection);
    // Shifting a 32-bit value by 32 is undefined, so the full mask is written out. A count of 4
    // gives 0x10 - 1 = 0xF; 0 or a negative count gives 0.
    return n >= 32 ? 0xFFFFFFFFu : ((DWORD{1} << n) - 1);
}

// Clears the lowest bit, so 641 becomes 640. Used for the size of dewarped pictures, whose chroma
// planes have half the width and height.
int EvenDown(LONG v)
{
    return static_cast<int>(v & ~LONG{1});
}

// Never shrinks: a work buffer settles at the largest picture seen, and later pictures need no
// allocation. The size may therefore exceed what the current picture uses.
void Grow(std::vector<BYTE>& buffer, size_t size)
{
    if (buffer.size() < size)
        buffer.resize(size);
}

} // namespace

// Patterns are copied from source when there is one, otherwise loaded from the default file. The
// layouts come after them because there is one for each pattern. No renderer is made here; that
// waits for a window.
CDisplaySurface::CDisplaySurface(std::string name, IDisplayFactory* factory, const CDisplayPatternSet* source)
    : m_name(std::move(name)), m_factory(factory), m_cameras(kCameraCount), m_connections(kConnectionCount)
{
    if (source)
        m_patterns.CopyFrom(source);
    else
        m_patterns.Load(GetProgramIniPath(kDefaultPatternFileName));
    MakeLayouts();
}

// A renderer that still exists goes back to its factory, so the factory has to outlive the surface
// or be replaced by null first.
CDisplaySurface::~CDisplaySurface()
{
    CAutoLock lock(m_lock);
    DestroyRenderer();
}

// Rebuilds the list from the patterns: first kFirstPatternLayout layouts with pattern 0, then one
// for each pattern, so pattern i sits at index kFirstPatternLayout + i. Earlier cell assignments
// and the remembered layout are dropped, the current index returns to 0, and an embedded window
// layout that no longer exists becomes -1.
void CDisplaySurface::MakeLayouts()
{
    m_layouts.assign(kFirstPatternLayout, CDisplayLayout(0, 0));
    for (int i = 0; i < m_patterns.GetCount(); ++i)
        m_layouts.emplace_back(i, 0);
    m_current = 0;
    m_remembered = -1;
    if (!ValidLayout(m_embeddedLayout))
        m_embeddedLayout = -1;
}

int CDisplaySurface::LoadPatterns(const std::string& path)
{
    CAutoLock lock(m_lock);
    m_patterns.Load(path);
    MakeLayouts();
    // Cell map and renderer still describe the old patterns until this has run, so it has to come
    // before the redraw.
    Recompute();
    RedrawAll();
    return m_patterns.GetCount();
}

// ---- binding ---------------------------------------------------------------

void CDisplaySurface::SetName(const std::string& name)
{
    CAutoLock lock(m_lock);
    m_name = name;
}

void CDisplaySurface::SetLogoBitmap(const QImage& logo)
{
    CAutoLock lock(m_lock);
    // A deep copy also cuts the tie to an outside pixel buffer the caller's image may be built on.
    // Renderers are handed the address of this member.
    m_logo = logo.copy();
}

void CDisplaySurface::SetFpsFormat(const std::string& format)
{
    CAutoLock lock(m_lock);
    m_fpsFormat = format.substr(0, 31);
}

void CDisplaySurface::SetRendererFactory(IDisplayFactory* factory)
{
    CAutoLock lock(m_lock);
    // The renderer goes back to the factory that made it.
    DestroyRenderer();
    // The factory is only stored. A renderer comes with the next rebuild, for example when the
    // window rectangle or the visibility changes.
    m_factory = factory;
}

void CDisplaySurface::SetRepaintRequest(std::function<void()> request)
{
    CAutoLock lock(m_lock);
    m_repaintRequest = std::move(request);
    // The request is made only when the dirty area stops being empty. Drawn
    // while no window listened (or asked of a window that went with the
    // request still pending), the area would stay dirty and the new window
    // would never be asked again: it is asked now.
    if (m_repaintRequest && !IsRectEmpty(&m_dirty))
        m_repaintRequest();
}

void CDisplaySurface::SetCameraSettings(int camera, ICameraDisplaySettings* settings)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    // Not owned, and used at later draws, so it has to be set to null before the settings object
    // goes. This call does not look at fisheye presence again.
    Camera(camera).settings = settings;
}

void CDisplaySurface::SetCameraBuffer(int camera, ICameraBuffer* buffer, int stream)
{
    if (camera < 0 || camera >= kCameraCount || (stream != kStreamMain && stream != kStreamSub))
        return;
    CAutoLock lock(m_lock);
    ConnectionRecord& connection = ConnectionOf(camera);
    CMultiFrameBuffer& target = stream == kStreamMain ? *connection.main : *connection.sub;
    target.SetBuffer(camera % kCamerasPerConnection, buffer);
}

// Lock held. Counts only mask bits below each connection's camera count: mask 0xFF with a count of
// 4 adds 4, not 8. Listeners are told when the total changes; with notifyAlways also when it does
// not, since a new camera count matters even if no enabled camera came or went.
void CDisplaySurface::RecountEnabledCameras(bool notifyAlways)
{
    int count = 0;
    for (const ConnectionRecord& c : m_connections)
        count += std::popcount(c.enabledMask & LowBits(c.cameraCount));
    const bool changed = count != m_enabledCameras;
    m_enabledCameras = count;
    if (changed || notifyAlways)
        m_configurationNotify.Notify();
}

void CDisplaySurface::SetConnectionCameraCount(int connection, int count)
{
    if (connection < 0 || connection >= kConnectionCount)
        return;
    CAutoLock lock(m_lock);
    ConnectionRecord& record = m_connections[static_cast<size_t>(connection)];
    if (record.cameraCount == count)
        return;
    record.cameraCount = count;
    RecountEnabledCameras(true);
    UpdateFisheyePresence();
}

void CDisplaySurface::SetConnectionCameraMask(int connection, DWORD mask)
{
    if (connection < 0 || connection >= kConnectionCount)
        return;
    CAutoLock lock(m_lock);
    m_connections[static_cast<size_t>(connection)].enabledMask = mask;
    RecountEnabledCameras(false);
    UpdateFisheyePresence();
}

int CDisplaySurface::GetConnectionCameraCount(int connection) const
{
    if (connection < 0 || connection >= kConnectionCount)
        return -1;
    CAutoLock lock(m_lock);
    return m_connections[static_cast<size_t>(connection)].cameraCount;
}

DWORD CDisplaySurface::GetConnectionCameraMask(int connection) const
{
    if (connection < 0 || connection >= kConnectionCount)
        return 0;
    CAutoLock lock(m_lock);
    return m_connections[static_cast<size_t>(connection)].enabledMask;
}

int CDisplaySurface::GetEnabledCameraCount() const
{
    CAutoLock lock(m_lock);
    return m_enabledCameras;
}

// Searches for one enabled camera, within its connection's count, whose settings ask for fisheye,
// and stops at the first. The result decides in IsLayoutAvailable whether patterns with a wide
// area are offered, so a change is announced to the configuration listeners.
void CDisplaySurface::UpdateFisheyePresence()
{
    CAutoLock lock(m_lock);
    bool present = false;
    for (int c = 0; c < kConnectionCount && !present; ++c) {
        const ConnectionRecord& record = m_connections[static_cast<size_t>(c)];
        const DWORD enabled = record.enabledMask & LowBits(record.cameraCount);
        for (int k = 0; k < kCamerasPerConnection && !present; ++k)
            if ((enabled >> k) & 1u)
                present = HasFisheye(c * kCamerasPerConnection + k);
    }
    if (present == m_fisheyePresent)
        return;
    m_fisheyePresent = present;
    m_configurationNotify.Notify();
}

bool CDisplaySurface::IsFisheyePresent() const
{
    CAutoLock lock(m_lock);
    return m_fisheyePresent;
}

// The caller holds the lock and has checked the range, as nothing is checked here. Cameras are
// numbered through the connections, 32 to each: camera 70 is bit 6 of connection 2.
bool CDisplaySurface::IsCameraEnabled(int camera) const
{
    const ConnectionRecord& c = m_connections[static_cast<size_t>(camera / kCamerasPerConnection)];
    return (c.enabledMask >> (camera % kCamerasPerConnection)) & 1u;
}

// A camera without settings counts as having no fisheye. Dewarp relies on this when it uses the
// settings pointer without testing it.
bool CDisplaySurface::HasFisheye(int camera) const
{
    ICameraDisplaySettings* settings = Camera(camera).settings;
    return settings && settings->GetFisheye();
}

// ---- window and renderer ---------------------------------------------------

void CDisplaySurface::AttachWindow(const RECT& rect)
{
    CAutoLock lock(m_lock);
    // The same rectangle again costs nothing. ResetWindow has to go through an empty rectangle to
    // get past this test.
    if (EqualRect(&rect, &m_window))
        return;
    if (IsRectEmpty(&rect)) {
        m_window = RECT{};
        // The renderer was given the address of the back buffer as its target, so it goes before
        // the buffer's memory does.
        DestroyRenderer();
        m_backBuffer.Free();
    } else {
        // The buffer below is sized by the right and bottom edges, not by width and height, so
        // window coordinates address it without an offset: a window from 10,20 to 650,500 gets a
        // buffer of 650 x 500.
        m_window = rect;
        // 32 bits: the screen's own pixel form, so painting the widget from
        // it copies instead of converting every pixel on the GUI thread.
        m_backBuffer.Create(rect.right, rect.bottom, 32);
        m_backBuffer.Fill(BackgroundColour());
        RebuildRenderer();
    }
    Recompute();
    RedrawAll();
}

void CDisplaySurface::SetGlWindow(IGlDisplayWindow* window)
{
    CAutoLock lock(m_lock);
    if (window == m_glWindow)
        return;
    m_glWindow = window;
    // Only a window that comes makes a new renderer: one that goes leaves
    // the renderer, which no longer looks at it, until the next attach.
    if (window && m_renderer) {
        RebuildRenderer();
        Recompute();
        RedrawAll();
    }
}

void CDisplaySurface::TakeGlFrame(CGlFrame& frame)
{
    CAutoLock lock(m_lock);
    // The cast gives null both for a renderer that is no frame source and for no renderer at all;
    // source 0 then marks a frame that nobody filled.
    auto* source = dynamic_cast<IGlFrameSource*>(m_renderer);
    if (!source) {
        frame.source = 0;
        return;
    }
    source->TakeFrame(frame);
}

RECT CDisplaySurface::GetAttachedRect() const
{
    CAutoLock lock(m_lock);
    return m_window;
}

// Forces a new back buffer and renderer for the same window. The rectangle is copied first because
// attaching an empty one clears m_window; without that empty step the second call would find the
// rectangle unchanged and return.
void CDisplaySurface::ResetWindow()
{
    CAutoLock lock(m_lock);
    const RECT rect = m_window;
    AttachWindow(RECT{});
    AttachWindow(rect);
}

void CDisplaySurface::SetShown(bool shown)
{
    CAutoLock lock(m_lock);
    if (shown == m_shown)
        return;
    m_shown = shown;
    ApplyVisibility();
}

void CDisplaySurface::SetEnabled(bool enabled)
{
    CAutoLock lock(m_lock);
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    ApplyVisibility();
}

// Lock held. Hiding or disabling releases the renderer but keeps the back buffer and the layouts.
// A renderer made on the way back knows no layout yet, so Recompute has to give it the current
// one.
void CDisplaySurface::ApplyVisibility()
{
    if (m_shown && m_enabled) {
        RebuildRenderer();
        Recompute();
    } else {
        DestroyRenderer();
    }
}

bool CDisplaySurface::IsShown() const
{
    CAutoLock lock(m_lock);
    return m_shown;
}

bool CDisplaySurface::IsEnabled() const
{
    CAutoLock lock(m_lock);
    return m_enabled;
}

void CDisplaySurface::SetEmbeddedWindow(EmbeddedWindow window)
{
    CAutoLock lock(m_lock);
    m_embeddedWindow = std::move(window);
    // A new window counts as hidden. If the current layout has a panel for it, it is called at
    // once with the rectangle; otherwise it is not called at all.
    m_embeddedVisible = false;
    PlaceEmbeddedWindow();
}

void CDisplaySurface::SetEmbeddedWindowLayout(int index)
{
    CAutoLock lock(m_lock);
    if (index != -1 && !ValidLayout(index))
        return;
    // -1 clears the choice. A layout chosen here, unless it is layout 0, is available whatever the
    // number of enabled cameras, so the listeners that offer layouts have to hear of it.
    m_embeddedLayout = index;
    m_configurationNotify.Notify();
}

int CDisplaySurface::GetEmbeddedWindowLayout() const
{
    CAutoLock lock(m_lock);
    return m_embeddedLayout;
}

// Lock held. Does nothing without a renderer, so callers need not ask first. The flag is reset
// together with the pointer, so that it never describes a renderer that is gone.
void CDisplaySurface::DestroyRenderer()
{
    if (!m_renderer)
        return;
    if (m_factory)
        m_factory->ReleaseRenderer(m_renderer);
    m_renderer = nullptr;
    m_rendererKeepsFrames = false;
}

void CDisplaySurface::RebuildRenderer()
{
    // The old renderer goes even when the conditions below then prevent a new one, so a surface
    // that has lost its window or is hidden ends up with none.
    DestroyRenderer();
    if (!m_factory || !m_shown || !m_enabled || IsRectEmpty(&m_window) || m_backBuffer.IsNull())
        return;
    m_factory->SetActive(FALSE);
    m_renderer = m_factory->CreateRenderer(CRenderTarget{&m_backBuffer, m_window, m_glWindow}, BackgroundColour(),
                                           m_logo.isNull() ? nullptr : &m_logo, m_fpsFormat.c_str());
    // The OpenGL renderers keep the decoded frame until their window has
    // uploaded it; the others are done with the planes when the call returns.
    m_rendererKeepsFrames = dynamic_cast<IGlFrameSource*>(m_renderer) != nullptr;
    m_factory->SetActive(TRUE);
}

// Lock held. Carries the current layout to its users: cell map, renderer and embedded window. Cell
// rectangles are laid out only when there is a renderer. The cells themselves are not redrawn
// here, apart from those touched by a change of selection, so a caller that needs the new picture
// follows with RedrawAll.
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
    PlaceEmbeddedWindow();
    // Sent once the map and the embedded window are in place, so a listener that looks up cells
    // finds the new ones.
    m_cellsNotify.Notify();
    // A layout can bring its own selection. The pair {-1, 0} means it has none, and the present
    // selection then stays, even if that camera has no cell in this layout.
    const CameraView stored = layout.GetSelected();
    if (!(stored == CameraView{-1, 0}))
        SetSelectedLocked(stored.camera, stored.view);
}

// Lock held. A visible panel is reported at each call, because its rectangle may have moved; a
// hidden one is reported only at the step from visible to hidden.
void CDisplaySurface::PlaceEmbeddedWindow()
{
    if (!m_embeddedWindow)
        return;
    const RECT panel = m_cellMap.GetPanelRect();
    const bool visible = !IsRectEmpty(&panel);
    if (visible || m_embeddedVisible != visible)
        m_embeddedWindow(visible, panel);
    m_embeddedVisible = visible;
}

void CDisplaySurface::RedrawAll()
{
    // Without drawing, the buffer is still cleared and marked dirty, so that the widget does not
    // go on showing the last pictures.
    if (!CanDraw()) {
        if (!m_backBuffer.IsNull()) {
            m_backBuffer.Fill(BackgroundColour());
            AddDirty(m_window);
        }
        return;
    }
    m_renderer->FillBackground();
    AddDirty(m_window);
    const CDisplayLayout& layout = m_layouts[static_cast<size_t>(m_current)];
    for (int i = 0; i < kMaxCells; ++i) {
        const CameraView pair = layout.GetCell(i);
        DrawCell(pair.camera, pair.view, false, true);
    }
    // The cells above were drawn with present off; this one call, with camera -1 in place of a
    // single cell, presents them together.
    m_renderer->Present(-1, 0, TRUE);
}

// ---- drawing ---------------------------------------------------------------

void CDisplaySurface::FillDrawInfo(int camera, int view, CCellDrawInfo& info, std::string& name)
{
    CameraRecord& record = Camera(camera);
    ICameraDisplaySettings* settings = record.settings;
    if (settings) {
        settings->CopyText(name);
        info.captionColor = settings->GetTextColor();
        info.captionFlags = settings->GetFlags();
        const double rate = settings->GetFrameRate();
        // -1.0 from the settings means they give no rate; the rate measured from this camera's
        // draws is shown instead.
        info.frameRate = rate == -1.0 ? record.fps.GetRate() : rate;
        info.pictureFormat = settings->GetPictureFormat();
    }
    // Points into the caller's string, which must stay unchanged until the renderer has returned.
    // Without settings the name stays as the caller passed it; DrawCell passes it empty.
    info.cameraName = name.c_str();
    info.gridColor = 0;
    info.indicator = record.indicator;
    info.highlight = m_highlighted == CameraView{camera, view};
    info.selected = m_selected == CameraView{camera, view};
    info.viewRect = RECT{};
    info.zoomRect = record.views[static_cast<size_t>(view)].zoomArea;
    info.singleCell = m_layouts[static_cast<size_t>(m_current)].GetPatternIndex() == 0;
    // While the saver is active each camera is reported as disabled, although its mask bit remains
    // set.
    info.cameraEnabled = IsCameraEnabled(camera) && !m_saver;
    info.timeFormat = GetTimeFormatCode();
    info.dateFormat = GetDateFormatCode();
    info.watermarkConfirmed = FALSE;
}

// Copies pointers and strides, not pixels: the result may be used only between LockRead and Unlock
// of the slot.
void CDisplaySurface::ReadPlanes(CMultiFrameBuffer& buffers, int slot, Picture& picture)
{
    picture.planes[0] = buffers.GetPlaneY(slot);
    picture.planes[1] = buffers.GetPlaneU(slot);
    picture.planes[2] = buffers.GetPlaneV(slot);
    picture.strides[0] = buffers.GetStrideY(slot);
    picture.strides[1] = buffers.GetStrideU(slot);
    picture.strides[2] = buffers.GetStrideV(slot);
}

// Replaces the picture with its dewarped form, stored in work, so work has to live as long as the
// picture is used. If dewarping fails the picture is left as it was and is shown in its raw form.
// The caller must have found the view to be a fisheye one, since the camera's settings are used
// without a test. Drawing passes the view's own dewarper, a photo passes a temporary one.
void CDisplaySurface::Dewarp(int camera, int view, bool panorama, SIZE output, CFisheyeDewarper& dewarper,
                             std::vector<BYTE>& work, Picture& picture)
{
    const CCellViewParams& params = Camera(camera).views[static_cast<size_t>(view)].params;
    dewarper.SetMode(panorama ? CFisheyeDewarper::kModePanorama : CFisheyeDewarper::kModePerspective);
    dewarper.SetInputSize(picture.width, picture.height);
    dewarper.SetOutputSize(output.cx, output.cy);
    dewarper.SetPan(params.GetPan());
    dewarper.SetTilt(params.GetTilt());
    dewarper.SetZoom(params.GetZoom());
    dewarper.SetInvert(Camera(camera).settings->GetFisheyeInvert() != 0);
    dewarper.Prepare();
    CDewarpedPicture dewarped;
    if (dewarper.DewarpInto(picture.planes, picture.strides, work, dewarped)) {
        picture.width = dewarped.width;
        picture.height = dewarped.height;
        std::copy(dewarped.planes, dewarped.planes + 3, picture.planes);
        std::copy(dewarped.strides, dewarped.strides + 3, picture.strides);
    }
}

// The order of the steps matters. Dewarping needs the whole camera picture, the zoom then cuts it,
// and the adjustment comes last, so it works only on pixels that will be shown. A perspective view
// has its zoom from the dewarper already and is not cropped a second time. Dewarped and adjusted
// pictures lie in work buffers shared by all cells and are overwritten by a later cell.
void CDisplaySurface::PreparePicture(int camera, int view, const RECT& cell, Picture& picture, CCellDrawInfo& info)
{
    ViewRecord& viewRecord = Camera(camera).views[static_cast<size_t>(view)];
    const CCellViewParams& params = viewRecord.params;
    const bool panorama = IsFisheyePanorama(camera, view);
    const bool perspective = !panorama && IsFisheyePerspective(camera, view);

    if (panorama || perspective)
        Dewarp(camera, view, panorama, SIZE{EvenDown(cell.right - cell.left), EvenDown(cell.bottom - cell.top)},
               viewRecord.dewarper, m_fisheyeWork, picture);
    if (!perspective && params.HasZoom())
        params.CropToZoom(&picture.width, &picture.height, picture.planes, picture.strides);
    if (params.HasAdjustment()) {
        info.viewRect = RECT{};
        // An adjusted view is drawn without the zoom area that FillDrawInfo filled in, even if
        // Adjust then fails.
        info.zoomRect = RECT{};
        // YV12 takes one and a half bytes a pixel, 460,800 for 640 x 480. Two bytes a pixel, here
        // 614,400, leave some over.
        Grow(m_adjustWork, static_cast<size_t>(picture.width) * picture.height * 2);
        Picture adjusted{picture.width, picture.height};
        Yv12PlaneSet(m_adjustWork.data(), picture.width, picture.height, adjusted.planes, adjusted.strides);
        if (params.Adjust(picture.width, picture.height, picture.planes, picture.strides, adjusted.planes,
                          adjusted.strides))
            picture = adjusted;
    }
}

// Whether every row of the picture's three planes lies inside the frame's
// bytes: a picture cropped to a zoom still does, one dewarped or adjusted
// into a work buffer does not.
bool CDisplaySurface::PlanesLieIn(IFrame& frame, const Picture& picture)
{
    const BYTE* begin = frame.GetData();
    const BYTE* end = begin ? begin + frame.GetSize() : nullptr;
    if (!begin || picture.width < 1 || picture.height < 1)
        return false;
    for (int i = 0; i < 3; ++i) {
        // Chroma planes have half the size, rounded up: 641 luma columns go with 321 chroma
        // columns.
        const int cols = i == 0 ? picture.width : (picture.width + 1) / 2;
        const int rows = i == 0 ? picture.height : (picture.height + 1) / 2;
        const BYTE* plane = picture.planes[i];
        const std::ptrdiff_t stride = picture.strides[i];
        // The plane's start is checked against both ends first, so the distance to the end below
        // cannot be negative when it is made unsigned.
        if (!plane || stride < cols || plane < begin || plane > end)
            return false;
        const auto room = static_cast<std::uint64_t>(end - plane);
        // The last row needs only its columns, not a whole stride: 480 rows of 640 with a stride
        // of 704 need 479 x 704 + 640 = 337,856 bytes. The product is taken in 64 bits so that it
        // cannot wrap.
        if (static_cast<std::uint64_t>(rows - 1) * static_cast<std::uint64_t>(stride) + static_cast<std::uint64_t>(cols) >
            room)
            return false;
    }
    return true;
}

// Lock held. Draws one view into its cell; a view without a cell is skipped before its buffer is
// touched. The slot stays locked for reading from the header until the renderer has returned. With
// force the cell is drawn even when there is no picture, so that a changed frame, caption or
// background appears; without it, a cell with neither picture nor text keeps what it shows. Forced
// draws are left out of the picture count.
void CDisplaySurface::DrawCell(int camera, int view, bool present, bool force)
{
    if (!m_renderer || !IsValidCameraView(camera, view))
        return;
    const RECT cell = m_cellMap.GetCameraRect(camera, view);
    if (IsRectEmpty(&cell))
        return;
    CameraRecord& record = Camera(camera);
    record.fps.Tick();
    CCellDrawInfo info;
    // Kept by the surface: cells are drawn one at a time under its lock.
    std::string& name = m_drawName;
    name.clear();
    FillDrawInfo(camera, view, info, name);

    CMultiFrameBuffer& buffers = *ConnectionOf(camera).main;
    const int slot = camera % kCamerasPerConnection;
    buffers.LockRead(slot);
    const BITMAPINFOHEADER* header = buffers.GetLayout(slot);
    Picture picture;
    picture.width = header ? header->biWidth : 0;
    // A bitmap header marks rows stored from the top with a negative height; only the size counts
    // here.
    picture.height = header ? std::abs(header->biHeight) : 0;
    const bool hasPicture = IsCameraEnabled(camera) && !m_saver && picture.width > 0 && picture.height > 0;
    info.overlayText = buffers.GetExtraData(slot);
    info.overlayTextLength = buffers.GetExtraSize(slot);
    const char* text = buffers.GetCaption(slot);
    info.pictureText = text ? text : "";
    if (hasPicture || force || info.pictureText[0]) {
        info.time = U64ToFileTime(static_cast<ULONGLONG>(buffers.GetTime(slot)));
        TComPtr<IFrame> frame;
        if (hasPicture) {
            if (!force)
                g_picturesDrawn.fetch_add(1, std::memory_order_relaxed);
            ReadPlanes(buffers, slot, picture);
            PreparePicture(camera, view, cell, picture, info);
            if (m_rendererKeepsFrames)
                frame = buffers.GetPictureFrame(slot);
            // The frame is passed on only if it holds the very planes being drawn. For a dewarped
            // or adjusted picture it would keep the wrong bytes alive, so the renderer then gets
            // the planes without a frame.
            if (frame && !PlanesLieIn(*frame, picture))
                frame.Reset();
        } else {
            picture = Picture{};
        }
        info.pictureFrame = frame.Get();
        m_renderer->DrawPicture(camera, view, picture.width, picture.height, picture.planes, picture.strides, &info);
        if (present)
            m_renderer->Present(camera, view, force ? TRUE : FALSE);
        AddDirty(cell);
    }
    // Comes last, because the planes, the picture text and the overlay text are all pointers
    // obtained from the slot.
    buffers.Unlock(slot);
}

// Lock held. Keeps both the union of all areas and a list of separate ones, so that two small
// cells in opposite corners need not repaint everything between them. An area inside a listed one
// adds nothing; a larger one replaces those it covers, so 0,0-10,10 followed by 0,0-20,20 leaves
// only the second. When the list is full it takes no more until it is emptied, and the union
// stands for everything.
void CDisplaySurface::AddDirty(const RECT& r)
{
    if (IsRectEmpty(&r))
        return;
    const bool wasEmpty = IsRectEmpty(&m_dirty);
    RECT united{};
    UnionRect(&united, &m_dirty, &r);
    m_dirty = united;
    // A cell drawn again is in the list already; a whole redraw takes in
    // every cell.
    const auto contains = [](const RECT& outer, const RECT& inner) {
        return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
               inner.bottom <= outer.bottom;
    };
    if (!m_dirtyOverflow &&
        std::none_of(m_dirtyRects.begin(), m_dirtyRects.end(), [&](const RECT& d) { return contains(d, r); })) {
        std::erase_if(m_dirtyRects, [&](const RECT& d) { return contains(r, d); });
        if (m_dirtyRects.size() < kMaxDirtyRects)
            m_dirtyRects.push_back(r);
        else
            m_dirtyOverflow = true;
    }
    if (wasEmpty && m_repaintRequest)
        m_repaintRequest();
}

// The value belongs to the camera, while only the given view is redrawn now; another view of the
// same camera shows it when it is next drawn.
void CDisplaySurface::SetCameraIndicator(int camera, int view, int value)
{
    if (!IsValidCameraView(camera, view))
        return;
    CAutoLock lock(m_lock);
    // Kept while the surface is hidden or blanked, so the cell shows the
    // camera's current indicator when it is drawn again.
    Camera(camera).indicator = value;
    if (!m_shown || !m_enabled)
        return;
    RedrawCell(camera, view, false);
}

int CDisplaySurface::GetCameraIndicator(int camera) const
{
    if (camera < 0 || camera >= kCameraCount)
        return 0;
    CAutoLock lock(m_lock);
    return Camera(camera).indicator;
}

std::uint64_t CDisplaySurface::GetPicturesDrawn() { return g_picturesDrawn.load(std::memory_order_relaxed); }

void CDisplaySurface::OnCameraPicture(int camera)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    // A camera may sit in several cells, one for each view. Views without a cell are dropped early
    // in DrawCell.
    for (int view = 0; view < kViewCount; ++view)
        RedrawCell(camera, view, false);
}

// Takes the lock itself, also for callers that already hold it. While drawing is not possible
// nothing happens here; state stored beforehand shows at the next draw.
void CDisplaySurface::RedrawCell(int camera, int view, bool force)
{
    if (!IsValidCameraView(camera, view))
        return;
    CAutoLock lock(m_lock);
    if (CanDraw())
        DrawCell(camera, view, true, force);
}

void CDisplaySurface::Redraw()
{
    CAutoLock lock(m_lock);
    RedrawAll();
}

int CDisplaySurface::GetMeasuredFrameRate(int camera) const
{
    if (camera < 0 || camera >= kCameraCount)
        return -1;
    CAutoLock lock(m_lock);
    return Camera(camera).fps.GetRate();
}

// Makes a packed copy that can be used after the lock is released. A fisheye view is dewarped to a
// fixed photo size, independent of its cell; another view is copied as the camera sent it, without
// the zoom and adjustment seen on screen. Returns false, with the outputs untouched, for a
// disabled camera, an active saver or a missing picture.
bool CDisplaySurface::GetCellPicture(int camera, int view, BITMAPINFOHEADER& header, std::vector<BYTE>& pixels,
                                     std::string& caption, INT64& time)
{
    if (!IsValidCameraView(camera, view))
        return false;
    CAutoLock lock(m_lock);
    CMultiFrameBuffer& buffers = *ConnectionOf(camera).main;
    const int slot = camera % kCamerasPerConnection;
    buffers.LockRead(slot);
    const BITMAPINFOHEADER* layout = buffers.GetLayout(slot);
    Picture picture;
    picture.width = layout ? layout->biWidth : 0;
    picture.height = layout ? std::abs(layout->biHeight) : 0;
    if (!IsCameraEnabled(camera) || m_saver || picture.width <= 0 || picture.height <= 0) {
        // The slot's lock is not released by scope, so this early way out has to do it.
        buffers.Unlock(slot);
        return false;
    }
    ReadPlanes(buffers, slot, picture);
    time = buffers.GetTime(slot);

    const bool panorama = IsFisheyePanorama(camera, view);
    const bool perspective = !panorama && IsFisheyePerspective(camera, view);
    // A dewarper of its own: the view's one keeps its maps for the cell size.
    CFisheyeDewarper dewarper;
    std::vector<BYTE> dewarpedBytes;
    if (panorama || perspective) {
        const CCellViewParams& params = Camera(camera).views[static_cast<size_t>(view)].params;
        const SIZE output = panorama ? SIZE{kPhotoPanoramaWidth, kPhotoPanoramaHeight}
                                     : SIZE{kPhotoPerspectiveSize, kPhotoPerspectiveSize};
        Dewarp(camera, view, panorama, output, dewarper, dewarpedBytes, picture);
        // Only the panorama is cropped here, as in PreparePicture; a perspective view has its zoom
        // from the dewarper.
        if (panorama && params.HasZoom())
            params.CropToZoom(&picture.width, &picture.height, picture.planes, picture.strides);
        header = MakeYv12Header(picture.width, picture.height);
    } else {
        // layout is not null here: without it the width would be 0 and the call would have
        // returned above.
        header = *layout;
    }
    // The copy is packed tightly whatever size the buffer's header gives.
    const size_t size = static_cast<size_t>(picture.width) * picture.height +
                        2 * static_cast<size_t>(picture.width / 2) * (picture.height / 2);
    // For 640 x 480 this is 307,200 luma bytes and twice 320 x 240 chroma bytes, 460,800 in all.
    header.biSizeImage = static_cast<DWORD>(size);
    pixels.assign(size, 0);
    BYTE* planes[3];
    int strides[3];
    Yv12PlaneSet(pixels.data(), picture.width, picture.height, planes, strides);
    CopyYv12(picture.width, picture.height, picture.planes, picture.strides, planes, strides);
    ICameraDisplaySettings* settings = Camera(camera).settings;
    caption = settings ? settings->GetText() : std::string();
    buffers.Unlock(slot);
    return true;
}

// Records the state and tells the listeners, 1 for blanked and 0 for awake, but draws nothing. The
// cells change at the next redraw, which CDisplaySaver requests right after this call.
void CDisplaySurface::SetSaverActive(bool active)
{
    CAutoLock lock(m_lock);
    if (active == m_saver)
        return;
    m_saver = active;
    m_saverNotify.NotifyCode(active ? 1 : 0);
}

bool CDisplaySurface::IsSaverActive() const
{
    CAutoLock lock(m_lock);
    return m_saver;
}

// ---- layouts ---------------------------------------------------------------

int CDisplaySurface::GetLayoutCount() const
{
    CAutoLock lock(m_lock);
    return static_cast<int>(m_layouts.size());
}

int CDisplaySurface::GetCurrentLayoutIndex() const
{
    CAutoLock lock(m_lock);
    return m_current;
}

CDisplayLayout CDisplaySurface::GetCurrentLayout() const
{
    CAutoLock lock(m_lock);
    return m_layouts[static_cast<size_t>(m_current)];
}

CDisplayLayout CDisplaySurface::GetLayout(int index) const
{
    CAutoLock lock(m_lock);
    return ValidLayout(index) ? m_layouts[static_cast<size_t>(index)] : CDisplayLayout();
}

CDisplayPattern CDisplaySurface::GetLayoutPattern(int index) const
{
    CAutoLock lock(m_lock);
    // An invalid layout asks for pattern -1, and the answer is dereferenced, so GetPattern has to
    // give a pattern for that index too. The copy stays usable after LoadPatterns has replaced the
    // set.
    const int pattern = ValidLayout(index) ? m_layouts[static_cast<size_t>(index)].GetPatternIndex() : -1;
    return *m_patterns.GetPattern(pattern);
}

// Lock held. An invalid index or the current one does nothing: no notice, no redraw. A real change
// also forgets the remembered layout, so choosing another layout while maximized ends that state.
void CDisplaySurface::SelectLayoutLocked(int index)
{
    if (!ValidLayout(index) || index == m_current)
        return;
    m_current = index;
    m_remembered = -1;
    m_layoutNotify.NotifyCode(static_cast<UINT>(index));
    Recompute();
    RedrawAll();
}

void CDisplaySurface::SelectLayout(int index)
{
    CAutoLock lock(m_lock);
    SelectLayoutLocked(index);
}

// Stores the layout and makes it current. Another index is switched to by SelectLayoutLocked,
// which recomputes and redraws. The current index would be turned away there, so both steps are
// done here. The sequencer takes this second way at each step while its layout is on show.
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

void CDisplaySurface::PlaceCamera(int camera, int view, int cell)
{
    if (!IsValidCameraView(camera, view) || cell < 0 || cell >= kMaxCells)
        return;
    CAutoLock lock(m_lock);
    // Changes the stored layout itself, so the camera is still in that cell when the user leaves
    // this layout and comes back to it.
    m_layouts[static_cast<size_t>(m_current)].SetCell(cell, camera, view);
    Recompute();
    RedrawAll();
}

CameraView CDisplaySurface::GetLayoutCell(int cell) const
{
    if (cell < 0 || cell >= kMaxCells)
        return CameraView{-1, 0};
    CAutoLock lock(m_lock);
    return m_layouts[static_cast<size_t>(m_current)].GetCell(cell);
}

// Layout 0 is never offered. Layout 1 and the embedded window's layout are offered whatever the
// cameras. The others need an existing pattern that accepts the number of enabled cameras, and a
// pattern with a wide area also needs an enabled fisheye camera.
bool CDisplaySurface::IsLayoutAvailable(int index) const
{
    CAutoLock lock(m_lock);
    if (!ValidLayout(index) || index == 0)
        return false;
    if (index == 1 || index == m_embeddedLayout)
        return true;
    // The layout's own pattern: a stored layout may name another pattern
    // than the one at its position.
    const int patternIndex = m_layouts[static_cast<size_t>(index)].GetPatternIndex();
    if (patternIndex < 0 || patternIndex >= m_patterns.GetCount())
        return false;
    const CDisplayPattern* pattern = m_patterns.GetPattern(patternIndex);
    return pattern->AcceptsCameraCount(m_enabledCameras) && (m_fisheyePresent || !pattern->HasWideArea());
}

// Puts the selected view into cell 0 of the first pattern layout and shows that layout. The index
// is set directly, because SelectLayoutLocked would skip the redraw when this layout is already
// current, and would forget the remembered one. The layout to return to is noted only if none is:
// maximizing from layout 5 and then maximizing a second camera still leads back to 5.
void CDisplaySurface::MaximizeSelected()
{
    CAutoLock lock(m_lock);
    if (m_layouts.size() <= kFirstPatternLayout)
        return;
    const int previous = m_current;
    m_layouts[kFirstPatternLayout].SetCell(0, m_selected.camera, m_selected.view);
    m_current = kFirstPatternLayout;
    m_layoutNotify.NotifyCode(kFirstPatternLayout);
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

// ---- cells and selection ---------------------------------------------------

CCellMap CDisplaySurface::GetCellMap() const
{
    CAutoLock lock(m_lock);
    return m_cellMap;
}

CameraView CDisplaySurface::HitTest(POINT point) const
{
    CAutoLock lock(m_lock);
    return m_cellMap.CellFromPoint(point);
}

int CDisplaySurface::FindCameraPosition(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return -1;
    CAutoLock lock(m_lock);
    return m_cellMap.FindCameraCell(camera, view);
}

RECT CDisplaySurface::GetCellRect(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return RECT{};
    CAutoLock lock(m_lock);
    return m_cellMap.GetCameraRect(camera, view);
}

bool CDisplaySurface::IsCellVisible(int camera, int view) const
{
    const RECT r = GetCellRect(camera, view);
    return !IsRectEmpty(&r);
}

// Width and height are each taken from the largest view, so the result need not be the size of a
// real cell: views of 640 x 200 and 300 x 400 give 640 x 400. A camera without a cell gives 0 x 0.
SIZE CDisplaySurface::GetCameraCellSize(int camera) const
{
    if (camera < 0 || camera >= kCameraCount)
        return SIZE{0, 0};
    CAutoLock lock(m_lock);
    SIZE size{0, 0};
    for (int view = 0; view < kViewCount; ++view) {
        const RECT r = m_cellMap.GetCameraRect(camera, view);
        if (IsRectEmpty(&r))
            continue;
        size.cx = std::max<LONG>(size.cx, r.right - r.left);
        size.cy = std::max<LONG>(size.cy, r.bottom - r.top);
    }
    return size;
}

RECT CDisplaySurface::GetCellImageRect(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return RECT{};
    CAutoLock lock(m_lock);
    const RECT r = m_cellMap.GetCameraRect(camera, view);
    ICameraDisplaySettings* settings = Camera(camera).settings;
    if (IsRectEmpty(&r) || !settings)
        return r;
    // The area the picture takes up inside the cell, which depends on the camera's picture format;
    // without settings the whole cell was returned above.
    return CDisplayVideo::PictureArea(r, settings->GetPictureFormat());
}

CameraView CDisplaySurface::GetSelectedCell() const
{
    CAutoLock lock(m_lock);
    return m_selected;
}

// Lock held. m_selected changes before the two redraws, because FillDrawInfo takes the mark from
// it: the old cell has to lose the mark and the new one to gain it. Both draws are forced so that
// cells without a picture change too. The view need not have a cell in the current layout.
// Listeners are told last, with the camera as code and the view as value.
void CDisplaySurface::SetSelectedLocked(int camera, int view)
{
    if (!IsValidCameraView(camera, view) || m_selected == CameraView{camera, view})
        return;
    const CameraView old = m_selected;
    m_selected = CameraView{camera, view};
    RedrawCell(old.camera, old.view, true);
    RedrawCell(camera, view, true);
    m_selectionNotify.NotifyCodeValue(static_cast<UINT>(camera), view);
}

void CDisplaySurface::SetSelectedCell(int camera, int view)
{
    CAutoLock lock(m_lock);
    SetSelectedLocked(camera, view);
}

void CDisplaySurface::SelectCamera(int camera)
{
    if (camera < 0 || camera >= kCameraCount)
        return;
    CAutoLock lock(m_lock);
    // The lowest view that has a cell is taken; a camera with no cell at all is selected with view
    // 0.
    int view = 0;
    for (int v = 0; v < kViewCount; ++v)
        if (IsCellVisible(camera, v)) {
            view = v;
            break;
        }
    SetSelectedLocked(camera, view);
}

CameraView CDisplaySurface::GetHighlightedCell() const
{
    CAutoLock lock(m_lock);
    return m_highlighted;
}

// Camera -1 with view 0 removes the highlight. As with the selection, the new pair is stored
// before the old and the new cell are redrawn, but no listener is told.
void CDisplaySurface::SetHighlightedCell(int camera, int view)
{
    const bool none = camera == -1 && view == 0;
    if (!none && !IsValidCameraView(camera, view))
        return;
    CAutoLock lock(m_lock);
    const CameraView pair{camera, view};
    if (pair == m_highlighted)
        return;
    const CameraView old = m_highlighted;
    m_highlighted = pair;
    if (old.camera >= 0)
        RedrawCell(old.camera, old.view, true);
    if (!none)
        RedrawCell(camera, view, true);
}

// The cell decides how a fisheye view is shown: a wide cell gives a panorama, any other a
// perspective view. Placing the view in another cell can therefore change how it is dewarped.
bool CDisplaySurface::IsFisheyePanorama(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return false;
    CAutoLock lock(m_lock);
    return HasFisheye(camera) && m_cellMap.IsCellWide(camera, view);
}

bool CDisplaySurface::IsFisheyePerspective(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return false;
    CAutoLock lock(m_lock);
    return HasFisheye(camera) && !m_cellMap.IsCellWide(camera, view);
}

// ---- view settings ---------------------------------------------------------

CCellViewParams CDisplaySurface::GetViewParams(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return CCellViewParams();
    CAutoLock lock(m_lock);
    return Camera(camera).views[static_cast<size_t>(view)].params;
}

void CDisplaySurface::SetViewParams(int camera, int view, const CCellViewParams* params)
{
    if (!IsValidCameraView(camera, view) || !params)
        return;
    CAutoLock lock(m_lock);
    CCellViewParams& stored = Camera(camera).views[static_cast<size_t>(view)].params;
    // Unchanged values end here, which spares a forced redraw of the cell.
    if (stored == *params)
        return;
    stored = *params;
    RedrawCell(camera, view, true);
}

// Sets only the area that is passed to the renderer along with the picture. What is cropped
// follows the view's params, not this rectangle.
void CDisplaySurface::SetZoomRect(int camera, int view, const RECT* rect)
{
    if (!IsValidCameraView(camera, view) || !rect)
        return;
    CAutoLock lock(m_lock);
    RECT r = *rect;
    // All zero means no zoom area; anything else is put in order, so that
    // a rectangle dragged up or to the left frames the same area.
    if (!(r == RECT{})) {
        const auto clamp = [](LONG v) { return std::clamp<LONG>(v, 0, CCellViewParams::kFull); };
        // The corners are sorted and then limited to 0..kFull. With kFull above 50, a drag from
        // 50,40 to 10,-5 is stored as left 10, top 0, right 50, bottom 40.
        r = RECT{clamp(std::min(rect->left, rect->right)), clamp(std::min(rect->top, rect->bottom)),
                 clamp(std::max(rect->left, rect->right)), clamp(std::max(rect->top, rect->bottom))};
    }
    Camera(camera).views[static_cast<size_t>(view)].zoomArea = r;
    RedrawCell(camera, view, true);
}

RECT CDisplaySurface::GetZoomRect(int camera, int view) const
{
    if (!IsValidCameraView(camera, view))
        return RECT{};
    CAutoLock lock(m_lock);
    return Camera(camera).views[static_cast<size_t>(view)].zoomArea;
}

// ---- storage ---------------------------------------------------------------

namespace {

// The groups stored below group, in lower case; false when the store cannot
// tell or a name is not plain ASCII (the registry folds letter case beyond
// ASCII, so such a name might still be the key of a view).
bool ListStoredGroups(CStorage& store, const std::string& group, std::unordered_set<std::string>& names)
{
    std::vector<std::string> groups;
    // When false is returned, here or further down, names may be empty or hold part of the groups,
    // so the caller must not use it then.
    if (!store.ListGroups(group, groups))
        return false;
    for (std::string& name : groups) {
        for (char& c : name) {
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
            // Converted to unsigned first, because tolower is undefined for a negative char.
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        names.insert(std::move(name));
    }
    return true;
}

} // namespace

// Serves both directions. Writing stores the current index. Reading fills the local copy and then
// selects it, so that the switch brings its notice and redraw; m_current itself is not overwritten
// beforehand.
void CDisplaySurface::ExchangeCurrentLayout(CStorage& store, const std::string& prefix)
{
    CAutoLock lock(m_lock);
    store.SetName(prefix + "." + m_name);
    int current = m_current;
    store.ExchangeInt("current", current, 0, static_cast<int>(m_layouts.size()) - 1, "");
    if (!store.IsWriting())
        SelectLayoutLocked(current);
}

void CDisplaySurface::ExchangeLayouts(CStorage& store, const std::string& prefix)
{
    CAutoLock lock(m_lock);
    ExchangeLayoutsIn(store, prefix + "." + m_name);
}

void CDisplaySurface::Exchange(CStorage& store)
{
    CAutoLock lock(m_lock);
    store.SetName(GetName());
    ExchangeLayoutsIn(store, m_name);
}

// Lock held. The store's mode decides the direction. Each layout has a group of its own, and so
// has each view. When writing, cameras that are not fisheye now are passed over, and no call is
// made for their groups.
void CDisplaySurface::ExchangeLayoutsIn(CStorage& store, const std::string& group)
{
    const bool reading = !store.IsWriting();
    for (size_t i = 0; i < m_layouts.size(); ++i) {
        store.SetName(group + ".layout" + std::to_string(i));
        // A layout's pattern is fixed by its position in the list.
        m_layouts[i].Exchange(store, false);
    }
    // Only fisheye views keep their pan, tilt and zoom across sessions; any
    // camera may have become one since, so all are read. A settings set
    // holds a handful of the 10,240 view groups: where the store can say
    // which, only those are read (each absent one is a registry lookup that
    // changes nothing, and every settings set is read at start-up).
    std::unordered_set<std::string> storedViews;
    const bool listed = reading && ListStoredGroups(store, group, storedViews);
    for (int camera = 0; camera < kCameraCount; ++camera) {
        if (!reading && !HasFisheye(camera))
            continue;
        for (int view = 0; view < kViewCount; ++view) {
            // Views are numbered through all cameras, so no two share a group. The name has to be
            // in lower case, since the stored names were folded to it.
            const std::string name = "fisheye" + std::to_string(camera * kViewCount + view);
            if (listed && !storedViews.contains(name))
                continue;
            store.SetName(group + "." + name);
            Camera(camera).views[static_cast<size_t>(view)].params.Exchange(store);
        }
    }
    if (reading) {
        // What was read may change the current layout and the views on show.
        Recompute();
        RedrawAll();
    }
}

std::string CDisplaySurface::GetName() const
{
    CAutoLock lock(m_lock);
    return m_name + "64";
}

std::string CDisplaySurface::GetDescription() const
{
    return "Display surface.";
}

// ---- painting --------------------------------------------------------------

RECT CDisplaySurface::TakeDirtyRect()
{
    CAutoLock lock(m_lock);
    const RECT dirty = m_dirty;
    // All records of the dirty area are cleared together. With m_dirty empty again, the next
    // drawing makes a new repaint request.
    m_dirty = RECT{};
    m_dirtyRects.clear();
    m_dirtyOverflow = false;
    return dirty;
}

std::vector<RECT> CDisplaySurface::TakeDirtyRects()
{
    std::vector<RECT> rects;
    TakeDirtyRects(rects);
    return rects;
}

void CDisplaySurface::TakeDirtyRects(std::vector<RECT>& rects)
{
    rects.clear();
    CAutoLock lock(m_lock);
    // Swapped, not moved out: the surface goes on with the caller's storage.
    rects.swap(m_dirtyRects);
    // After an overflow the list lacks some areas, so the union replaces it. It has to be read
    // before the call below clears it.
    if (m_dirtyOverflow) {
        rects.clear();
        rects.push_back(m_dirty);
    }
    TakeDirtyRect();
}

void CDisplaySurface::Paint(QPainter& painter, const RECT& rect)
{
    CAutoLock lock(m_lock);
    if (m_backBuffer.IsNull() || IsRectEmpty(&rect))
        return;
    RECT part{};
    const RECT whole{0, 0, m_backBuffer.Width(), m_backBuffer.Height()};
    // Cuts the request to the buffer, so a paint event for an area larger than the present buffer
    // copies only what exists.
    if (!IntersectRect(&part, &rect, &whole))
        return;
    // The back buffer is already in the painter's native 32-bit form, so the
    // part is copied here, on this thread and under this lock; a 24-bit
    // buffer would make Qt convert it, on its own thread pool for large
    // parts, outside this lock's ordering.
    painter.drawImage(QPoint(part.left, part.top), m_backBuffer.Image(), ToQRect(part));
}

QImage CDisplaySurface::GrabBackBuffer() const
{
    CAutoLock lock(m_lock);
    // A deep copy, so later drawing into the back buffer does not show in the caller's image.
    return m_backBuffer.Image().copy();
}

std::wstring CDisplaySurface::GetRendererType() const
{
    CAutoLock lock(m_lock);
    return m_renderer ? std::wstring(m_renderer->GetTypeText()) : std::wstring();
}
