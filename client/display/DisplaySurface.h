#pragma once
// The display model of one video window: the current layout, which camera
// and view every cell shows, where the cells lie, the selected and the
// highlighted cell, the picture settings of every view (digital zoom, image
// adjustment, fisheye dewarping), the bindings of every camera to its
// picture buffer and its display settings, and the renderer that draws the
// cells into the window's back buffer.
//
// Threads: one recursive lock guards everything, and every operation takes
// it. The video threads enter through SetCameraIndicator (or
// OnCameraPicture) and draw the camera's cells on their own thread while
// holding it; a picture buffer slot is locked inside the surface's lock
// (surface first, then slot). Each draw adds the cell to the dirty
// rectangle; the first addition to an empty dirty rectangle calls the
// repaint request once (coalesced: later draws only grow the rectangle
// until the GUI thread takes it). Only the GUI thread paints the widget,
// copying the dirty part of the back buffer under the same lock
// (TakeDirtyRect, then Paint). Observers fire inside the lock.
//
// Indexes out of range (camera >= 2048, view >= 5, cell >= 64, connection
// >= 64, a layout outside the list) change nothing and give -1, (-1, 0), an
// empty rectangle or false.

#include "client/display/CameraDisplaySettings.h"
#include "client/display/CellMap.h"
#include "client/display/CellViewParams.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideo.h"
#include "client/display/FisheyeDewarper.h"
#include "client/display/FpsMeter.h"
#include "client/media/MultiFrameBuffer.h"
#include "framework/BaseObject.h"
#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct CGlFrame;
struct IDisplayFactory;
struct IGlDisplayWindow;
class QPainter;

class CDisplaySurface : public CBaseObject {
public:
    // Layout 0 is filled by the client core, layout 1 by the sequencer,
    // layout i >= 2 belongs to pattern i - 2.
    static constexpr int kFirstPatternLayout = 2;
    static constexpr int kStreamMain = 0;
    static constexpr int kStreamSub = 1;
    // The dewarped size of a fisheye cell's photo.
    static constexpr int kPhotoPanoramaWidth = 3072;
    static constexpr int kPhotoPanoramaHeight = 768;
    static constexpr int kPhotoPerspectiveSize = 3072;

    // Called with the panel rectangle when the embedded window (the e-map
    // view) is to be shown there or moved, and with visible false when it is
    // to be hidden. Runs under the surface's lock on the caller's thread.
    using EmbeddedWindow = std::function<void(bool visible, const RECT& rect)>;

    // The patterns are copied from source, or read from the pattern file in
    // the program folder when it is null.
    CDisplaySurface(std::string name, IDisplayFactory* factory, const CDisplayPatternSet* source = nullptr);
    ~CDisplaySurface() override;

    // Replaces the patterns by those of a pattern file and makes one layout
    // per pattern plus the two working layouts; returns the pattern count.
    int LoadPatterns(const std::string& path);

    void SetName(const std::string& name);
    // Used by the next renderer.
    void SetLogoBitmap(const QImage& logo);
    // At most 31 characters, a printf format with one %d.
    void SetFpsFormat(const std::string& format);
    // Not owned.
    void SetRendererFactory(IDisplayFactory* factory);
    // The window's OpenGL form (null: none), handed to the renderers the
    // factory makes; a change makes a new renderer. Not owned.
    void SetGlWindow(IGlDisplayWindow* window);
    // Called (on any thread, under the surface's lock) when the dirty
    // rectangle turns non-empty. It must only post to the GUI thread.
    void SetRepaintRequest(std::function<void()> request);

