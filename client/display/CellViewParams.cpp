/*
 * Turns a view's settings into changes to a picture: CropToZoom narrows it by moving plane
 * pointers without copying, and Adjust writes a changed copy through lookup tables. The setters
 * clamp pan, tilt and zoom but only order the zoom rectangle's corners, which are clamped when
 * they are scaled to pixels. Exchange stores the zoom and position fields and reads them back
 * through the same setters; the four adjustments are not stored.
 */
#include "client/display/CellViewParams.h"

#include "framework/Storage.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

int ClampUnit(int v)
{
    return std::clamp(v, 0, CCellViewParams::kFull);
}

int EvenDown(LONG v)
{
    // Clears the lowest bit, 321 to 320: a chroma sample covers 2 x 2 luma pixels, so crop edges
    // must be even.
    return static_cast<int>(v & ~LONG{1});
}

LONG ScaleCoordinate(LONG v, int size)
{
    // The product is formed in 64 bits, as 10000 times a large size could overflow an int. 2500 of
    // 1920 gives 480.
    return static_cast<LONG>(int64_t{ClampUnit(v)} * size / CCellViewParams::kFull);
}

// Contrast pivots about 96 (dark detail stays readable); brightness moves by
// twice its value.
void MakeLumaTable(int brightness, int contrast, BYTE table[256])
{
    // The gain doubles for every 50 steps of contrast. With contrast 50 and brightness 10, level
    // 100 becomes (100 + 20 - 96) * 2 + 96 = 144.
    const double gain = std::pow(2.0, contrast / 50.0);
    for (int i = 0; i < 256; ++i) {
        const double v = std::floor((i + 2.0 * brightness - 96.0) * gain + 96.0);
        table[i] = static_cast<BYTE>(std::clamp(v, 0.0, 255.0));
    }
}

// Gain (100 + saturation) / 50 around 128.
void MakeChromaTable(int saturation, BYTE table[256])
{
    for (int i = 0; i < 256; ++i) {
        const int64_t v = 128 + (int64_t{100} + saturation) * (i - 128) / 50;
        table[i] = static_cast<BYTE>(std::clamp<int64_t>(v, 0, 255));
    }
}

// Reads the four neighbours, so the caller must keep off the border. The softening weights add up
// to 8 and cannot leave 0..255. The sharpening weights add up to 4, so flat areas stay as they
// are, but edges overshoot and need the clamp: 110 among 100s gives (880 - 400) >> 2 = 120.
int FilterLuma(const BYTE* p, int stride, int sharpness)
{
    const int c = p[0], l = p[-1], r = p[1], a = p[-stride], b = p[stride];
    if (sharpness == -1)
        return (a + b + l + r + 4 * c) >> 3;
    return std::clamp((8 * c - a - b - l - r) >> 2, 0, 255);
}

} // namespace

void CCellViewParams::SetZoomRect(const RECT* rect)
{
    if (!rect)
        return;
    m_zoomRect = RECT{std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                      std::max(rect->left, rect->right), std::max(rect->top, rect->bottom)};
}

void CCellViewParams::SetPosition(const POINT* position)
{
    if (!position)
        return;
    m_pan = ClampUnit(position->x);
    m_tilt = ClampUnit(position->y);
}

void CCellViewParams::SetPosX(int x)
{
    m_pan = ClampUnit(x);
}

void CCellViewParams::SetZoom(int zoom)
{
    m_zoom = ClampUnit(zoom);
}

bool CCellViewParams::HasZoom() const
{
    const RECT& r = m_zoomRect;
    // The default rectangle is all zero, hence empty, and counts as no zoom, as does one that
    // covers 0..10000 on both axes.
    return !IsRectEmpty(&r) && (r.left > 0 || r.top > 0 || r.right < kFull || r.bottom < kFull);
}

bool CCellViewParams::HasAdjustment() const
{
    return m_brightness != 0 || m_contrast != 0 || m_saturation != 0 || m_sharpness != 0;
}

