#pragma once
// The OpenGL renderer of the overlay display mode (mode 1, third choice of
// mode 0). All pictures go into one planar picture canvas the size of the
// window: with several cells each picture is scaled on the CPU into its
// cell's place (from the even column and row at or before the cell, since
// 4:2:0 chroma covers two by two pixels) and the canvas is shown one pixel
// per window pixel; a single camera is copied unscaled to the canvas's
// top-left and the GPU stretches it over the window. Background and
// captions are drawn with the GDI painter into one window-sized opaque
// layer in which the key colour 0xFF00FF lets the canvas show through, as
// a colour-keyed overlay shows through the screen; captions are redrawn at
// most every 500 ms per cell unless the caller asks for them now, and each
// drawing keys what it leaves of the cell, wiping older captions.
//
// An overlay placed on the screen could hang over the monitor's edge and
// was moved back inside it; a widget never draws outside itself, so there
// is nothing to move here.
//
// Threads: as CDisplayVideoDX. DrawPicture writes the canvas and the layer
// under the caller's lock without any GL call; TakeFrame copies the canvas
// (it is kept between pictures, each cell updating its own part) and hands
// the layer over by reference.

#include "client/display/CellMap.h"
#include "client/display/DisplayClock.h"
#include "client/display/DisplayVideo.h"
#include "client/display/GlFrame.h"
#include "client/display/UploadPlan.h"
#include "client/media/ImageScaler.h"

#include <cstdint>

class CDisplayVideoOVR : public CDisplayVideo, public IGlFrameSource {
public:
    CDisplayVideoOVR(const CRenderTarget& target, COLORREF background, const QImage* logo, const char* fpsFormat);

    BOOL Init() override;
    void Close() override;
    void FillBackground() override;
    void DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3], const int strides[3],
                     const CCellDrawInfo* info) override;
    void Present(int, int, BOOL) override {}
    void SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells) override;
    void GetCellRects(RECT cells[kMaxCells], RECT* panel) override;
    const wchar_t* GetTypeText() override { return L"Display type: OVERLAY(fastest)"; }
    RECT GetCameraRect(int camera, int view) override;

    void TakeFrame(CGlFrame& frame) override;

    // The clock of the caption throttle (tests step it).
    void SetTickClock(TickClock clock) { m_tick = std::move(clock); }
    // Tests: how often captions were drawn, the canvas, what of it is shown
    // and the layer.
    int GetCaptionDraws() const { return m_captionDraws; }
    const CGlPicture& GetCanvas() const { return m_canvas; }
    SIZE GetShown() const { return m_shown; }
    const QImage& GetLayer() const { return m_layer; }

private:
    // Writes the picture into the canvas for the cell at r (window
    // coordinates, even-aligned).
    bool WritePicture(const RECT& r, int width, int height, const BYTE* const planes[3], const int strides[3]);
    void GrowCanvas(SIZE size);

    const std::uint64_t m_id;
    bool m_ready = false;
    bool m_single = false;
    CCellMap m_cellMap{0};
    CImageScaler m_scaler;
    CCaptionThrottle m_throttle;
    TickClock m_tick = SystemTickClock();
    CGlPicture m_canvas;
    SIZE m_shown{};
    bool m_pictureChanged = false;
    QImage m_layer; // window-sized, opaque; the key colour shows the canvas
    bool m_layerChanged = false;
    int m_captionDraws = 0;
};
