#pragma once
// The display model of one video window: the current layout, where its
// cells lie, the selection, the picture source of every camera, and the
// renderer that draws the cells into the window's back buffer.
//
// Threads: one recursive lock guards everything. A video thread that has a
// new picture of a camera calls OnCameraPicture: under the lock the cells
// showing that camera are drawn into the back buffer and their rectangles
// join the dirty rectangle; the first addition to an empty dirty rectangle
// calls the repaint request once (coalesced: later pictures only grow the
// rectangle until the GUI thread takes it). Only the GUI thread paints the
// widget, copying the dirty part of the back buffer under the same lock
// (TakeDirtyRect, then Paint).

#include "client/display/CellMap.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideo.h"
#include "client/media/MultiFrameBuffer.h"
#include "platform/sync/CriticalSection.h"

#include <QImage>

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IDisplayFactory;
class QPainter;

// What the surface shows about a camera besides its picture.
struct CCameraCaption {
    std::string name;
    unsigned flags = 1; // bit 0 number and name, bit 1 clock and date, bit 2 frame rate
    int colour = 3;     // index into kCaptionColors
};

class CDisplaySurface {
public:
    static constexpr int kViewCount = 5;
    // Layout 0 is filled by the client core, layout 1 by the sequencer,
    // layout i >= 2 belongs to pattern i - 2.
    static constexpr int kFirstPatternLayout = 2;

    CDisplaySurface(std::string name, IDisplayFactory* factory);
    ~CDisplaySurface();
    CDisplaySurface(const CDisplaySurface&) = delete;
    CDisplaySurface& operator=(const CDisplaySurface&) = delete;

    // Loads the pattern file and makes one layout per pattern plus the two
    // working layouts; returns the number of patterns.
    int LoadPatterns(const std::string& path);
    int GetLayoutCount() const;

    void SetLogo(const QImage& logo);
    void SetFpsFormat(const std::string& format);
    // Called (on any thread, under the surface's lock) when the dirty
    // rectangle turns non-empty. It must only post to the GUI thread.
    void SetRepaintRequest(std::function<void()> request);

    // The window's client size; an empty rectangle drops the renderer.
    // Rebuilds the renderer and redraws every cell.
    void AttachWindow(const RECT& rect);
    void Show(bool shown);
    void Enable(bool enabled);

    // Camera = connection * 32 + index. The buffer is not owned: it must
    // outlive its binding (unbind with null).
    void SetCameraBuffer(int camera, ICameraBuffer* buffer);
    void SetConnectionCameraMask(int connection, DWORD mask);
    void SetCameraCaption(int camera, const CCameraCaption& caption);

    // Video threads: a new picture of the camera arrived.
    void OnCameraPicture(int camera);

    void SelectLayout(int index);
    void SetLayout(int index, const CDisplayLayout& layout);
    int GetCurrentLayout() const;
    CDisplayLayout GetLayout(int index) const;

    CameraView GetSelectedCell() const;
    void SetSelectedCell(int camera, int view);
    void SetHighlightedCell(int camera, int view);
    void MaximizeSelected();
    void ToggleMaximize();
    void RestoreLayout();
    bool IsMaximized() const;
    // The pair under the point, (-1, 0) for none.
    CameraView CellFromPoint(POINT p) const;
    RECT GetCameraRect(int camera, int view) const;

    // GUI thread: takes (and empties) the dirty rectangle.
    RECT TakeDirtyRect();
    // GUI thread: copies rect of the back buffer onto the painter.
    void Paint(QPainter& painter, const RECT& rect);
    // A copy of the back buffer (tests, screenshots).
    QImage GrabBackBuffer() const;
    // The type text of the current renderer, empty without one.
    std::wstring GetRendererType() const;

private:
    struct ConnectionRecord {
        DWORD enabledMask = 0;
        std::unique_ptr<CMultiFrameBuffer> buffers = std::make_unique<CMultiFrameBuffer>(kCamerasPerConnection);
    };

    bool ValidLayout(int index) const { return index >= 0 && index < static_cast<int>(m_layouts.size()); }
    bool ValidPair(int camera, int view) const;
    void DestroyRenderer();
    void RebuildRenderer();
    void Recompute();
    void RedrawAll();
    void DrawCell(int camera, int view, bool force);
    void SelectLayoutLocked(int index);
    void AddDirty(const RECT& r);

    mutable CCriticalSection m_lock;
    std::string m_name;
    IDisplayFactory* m_factory;
    QImage m_logo;
    std::string m_fpsFormat = "%d fps";
    std::function<void()> m_repaintRequest;
    bool m_shown = false;
    bool m_enabled = false;
    CameraView m_highlighted{-1, 0};
    CameraView m_selected{0, 0};
    std::vector<CCameraCaption> m_captions;
    std::vector<ConnectionRecord> m_connections;
    int m_current = 0;
    int m_remembered = -1;
    CCellMap m_cellMap{1};
    std::vector<CDisplayLayout> m_layouts;
    CDisplayPatternSet m_patterns;
    RECT m_window{};
    CDibImage m_backBuffer;
    IDisplayVideo* m_renderer = nullptr;
    RECT m_dirty{};
};