bool CCellViewParams::CropToZoom(int* width, int* height, BYTE* planes[3], const int strides[3]) const
{
    if (!width || !height || !planes || !strides)
        return false;
    const int w = *width, h = *height;
    const RECT full{0, 0, w, h};
    RECT result = full;
    if (HasZoom() && !IsRectEmpty(&full)) {
        const RECT zoom{ScaleCoordinate(m_zoomRect.left, w), ScaleCoordinate(m_zoomRect.top, h),
                        ScaleCoordinate(m_zoomRect.right, w), ScaleCoordinate(m_zoomRect.bottom, h)};
        // A rectangle wholly outside 0..10000 is clamped to zero width or height; the empty result
        // then makes the method return false.
        if (!IntersectRect(&result, &full, &zoom))
            result = RECT{};
    }
    result = RECT{EvenDown(result.left), EvenDown(result.top), EvenDown(result.right), EvenDown(result.bottom)};
    if (result == full || IsRectEmpty(&result))
        return false;
    *width = result.Width();
    *height = result.Height();
    // A 1920 x 1080 picture zoomed to 2500..7500 on both axes starts at (480, 270) in luma and
    // (240, 135) in chroma. The strides stay those of the full picture.
    planes[0] += static_cast<std::ptrdiff_t>(result.top) * strides[0] + result.left;
    for (int p = 1; p < 3; ++p)
        planes[p] += static_cast<std::ptrdiff_t>(result.top / 2) * strides[p] + result.left / 2;
    return true;
}

bool CCellViewParams::Adjust(int width, int height, const BYTE* const src[3], const int srcStrides[3],
                             BYTE* const dst[3], const int dstStrides[3]) const
{
    if (width <= 0 || height <= 0 || !HasAdjustment() || !src || !srcStrides || !dst || !dstStrides)
        return false;
    for (int p = 0; p < 3; ++p)
        if (!src[p] || !dst[p])
            return false;
    BYTE luma[256], chroma[256];
    MakeLumaTable(m_brightness, m_contrast, luma);
    MakeChromaTable(m_saturation, chroma);

    const bool filter = (m_sharpness == -1 || m_sharpness == 1) && width > 2 && height > 2;
    for (int y = 0; y < height; ++y) {
        const BYTE* in = src[0] + static_cast<std::ptrdiff_t>(y) * srcStrides[0];
        BYTE* out = dst[0] + static_cast<std::ptrdiff_t>(y) * dstStrides[0];
        const bool innerRow = filter && y > 0 && y < height - 1;
        for (int x = 0; x < width; ++x) {
            const bool inner = innerRow && x > 0 && x < width - 1;
            // The filter works on source levels and the table comes after it. With a filter on,
            // source and target must be separate planes, or it would read neighbours already
            // written.
            out[x] = luma[inner ? FilterLuma(in + x, srcStrides[0], m_sharpness) : in[x]];
        }
    }
    const int cw = width / 2, ch = height / 2;
    for (int p = 1; p < 3; ++p) {
        for (int y = 0; y < ch; ++y) {
            const BYTE* in = src[p] + static_cast<std::ptrdiff_t>(y) * srcStrides[p];
            BYTE* out = dst[p] + static_cast<std::ptrdiff_t>(y) * dstStrides[p];
            for (int x = 0; x < cw; ++x)
                out[x] = chroma[in[x]];
        }
    }
    return true;
}

void CCellViewParams::Exchange(CStorage& store)
{
    // Each read value is applied before the next key is read, so that a
    // missing "pos_x" leaves the pan that "posx" gave.
    const bool reading = !store.IsWriting();
    int zoom = m_zoom;
    store.ExchangeInt("zoom", zoom, INT_MIN, INT_MAX, "");
    if (reading)
        SetZoom(zoom);
    int posx = m_pan;
    store.ExchangeInt("posx", posx, INT_MIN, INT_MAX, "");
    if (reading)
        SetPosX(posx);
    POINT position{m_pan, m_tilt};
    store.ExchangeInt("pos_x", position.x, INT_MIN, INT_MAX, "");
    store.ExchangeInt("pos_y", position.y, INT_MIN, INT_MAX, "");
    if (reading)
        SetPosition(&position);
    // Applied only after all four sides are read, so that SetZoomRect orders complete corners.
    RECT rect = m_zoomRect;
    store.ExchangeInt("zoom_l", rect.left, INT_MIN, INT_MAX, "");
    store.ExchangeInt("zoom_r", rect.right, INT_MIN, INT_MAX, "");
    store.ExchangeInt("zoom_t", rect.top, INT_MIN, INT_MAX, "");
    store.ExchangeInt("zoom_b", rect.bottom, INT_MIN, INT_MAX, "");
    if (reading)
        SetZoomRect(&rect);
}

bool operator==(const CCellViewParams& a, const CCellViewParams& b)
{
    // A new field must be added here too. Rectangles are compared as stored: all zero and 0..10000
    // both mean no zoom but are not equal.
    return a.m_brightness == b.m_brightness && a.m_contrast == b.m_contrast && a.m_saturation == b.m_saturation &&
           a.m_sharpness == b.m_sharpness && EqualRect(&a.m_zoomRect, &b.m_zoomRect) && a.m_pan == b.m_pan &&
           a.m_tilt == b.m_tilt && a.m_zoom == b.m_zoom;
}
