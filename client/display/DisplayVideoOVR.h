#pragma once
// The OpenGL renderer of the overlay display mode (mode 1, third choice of
// mode 0). Each picture goes to the GPU as it is (a reference to its
// decoded frame, as with CDisplayVideoDX) and is stretched into its cell's
// place: with several cells from the even column and row at or before the
// cell (4:2:0 chroma covers two by two pixels, as the overlay's did), a
// single camera over the whole window. Background and captions are drawn
// with the GDI painter into one window-sized opaque layer in which the key
// colour 0xFF00FF lets the pictures show through, as a colour-keyed overlay
// shows through the screen; captions are redrawn at most every 500 ms per
// cell unless the caller asks for them now, and each drawing keys what it
// leaves of the cell, wiping older captions. The window uploads only the
// part of the layer that changed.
//
// An overlay placed on the screen could hang over the monitor's edge and
// was moved back inside it; a widget never draws outside itself, so there
// is nothing to move here.
//
// Threads: as CDisplayVideoDX. DrawPicture stages the picture and draws the
// layer under the caller's lock without any GL call; TakeFrame swaps the
// staged pictures into the window's frame and hands the layer over by
// reference.

#include "client/display/CellMap.h"
#include "client/display/DisplayClock.h"
#include "client/display/DisplayVideo.h"
#include "client/display/GlFrame.h"
#include "client/display/DisplayVideoDX.h"
#include "client/display/UploadPlan.h"

#include <array>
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
    // Tests: how often captions were drawn, and the layer.
    int GetCaptionDraws() const { return m_captionDraws; }
    const QImage& GetLayer() const { return m_layer; }

private:
    struct CStage {
        CGlTile tile;
        SIZE texture{kInitialPictureWidth, kInitialPictureHeight};
    };
    void ResetStages();
    void LayerChanged(const RECT& part);

    const std::uint64_t m_id;
    std::uint64_t m_generation = 1;
    bool m_ready = false;
    bool m_single = false;
    CCellMap m_cellMap{0};
    CGlPictureStager m_stager;
    std::array<CStage, kMaxCells> m_stages;
    CCaptionThrottle m_throttle;
    TickClock m_tick = SystemTickClock();
    QImage m_layer; // window-sized, opaque; the key colour shows the pictures
    bool m_layerChanged = false;
    RECT m_layerDirty{}; // what changed of it since it was handed over; empty: all
    int m_captionDraws = 0;
};