    // Camera = connection * 32 + index. Neither object is owned: each must
    // outlive its binding (unbind with null). The buffer goes into the
    // connection's main-stream (0) or sub-stream (1) buffer; cells are always
    // drawn from the main stream.
    void SetCameraSettings(int camera, ICameraDisplaySettings* settings);
    void SetCameraBuffer(int camera, ICameraBuffer* buffer, int stream = kStreamMain);
    void SetConnectionCameraCount(int connection, int count);
    void SetConnectionCameraMask(int connection, DWORD mask);
    int GetConnectionCameraCount(int connection) const;
    DWORD GetConnectionCameraMask(int connection) const;
    int GetEnabledCameraCount() const;
    // Re-evaluates whether some enabled camera has a fisheye lens.
    void UpdateFisheyePresence();
    bool IsFisheyePresent() const;

    // The window's client rectangle; an empty rectangle detaches. Rebuilds
    // the renderer and redraws every cell when it changes.
    void AttachWindow(const RECT& rect);
    RECT GetAttachedRect() const;
    // Detaches and attaches the same rectangle again (a new renderer).
    void ResetWindow();
    // The renderer exists while the surface is shown, enabled and attached.
    // Turning both on builds it and lays out the cells without drawing them
    // (Redraw does).
    void SetShown(bool shown);
    void SetEnabled(bool enabled);
    bool IsShown() const;
    bool IsEnabled() const;
    void SetEmbeddedWindow(EmbeddedWindow window);
    // -1 or a valid layout index.
    void SetEmbeddedWindowLayout(int index);
    int GetEmbeddedWindowLayout() const;

    int GetLayoutCount() const;
    int GetCurrentLayoutIndex() const;
    CDisplayLayout GetCurrentLayout() const;
    CDisplayLayout GetLayout(int index) const;
    // The default pattern for an invalid index.
    CDisplayPattern GetLayoutPattern(int index) const;
    void SelectLayout(int index);
    void SetLayout(int index, const CDisplayLayout& layout);
    // Puts the pair into a cell of the current layout (a pair shown
    // elsewhere swaps).
    void PlaceCamera(int camera, int view, int cell);
    CameraView GetLayoutCell(int cell) const;
    // Whether the user may choose the layout for the cameras there are.
    bool IsLayoutAvailable(int index) const;
    void MaximizeSelected();
    void ToggleMaximize();
    void RestoreLayout();
    bool IsMaximized() const;

    CCellMap GetCellMap() const;
    // The pair under the point, (-1, 0) for none.
    CameraView HitTest(POINT point) const;
    int FindCameraPosition(int camera, int view) const;
    RECT GetCellRect(int camera, int view) const;
    bool IsCellVisible(int camera, int view) const;
    // The largest width and height over the cells showing the camera.
    SIZE GetCameraCellSize(int camera) const;
    // The part of the cell the picture fills, by the picture format.
    RECT GetCellImageRect(int camera, int view) const;

    CameraView GetSelectedCell() const;
    void SetSelectedCell(int camera, int view);
    // The first visible view of the camera, else view 0.
    void SelectCamera(int camera);
    CameraView GetHighlightedCell() const;
    // (-1, 0) for none.
    void SetHighlightedCell(int camera, int view);
    bool IsFisheyePanorama(int camera, int view) const;
    bool IsFisheyePerspective(int camera, int view) const;

    CCellViewParams GetViewParams(int camera, int view) const;
    void SetViewParams(int camera, int view, const CCellViewParams* params);
    // The zoom area framed in the cell, in 1/10000 of the picture; stored
    // with its corners in order and clamped to the picture.
    void SetZoomRect(int camera, int view, const RECT* rect);
    RECT GetZoomRect(int camera, int view) const;

    // The per-frame draw path: stores the camera's indicator and, while
    // shown and enabled, draws the pair's cell.
    void SetCameraIndicator(int camera, int view, int value);
    // The indicator last stored; 0 for a camera out of range.
    int GetCameraIndicator(int camera) const;
    // Video threads: a new picture of the camera arrived; draws every cell
    // showing one of its views, keeping its indicator.
    void OnCameraPicture(int camera);
    void RedrawCell(int camera, int view, bool force);
    // Every cell, the background and one present.
    void Redraw();
    // The frame rate measured on the camera's cells.
    int GetMeasuredFrameRate(int camera) const;

