#pragma once
// The picture settings of one view of a camera: digital zoom (a rectangle in
// 1/10000 of the picture), the fisheye pan, tilt and zoom, and four image
// adjustments. The display surface applies the record when it draws the
// view's cell; the camera tool panel reads a copy, changes zoom or position
// and writes it back. A plain value: no lock, copies are cheap.
//
// Pictures handed to CropToZoom and Adjust are planar 4:2:0: a luma plane of
// width x height and two chroma planes of (width / 2) x (height / 2).

#include "platform/base/Types.h"
#include "platform/ui/GdiTypes.h"

class CStorage;

class CCellViewParams {
public:
    static constexpr int kFull = 10000;

    CCellViewParams() = default;

    // Corners put in order on each axis; not clamped (the surface clamps).
    void SetZoomRect(const RECT* rect);
    const RECT& GetZoomRect() const { return m_zoomRect; }
    // Pan = x, tilt = y, each clamped to 0..10000.
    void SetPosition(const POINT* position);
    void SetPosX(int x);
    void SetZoom(int zoom);
    int GetPan() const { return m_pan; }
    int GetTilt() const { return m_tilt; }
    int GetZoom() const { return m_zoom; }

    // The zoom rectangle is not empty and leaves out some of the picture.
    bool HasZoom() const;
    // Any of the four adjustments is non-zero.
    bool HasAdjustment() const;

    // Moves the plane pointers and the size to the zoomed part of the
    // picture, on even pixels. False (nothing changed) when the zoom leaves
    // the whole picture or nothing of it.
    bool CropToZoom(int* width, int* height, BYTE* planes[3], const int strides[3]) const;
    // Writes the picture with brightness, contrast, saturation and sharpness
    // applied. False when the size is 0 or nothing is to be adjusted.
    bool Adjust(int width, int height, const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3],
                const int dstStrides[3]) const;

    // The stored form of the zoom and position fields (kept for fisheye
    // cameras): "zoom", "posx", "pos_x", "pos_y", "zoom_l", "zoom_r",
    // "zoom_t", "zoom_b". Read values go through the setters.
    void Exchange(CStorage& store);

    friend bool operator==(const CCellViewParams& a, const CCellViewParams& b);

    // The four adjustments are set by callers that fill the record directly.
    int m_brightness = 0;
    int m_contrast = 0;
    int m_saturation = 0;
    int m_sharpness = 0; // -1 soften, 1 sharpen, anything else no filter

private:
    RECT m_zoomRect{};
    int m_pan = 0;
    int m_tilt = 0;
    int m_zoom = kFull;
};
