#pragma once
// What the OpenGL renderers do with one picture before any pixel moves: how
// large the cell's picture texture must be, whether the picture goes as it
// is (the GPU scales it into the cell) or, larger than any texture, is
// first scaled down on the CPU, which part of the texture is then shown,
// and where an overlay cell's picture lands. Pure functions of sizes and
// ticks, so every decision can be checked without a GL context.
//
// The shown part is always the whole picture: {0, 0, width, height} of the
// texture. A source of {0, 0, width - 1, height - 1} would drop the
// picture's last column and row.

#include "client/display/CameraView.h"
#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

#include <array>

// The picture texture starts at this size and only grows.
inline constexpr int kInitialPictureWidth = 320;
inline constexpr int kInitialPictureHeight = 240;
// No side of a planar picture texture goes beyond this (OpenGL 2.1 era
// GPUs take 4096; a context that takes less says so and is used with its
// own limit).
inline constexpr int kMaxPlanarSide = 4096;

struct CUploadPlan {
    SIZE texture{};    // the picture texture after this picture (never smaller than before)
    bool scaled = false; // scaled on the CPU into the texture first
    SIZE shown{};      // the part of the texture that holds the picture: {0, 0, shown}
    bool skip = false; // nothing to upload (a target or picture without area)
    bool smooth = false; // the CPU scaling smooths
};

// Planar 4:2:0 into a one-channel-per-plane texture. The planes go to the
// GPU as they are, whatever the target's size: the GPU converts and scales
// them. Only a picture larger than maxSide on a side (no texture could hold
// it) is scaled with smoothing on the CPU first, to min(target, picture,
// maxSide) per side, each made even.
CUploadPlan PlanYv12Upload(int width, int height, SIZE target, SIZE texture, int maxSide = kMaxPlanarSide);

// The overlay renderer ---------------------------------------------------------

// A value rounded up to an even number.
inline int RoundUpEven(int v) { return (v + 1) & ~1; }

// Where a cell's picture is drawn: the cell clipped to the
// window {0, 0, windowWidth, windowHeight}, its left and top moved to the
// even column and row at or left of / above them, its right and bottom
// moved out by one where the width or height is then odd (4:2:0 chroma
// covers two by two pixels). Empty when the cell lies outside the window.
RECT OverlayCellRect(const RECT& cell, int windowWidth, int windowHeight);

// At most one caption drawing per cell every 500 ms unless the caller asks
// for it now. Ticks are GetTickCount's wrapping milliseconds.
class CCaptionThrottle {
public:
    static constexpr DWORD kIntervalMs = 500;

    // Whether the cell's captions are drawn at tick now; if so, remembers now.
    bool Due(int position, DWORD now, bool drawNow);
    // Every cell draws its captions on its next picture.
    void Reset();

private:
    std::array<DWORD, kMaxCells> m_last{};
    std::array<bool, kMaxCells> m_drawn{};
};