    // A copy of the picture the cell shows, packed planar 4:2:0 (luma, then
    // the two chroma planes, strides width and width / 2); fisheye cells
    // are dewarped at photo size. False when the camera has no picture.
    bool GetCellPicture(int camera, int view, BITMAPINFOHEADER& header, std::vector<BYTE>& pixels,
                        std::string& caption, INT64& time);

    void SetSaverActive(bool active);
    bool IsSaverActive() const;

    // Storage below the group prefix + "." + name: the current layout
    // ("current"), and every layout with the fisheye views' parameters.
    void ExchangeCurrentLayout(CStorage& store, const std::string& prefix);
    void ExchangeLayouts(CStorage& store, const std::string& prefix);

    // CBaseObject: the layouts and view parameters below the bare name.
    std::string GetName() const override;
    std::string GetDescription() const override;
    void Exchange(CStorage& store) override;

    // Layout observer: NotifyCode(new current layout). Selection observer:
    // NotifyCodeValue(camera, view). Saver observer: NotifyCode(0 or 1).
    // Cells observer: Notify() after the cells were laid out again.
    // Configuration targets: the enabled camera count, the fisheye presence
    // or the embedded-window layout changed.
    CNotify& GetLayoutNotify() { return m_layoutNotify; }
    CNotify& GetSelectionNotify() { return m_selectionNotify; }
    CNotify& GetSaverNotify() { return m_saverNotify; }
    CNotify& GetCellsNotify() { return m_cellsNotify; }
    CNotifyMessage& GetConfigurationNotify() { return m_configurationNotify; }

    // New pictures drawn into their cells by every surface of the process
    // since it started (redraws of the same picture not counted): the
    // program's own count of frames shown, for measurements.
    static std::uint64_t GetPicturesDrawn();

    // GUI thread: takes (and empties) the dirty rectangle.
    RECT TakeDirtyRect();
    // GUI thread: the same, as the rectangles drawn (each cell once; their
    // bounding rectangle alone once more than kMaxDirtyRects were drawn):
    // painting only those copies less than their bounding rectangle when
    // cells far apart changed. Empties the dirty rectangle too.
    static constexpr size_t kMaxDirtyRects = 64;
    std::vector<RECT> TakeDirtyRects();
    // The same into rects (emptied first). The surface keeps the storage of
    // rects for the next rectangles, so a caller that passes the same vector
    // every time makes the two lists trade storage and neither side
    // allocates once both have grown.
    void TakeDirtyRects(std::vector<RECT>& rects);
    // GUI thread: copies rect of the back buffer onto the painter.
    void Paint(QPainter& painter, const RECT& rect);
    // GUI thread: takes what an OpenGL renderer staged since the last call
    // into frame (its source stays 0 when the renderer is not one).
    void TakeGlFrame(CGlFrame& frame);
    // A copy of the back buffer (tests, screenshots).
    QImage GrabBackBuffer() const;
    // The type text of the current renderer, empty without one.
    std::wstring GetRendererType() const;

private:
    struct ViewRecord {
        RECT zoomArea{};
        CCellViewParams params;
        CFisheyeDewarper dewarper;
    };
    struct CameraRecord {
        int indicator = 0;
        CFpsMeter fps;
        ICameraDisplaySettings* settings = nullptr;
        std::array<ViewRecord, kViewCount> views;
    };
    struct ConnectionRecord {
        int cameraCount = 4;
        DWORD enabledMask = 0;
        std::unique_ptr<CMultiFrameBuffer> main = std::make_unique<CMultiFrameBuffer>(kCamerasPerConnection);
        std::unique_ptr<CMultiFrameBuffer> sub = std::make_unique<CMultiFrameBuffer>(kCamerasPerConnection);
    };
    // A picture as it goes through dewarping, zoom and adjustment.
    struct Picture {
        int width = 0;
        int height = 0;
        BYTE* planes[3] = {};
        int strides[3] = {};
    };

