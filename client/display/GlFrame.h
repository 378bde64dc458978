#pragma once
// What an OpenGL renderer hands its window for one paint. A renderer stages
// the newest picture and decorations of each tile (a cell, or the whole
// window for the overlay renderer) on the video threads, under the display
// surface's lock, without any GL call. The window's paint takes the staged
// tiles under the same lock by swapping buffers with its own frame (so
// nothing is copied there and nothing is shared once the lock is left),
// then uploads and draws outside the lock on the GUI thread.

#include "client/display/CameraView.h"
#include "client/media/Frame.h"
#include "framework/ComPtr.h"
#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct CGlPicture {
    enum Format { kNone, kPlanar };
    Format format = kNone;
    // The texture's size in pixels, even both ways. In pixels: a luma plane
    // of texture.cx x texture.cy bytes, then Cb and Cr of half that each way.
    SIZE texture{};
    // The part of the texture holding the picture, from its top-left.
    SIZE shown{};
    std::vector<BYTE> pixels;
    // A planar picture that still lies in its decoded frame: the frame is
    // held (so its pool cannot hand it out again) until the window has
    // uploaded the planes, which lie in it at framePlanes with
    // frameStrides; pixels is then unused. Nothing is copied on the way.
    TComPtr<IFrame> frame;
    const BYTE* framePlanes[3] = {};
    int frameStrides[3] = {};

    // The planes of a planar picture in pixels (Y, Cb, Cr) and their strides.
    void PlanarPlanes(BYTE* planes[3], int strides[3]);
    // Sizes pixels for the format and texture (it only grows), and lets go
    // of a frame held.
    void Allocate(Format f, SIZE size);
    // Holds frame and shows its planes (planar 4:2:0 of shown's size) instead
    // of pixels.
    void Refer(IFrame* frame, const BYTE* const planes[3], const int strides[3]);
    // Lets go of the frame (once uploaded: it goes back to its pool).
    void ReleaseFrame();
};

struct CGlTile {
    RECT rect{};     // window coordinates; empty: not drawn
    RECT target{};   // where the picture is stretched; empty: no picture
    CGlPicture picture;
    bool pictureChanged = false;
    // Drawn over the tile: premultiplied ARGB, or (keyed) opaque RGB32 whose
    // key-coloured pixels let the picture show through. Tile-sized.
    QImage layer;
    bool layerKeyed = false;
    bool layerChanged = false;
    // With layerClipped, only these parts of the layer (tile-local) hold
    // anything: the rest is transparent and is not drawn (captions, frames
    // and bars cover a few strips of a cell). Otherwise the whole layer.
    bool layerClipped = false;
    std::vector<RECT> layerParts;
    // The part of the layer (its own coordinates) that changed since it was
    // last handed over; empty: all of it.
    RECT layerDirty{};
};

// The rectangles (in the image's coordinates) that cover every pixel of a
// premultiplied ARGB image that is not fully transparent: bands of a few
// rows, each split where the columns are transparent for a stretch, and
// bands of the same columns joined. Written into parts (emptied first).
void OpaqueParts(const QImage& image, std::vector<RECT>& parts);

struct CGlFrame {
    static constexpr COLORREF kKeyColour = 0xFF00FF;
    // The renderer that staged it (0: the surface has no OpenGL renderer,
    // paint the back buffer instead). A new renderer or layout drops every
    // texture of the old one.
    std::uint64_t source = 0;
    std::uint64_t generation = 0;
    int width = 0;
    int height = 0;
    COLORREF background = 0;
    std::array<CGlTile, kMaxCells> tiles;
    // A keyed layer the size of the window, drawn over every tile (the
    // overlay renderer's background and captions); no layer: none.
    CGlTile overlay;
};

// Hands a staged tile's place and, when it changed, its picture to the
// window's tile: the pictures are swapped (the window's comes back to be
// written next, its frame already let go of once uploaded), nothing copied.
void HandOverPicture(CGlTile& staged, CGlTile& window);

// A renderer that stages frames for an OpenGL window.
struct IGlFrameSource {
    virtual ~IGlFrameSource() = default;
    // Under the display surface's lock, on the GUI thread: swaps every
    // changed tile into frame and marks it unchanged here.
    virtual void TakeFrame(CGlFrame& frame) = 0;
};

// The OpenGL form of a video window, as a renderer sees it at Init.
struct IGlDisplayWindow {
    virtual ~IGlDisplayWindow() = default;
    // Whether the OpenGL renderers can draw in this window; otherwise why not.
    virtual bool CanRender(std::string& reason) = 0;
    // The largest side of a texture the window's OpenGL takes; 0: not known.
    virtual int MaxTextureSide() { return 0; }
};

// A new number for a renderer's frames, so a window never shows one
// renderer's textures for another's tiles.
std::uint64_t NextGlRendererId();
// Whether an OpenGL renderer can draw in the window; otherwise error says why.
bool CheckGlWindow(IGlDisplayWindow* window, std::string& error);
