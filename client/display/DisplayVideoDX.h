#pragma once
// The OpenGL renderers of the off-screen display modes. CDisplayVideoDX is
// their shared core: each cell is a tile with its own picture textures (the
// BT.601 studio-range conversion and the scaling to the cell are done by
// the GPU) and a transparent decoration layer blended over it.
// CDisplayVideoYUV12 (display mode 2, first choice of mode 0) and
// CDisplayVideoYUY2 (modes 3 and 4, second choice) hand the decoded
// picture's three planes to the window as they are: the pictures are
// planar, and packing them into YUY2 on the way was pixel work for nothing.
//
// Threads: every operation runs under the caller's lock (the display
// surface's), from video threads and the GUI thread, and makes no GL call.
// DrawPicture stages a reference to the picture's decoded frame (no copy,
// no scaling: the window uploads the planes from it and lets it go), or a
// copy of a picture that lies in no frame (dewarped, adjusted); and, only
// when what the decorations show changed, draws them into the cell's layer.
// TakeFrame (GUI thread, same lock) swaps the staged pictures into the
// window's frame; the window uploads and draws them after leaving the lock.
// A cell's picture staged twice before a paint is uploaded once: its
// newest, and the older frame goes back to its pool at once.
//
// Init fails when the target has no OpenGL window or the window cannot
// render (no context of the needed version, a shader that does not
// compile); GetInitError says why.

#include "client/display/CellMap.h"
#include "client/display/DisplayVideo.h"
#include "client/display/GlFrame.h"
#include "client/display/UploadPlan.h"
#include "client/media/ImageScaler.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

// Stages one picture for a tile: a reference to its decoded frame when it
// lies in one (nothing copied, nothing scaled), else an unscaled copy; a
// picture larger than any texture is scaled into one on the CPU. Shared by
// the OpenGL renderers; under their caller's lock.
class CGlPictureStager {
public:
    // The window's largest texture side (0: not known).
    void SetMaxSide(int side) { m_maxSide = side > 0 ? std::min(side, kMaxPlanarSide) : kMaxPlanarSide; }
    // Stages the picture into staged for a target of the given size,
    // growing texture as the picture needs; false when nothing was staged.
    bool Stage(CGlPicture& staged, SIZE& texture, SIZE target, int width, int height, const BYTE* const planes[3],
               const int strides[3], IFrame* frame);

private:
    CImageScaler m_scaler; // only for a picture larger than any texture
    int m_maxSide = kMaxPlanarSide;
};

class CDisplayVideoDX : public CDisplayVideo, public IGlFrameSource {
public:
    CDisplayVideoDX(const CRenderTarget& target, COLORREF background, const QImage* logo, const char* fpsFormat);

    BOOL Init() override;
    void Close() override;
    void FillBackground() override {}
    void DrawPicture(int camera, int view, int width, int height, const BYTE* const planes[3], const int strides[3],
                     const CCellDrawInfo* info) override;
    // Every paint draws every tile; nothing to present.
    void Present(int, int, BOOL) override {}
    void SetLayout(int patternIndex, IDisplayPattern* pattern, const CellPairs& cells) override;
    void GetCellRects(RECT cells[kMaxCells], RECT* panel) override;
    RECT GetCameraRect(int camera, int view) override;

    void TakeFrame(CGlFrame& frame) override;

    // The picture texture size of a cell (tests): it starts at 320 x 240 and only grows.
    SIZE GetTextureSize(int position) const;
    // How often decorations were drawn (tests: they are drawn only when they change).
    int GetDecorationDraws() const { return m_decorationDraws; }

protected:
    bool m_ready = false;

private:
    struct CStage {
        CGlTile tile;
        SIZE texture{kInitialPictureWidth, kInitialPictureHeight};
        std::string decorations; // what the layer shows; empty: nothing drawn yet
    };
    // Everything the decorations of a cell depend on, as one comparable text,
    // into key.
    void DecorationKey(int camera, int view, const RECT& cell, const CCellDrawInfo& info, bool hasPicture,
                       std::string& key);
    void DrawLayer(CStage& stage, int camera, int view, const RECT& cell, const CCellDrawInfo& info,
                   bool hasPicture);
    void ResetStages();

    const std::uint64_t m_id;
    std::uint64_t m_generation = 1;
    CCellMap m_cellMap{1};
    std::array<CStage, kMaxCells> m_stages;
    std::string m_key; // the decoration key of the cell being drawn
    int m_decorationDraws = 0;
    CGlPictureStager m_stager;
};

class CDisplayVideoYUV12 : public CDisplayVideoDX {
public:
    using CDisplayVideoDX::CDisplayVideoDX;
    const wchar_t* GetTypeText() override { return L"Display type: DIRECTX/YUV12(fastest)"; }
};

class CDisplayVideoYUY2 : public CDisplayVideoDX {
public:
    using CDisplayVideoDX::CDisplayVideoDX;
    const wchar_t* GetTypeText() override { return L"Display type: DIRECTX/YUY2(fastest)"; }
};
