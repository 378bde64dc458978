#pragma once
// The live picture of one camera in a rectangle of a window (the camera
// settings dialog's preview area), with a GDI renderer of its own and the
// one-cell pattern, independent of the display surfaces. It measures the
// rate at which it draws and shows it in the caption.
//
// The display node binds every camera's picture buffer and display settings
// (SetCameraBuffer, SetCameraSettings) and calls OnCameraUpdate for every new
// picture of any camera; the dialog attaches its widget with the rectangle
// and chooses the camera.
//
// Drawing: the renderer composes the picture into the preview's own back
// buffer (window coordinates, as large as the rectangle's right and bottom).
// After a draw the preview asks the attached widget to repaint the rectangle:
// one queued call, not another until the widget has taken it, so a burst of
// pictures costs the GUI thread one paint. The widget's paintEvent copies the
// back buffer with Paint (never Draw: drawing asks for a paint again).
//
// Threads: one lock serialises everything, the renderer and the back buffer
// included; a picture buffer's own lock is taken inside it. OnCameraUpdate
// runs on the video threads, everything else on the GUI thread. The attached
// widget must detach (Attach(nullptr, nullptr)) before it is destroyed: after
// that no video thread posts to it; calls already queued die with it.

#include "client/display/CameraDisplaySettings.h"
#include "client/display/CameraView.h"
#include "client/display/DisplayClock.h"
#include "client/display/DisplayPattern.h"
#include "client/display/DisplayVideoGDI.h"
#include "client/display/FpsMeter.h"
#include "platform/sync/CriticalSection.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

struct ICameraBuffer;
class QPainter;
class QWidget;

class CCameraPreview {
public:
    // A null clock reads GetTickCount (the frame-rate meter's clock).
    explicit CCameraPreview(TickClock clock = nullptr);
    ~CCameraPreview();
    CCameraPreview(const CCameraPreview&) = delete;
    CCameraPreview& operator=(const CCameraPreview&) = delete;

    // Camera = connection x 32 + index (0..2047; others are ignored).
    // Neither object is owned: each must outlive its binding (unbind with null).
    void SetCameraBuffer(int camera, ICameraBuffer* buffer);
    void SetCameraSettings(int camera, ICameraDisplaySettings* settings);
    // The picture of a camera without picture; used by the next renderer.
    // A null image: a 16 x 16 black square.
    void SetLogoBitmap(const QImage& logo);

    // Detaches from the old widget (its renderer goes) and, for a widget and
    // a rectangle that is not empty, makes a renderer for the rectangle, in
    // the widget's coordinates. A null rectangle counts as empty.
    void Attach(QWidget* window, const RECT* rect);
    QWidget* GetWindow() const;
    RECT GetRect() const;
    void SetCamera(int camera);
    int GetCamera() const;

    // Video threads: a camera has a new picture; drawn when it is the one
    // previewed and a renderer exists, and counted by the frame-rate meter.
    void OnCameraUpdate(int camera);
    // Draws the previewed camera's current picture and asks for a repaint.
    void Draw();
    // The frame rate measured over the preview's draws.
    int GetFrameRate() const;

    // The motion-detection grid (drawn while its flag word is not 0; every
    // Attach clears it) and the edit areas (1/1000 of the picture; the
    // selected one drawn red), handed to the renderer with each draw.
    void SetGrid(const CGridMask& grid);
    void SetAreas(const std::vector<RECT>& areas, int selected);

    // GUI thread: copies the part of the preview rectangle within clip from
    // the back buffer onto the painter (widget coordinates).
    void Paint(QPainter& painter, const RECT& clip);
    // A copy of the back buffer (tests, screenshots).
    QImage GrabBackBuffer() const;

private:
    // All below: lock held.
    void DestroyRenderer();
    void LayoutCells();
    void DrawLocked();
    void RequestRepaint();

    TickClock m_clock;
    mutable CCriticalSection m_lock;
    // Guarded by m_lock:
    bool m_enabled = true;
    QWidget* m_window = nullptr;
    RECT m_rect{};
    int m_camera = 0;
    QImage m_logo;
    QImage m_defaultLogo;
    CGridMask m_grid;
    std::vector<RECT> m_areas;
    int m_selectedArea = -1;
    CDibImage m_backBuffer;
    std::unique_ptr<CDisplayVideoGDI> m_renderer;
    CDisplayPattern m_pattern;
    std::array<ICameraBuffer*, kCameraCount> m_buffers{};
    std::array<ICameraDisplaySettings*, kCameraCount> m_settings{};
    CellPairs m_pairs{};
    CFpsMeter m_fps;
    // Set when a repaint has been asked for and the widget has not taken it
    // yet; a new one per attached widget, shared with the queued call.
    std::shared_ptr<std::atomic<bool>> m_repaintPending;
};