    // All below: lock held.
    bool ValidLayout(int index) const { return index >= 0 && index < static_cast<int>(m_layouts.size()); }
    bool CanDraw() const { return m_shown && m_enabled && m_renderer; }
    CameraRecord& Camera(int camera) { return m_cameras[static_cast<size_t>(camera)]; }
    const CameraRecord& Camera(int camera) const { return m_cameras[static_cast<size_t>(camera)]; }
    ConnectionRecord& ConnectionOf(int camera) { return m_connections[static_cast<size_t>(camera / kCamerasPerConnection)]; }
    bool IsCameraEnabled(int camera) const;
    bool HasFisheye(int camera) const;
    void MakeLayouts();
    void DestroyRenderer();
    void RebuildRenderer();
    // A renderer while shown and enabled, none otherwise.
    void ApplyVisibility();
    void Recompute();
    void PlaceEmbeddedWindow();
    void RedrawAll();
    void DrawCell(int camera, int view, bool present, bool force);
    void FillDrawInfo(int camera, int view, CCellDrawInfo& info, std::string& name);
    static void ReadPlanes(CMultiFrameBuffer& buffers, int slot, Picture& picture);
    static bool PlanesLieIn(IFrame& frame, const Picture& picture);
    // The view's fisheye picture through dewarper at the output size; on
    // success picture describes the result, whose planes lie in work.
    void Dewarp(int camera, int view, bool panorama, SIZE output, CFisheyeDewarper& dewarper,
                std::vector<BYTE>& work, Picture& picture);
    // Dewarps a fisheye cell's picture, crops it to the digital zoom and
    // adjusts it, as the view asks; the picture then points into a work buffer.
    void PreparePicture(int camera, int view, const RECT& cell, Picture& picture, CCellDrawInfo& info);
    void SelectLayoutLocked(int index);
    void SetSelectedLocked(int camera, int view);
    void RecountEnabledCameras(bool notifyAlways);
    void ExchangeLayoutsIn(CStorage& store, const std::string& group);
    void AddDirty(const RECT& r);

    mutable CCriticalSection m_lock;
    // Guarded by m_lock:
    std::string m_name;
    IDisplayFactory* m_factory;
    QImage m_logo;
    std::string m_fpsFormat = "%d fps";
    std::function<void()> m_repaintRequest;
    bool m_shown = false;
    bool m_enabled = false;
    bool m_saver = false;
    CameraView m_highlighted{-1, 0};
    CameraView m_selected{0, 0};
    std::vector<BYTE> m_adjustWork;  // only grows
    std::vector<BYTE> m_fisheyeWork; // only grows
    std::string m_drawName;          // the caption name of the cell being drawn (DrawCell)
    int m_enabledCameras = 0;
    std::vector<CameraRecord> m_cameras;
    bool m_fisheyePresent = false;
    int m_current = 0;
    int m_remembered = -1;
    int m_embeddedLayout = -1;
    CCellMap m_cellMap{1};
    std::vector<CDisplayLayout> m_layouts;
    CDisplayPatternSet m_patterns;
    RECT m_window{};
    CDibImage m_backBuffer;
    IDisplayVideo* m_renderer = nullptr;
    bool m_rendererKeepsFrames = false; // an OpenGL renderer: it is handed the picture's frame
    IGlDisplayWindow* m_glWindow = nullptr;
    std::vector<ConnectionRecord> m_connections;
    CNotify m_layoutNotify;
    CNotify m_selectionNotify;
    CNotify m_saverNotify;
    CNotify m_cellsNotify;
    CNotifyMessage m_configurationNotify;
    EmbeddedWindow m_embeddedWindow;
    bool m_embeddedVisible = false;
    RECT m_dirty{};
    // The rectangles within m_dirty, while there are not too many.
    std::vector<RECT> m_dirtyRects;
    bool m_dirtyOverflow = false;
};
