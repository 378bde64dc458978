/*
 * Maps a circular fisheye picture to a rectangular view through precomputed lookup tables. Setters
 * store geometry and mark tables stale; Prepare or Resample rebuilds them, and RemapPlane8Linear
 * then reads the source through them. CFisheyeDewarper holds one perspective view and two
 * panoramas, the second panorama working at half size for the chroma planes, and hands its
 * settings to them whatever the mode. DewarpInto is the complete path for a frame: rebuild, size
 * the work buffer, lay out its planes and resample into them.
 */
#include "client/display/FisheyeDewarper.h"

#include "client/media/PlanarPicture.h"
#include "platform/media/ImagePlane.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kFull = 10000;

int NonNegative(int v)
{
    return std::max(v, 0);
}

size_t PlaneSize(int width, int height)
{
    return static_cast<size_t>(NonNegative(width)) * static_cast<size_t>(NonNegative(height));
}

// Packed 4:2:0 bytes of a picture: luma plus two chroma planes of half size.
size_t PackedSize(int width, int height)
{
    return PlaneSize(width, height) + 2 * PlaneSize(width / 2, height / 2);
}

} // namespace

// ---- CFisheyeTransformation ----

void CFisheyeTransformation::SetInputSize(int width, int height)
{
    width = NonNegative(width);
    height = NonNegative(height);
    const int r0 = std::min(width, height) / 2;
    // For 1920 x 1080, r0 is 540, outer 540 - 27 = 513 and inner 51. The chroma panorama gets 960
    // x 540 and computes 257 and 25 by the same integer steps, so its ring is close to half the
    // luma ring, not exactly half.
    const int outer = r0 - r0 * 5 / 100;
    const int inner = outer / 10;
    if (width == m_inputWidth && height == m_inputHeight && outer == m_outerRadius && inner == m_innerRadius &&
        m_centreX == width / 2 && m_centreY == height / 2)
        return;
    m_inputWidth = width;
    m_inputHeight = height;
    m_centreX = width / 2;
    m_centreY = height / 2;
    m_outerRadius = outer;
    m_innerRadius = inner;
    MarkDirty();
}

void CFisheyeTransformation::SetOutputSize(int width, int height)
{
    width = NonNegative(width);
    height = NonNegative(height);
    if (width == m_outputWidth && height == m_outputHeight)
        return;
    m_outputWidth = width;
    m_outputHeight = height;
    MarkDirty();
}

void CFisheyeTransformation::SetInvert(bool invert)
{
    if (invert == m_invert)
        return;
    m_invert = invert;
    MarkDirty();
}

void CFisheyeTransformation::Prepare()
{
    if (!m_dirty)
        return;
    BuildMaps();
    m_dirty = false;
    ++m_buildCount;
}

bool CFisheyeTransformation::Resample(const BYTE* src, int srcStride, BYTE* dst, int dstStride)
{
    if (!HasOutput() || m_inputWidth <= 0 || m_inputHeight <= 0 || !src || !dst)
        return false;
    Prepare();
    return imagekit::RemapPlane8Linear(src, srcStride, m_inputWidth, m_inputHeight, m_mapX.data(), m_outputWidth,
                                       m_mapY.data(), m_outputWidth, dst, dstStride, m_outputWidth,
                                       m_outputHeight);
}

// ---- CFisheyeToPanorama ----

void CFisheyeToPanorama::BuildMaps()
{
    const size_t count = PlaneSize(m_outputWidth, m_outputHeight);
    m_unrotatedX.assign(count, 0.0f);
    m_unrotatedY.assign(count, 0.0f);
    const int w = m_outputWidth, h = m_outputHeight;
    for (int y = 0; y < h; ++y) {
        // t runs from 0 up to 1 - 1/h, so the outer radius itself is not reached; inverted it runs
        // from 1 down to 1/h. With inner 51, outer 513 and h = 100, row 50 lies at radius 282.
        const double t = m_invert ? 1.0 - static_cast<double>(y) / h : static_cast<double>(y) / h;
        const double r = m_innerRadius + (m_outerRadius - m_innerRadius) * t;
        float* rowX = m_unrotatedX.data() + static_cast<size_t>(y) * w;
        float* rowY = m_unrotatedY.data() + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            const double theta = kTwoPi * x / w;
            // Picture y grows downwards. Column w/4 has angle 3 pi/2 and reads the point straight
            // above the centre; inverted it has pi/2 and reads the point straight below.
            const double angle = m_invert ? theta : kTwoPi - theta;
            rowX[x] = static_cast<float>(m_centreX + r * std::cos(angle));
            rowY[x] = static_cast<float>(m_centreY + r * std::sin(angle));
        }
    }
    // Rotate covers only as many entries as the shortest of the four vectors holds, so the final
    // maps need their size before the call.
    m_mapX.resize(count);
    m_mapY.resize(count);
    Rotate();
}

void CFisheyeToPanorama::SetRotation(int rotation)
{
    if (rotation == m_rotation)
        return;
    m_rotation = rotation;
    // With dirty maps nothing needs turning yet: BuildMaps ends with Rotate, which picks up the
    // stored value.
    if (!m_dirty)
        Rotate();
}

// Turns the unrotated maps about the centre into m_mapX and m_mapY. Starting from the unrotated
// maps, not from the last result, keeps rounding errors from adding up over many pan steps.
void CFisheyeToPanorama::Rotate()
{
    // The sign follows the direction in which BuildMaps lays out the columns. With rotation 2500,
    // column 0 reads what column w/4 read at rotation 0, inverted or not.
    m_angle = static_cast<double>(m_invert ? m_rotation : -m_rotation) * kTwoPi / kFull;
    m_cos = static_cast<float>(std::cos(m_angle));
    m_sin = static_cast<float>(std::sin(m_angle));
    const float cx = static_cast<float>(m_centreX), cy = static_cast<float>(m_centreY);
    const size_t count = std::min({m_unrotatedX.size(), m_unrotatedY.size(), m_mapX.size(), m_mapY.size()});
    for (size_t i = 0; i < count; ++i) {
        const float dx = m_unrotatedX[i] - cx;
        const float dy = m_unrotatedY[i] - cy;
        m_mapX[i] = cx + m_cos * dx - m_sin * dy;
        m_mapY[i] = cy + m_sin * dx + m_cos * dy;
    }
}

// ---- CFisheyeToPerspective ----

namespace {

// b: half the opening angle of the view plane, from pi/4 (kept zoom 10) to
// just below pi/2 (kept zoom 9990).
double HalfOpening(int storedZoom)
{
    // Kept zoom 10 gives 0.000785 + 0.784613 = 0.785398, which is pi/4; 9990 gives 1.569226.
    // Within that range the result stays below pi/2, so its cosine, and with it the plane's width,
    // stays positive.
    const double z = storedZoom * (std::numbers::pi / 4) * 0.0001;
    return z + 0.7846127652340509;
}

} // namespace

int CFisheyeToPerspective::ComputeOutputSize(int inputWidth, int inputHeight, int storedZoom, int requestedHeight)
{
    const float radius = static_cast<float>(std::min(NonNegative(inputWidth), NonNegative(inputHeight))) / 2.0f;
    // For 1920 x 1080 and kept zoom 10, radius is 540 and plane is 2 * 540 * cos(pi/4) = 763.7. A
    // requested height of 600 gives 608 after rounding; 1000 is cut to 763 and gives 768. The
    // result can thus exceed the requested height by up to 15, while a side of 0 stays 0.
    const float plane = static_cast<float>(2.0 * radius * std::cos(HalfOpening(storedZoom)));
    int side = NonNegative(requestedHeight);
    if (plane < static_cast<float>(side))
        side = static_cast<int>(plane);
    return (NonNegative(side) + 15) / 16 * 16;
}

int CFisheyeToPerspective::GetOutputSize() const
{
    return ComputeOutputSize(m_inputWidth, m_inputHeight, m_zoom, m_requestedHeight);
}

void CFisheyeToPerspective::SetInputSize(int width, int height)
{
    Change(m_inputWidth, NonNegative(width));
    Change(m_inputHeight, NonNegative(height));
}

void CFisheyeToPerspective::SetRequestedSize(int width, int height)
{
    Change(m_requestedWidth, NonNegative(width));
    Change(m_requestedHeight, NonNegative(height));
}

void CFisheyeToPerspective::SetPan(int pan)
{
    Change(m_pan, std::clamp(pan, 0, kFull));
}

void CFisheyeToPerspective::SetTilt(int tilt)
{
    Change(m_tilt, std::clamp(tilt, 0, kFull));
}

void CFisheyeToPerspective::SetZoom(int viewZoom)
{
    // The inner clamp bounds the input, the outer one keeps the ends off 0 and 10000: view zoom 0
    // is kept as 9990, 10000 as 10.
    Change(m_zoom, std::clamp(kFull - std::clamp(viewZoom, 0, kFull), kMinZoom, kMaxZoom));
}

void CFisheyeToPerspective::SetInvert(bool invert)
{
    Change(m_invert, invert);
}

void CFisheyeToPerspective::Prepare()
{
    if (!m_dirty)
        return;
    BuildMaps();
    m_dirty = false;
    ++m_buildCount;
}

void CFisheyeToPerspective::BuildMaps()
{
    // Free the old maps first: a photo's 3072 x 3072 maps are large.
    std::vector<float>().swap(m_lumaX);
    std::vector<float>().swap(m_lumaY);
    std::vector<float>().swap(m_chromaX);
    std::vector<float>().swap(m_chromaY);

    const int side = GetOutputSize();
    m_outputWidth = side;
    m_outputHeight = side;
    if (side <= 0)
        return;

    // Constants of the view in double precision, the per-pixel work in single.
    const double z = m_zoom * (std::numbers::pi / 4) * 0.0001;
    const double b = HalfOpening(m_zoom);
    const float R = static_cast<float>(std::min(m_inputWidth, m_inputHeight)) / 2.0f;
    const float s = static_cast<float>(2.0 * R * std::cos(b));
    const int tiltUnits = m_invert ? kFull - m_tilt : m_tilt;
    const int panUnits = m_invert ? m_pan : kFull - m_pan;
    // Without inversion, tilt 0 looks along the lens axis at the picture's centre and a full tilt
    // turns the view by z + pi/4. Inversion swaps the two ends of the tilt range and reverses the
    // pan.
    const double E = (z + std::numbers::pi / 4) * tiltUnits / kFull;
    const double F = panUnits * 2.0 * std::numbers::pi / kFull;
    const float cosE = static_cast<float>(std::cos(E)), sinE = static_cast<float>(std::sin(E));
    const float cosF = static_cast<float>(std::cos(F)), sinF = static_cast<float>(std::sin(F));
    // The view plane stands at distance R sin b and reaches R cos b to either side, so a larger
    // kept zoom makes it smaller and farther away, which narrows the view.
    const float depth = static_cast<float>(R * std::sin(b));
    const float start = static_cast<float>(m_invert ? -R * std::cos(b) : R * std::cos(b));
    // The plane's width s is divided by the rounded side, so the rounding adds samples without
    // widening the view. Index side / 2 falls on 0, the plane's middle.
    const float du = m_invert ? s / side : -s / side;
    const float dv = du;
    const float halfPi = static_cast<float>(std::numbers::pi / 2);
    const float centreX = static_cast<float>(m_inputWidth) / 2.0f;
    const float centreY = static_cast<float>(m_inputHeight) / 2.0f;

    const size_t count = PlaneSize(side, side);
    m_lumaX.resize(count);
    m_lumaY.resize(count);
    for (int r = 0; r < side; ++r) {
        const float v = start + static_cast<float>(r) * dv;
        // Tilts the row by E; this depends on v alone and is done once per row. The inner loop
        // then turns the point about the lens axis by F.
        const float a = v * cosE - depth * sinE;
        const float zc = v * sinE + depth * cosE;
        float* rowX = m_lumaX.data() + static_cast<size_t>(r) * side;
        float* rowY = m_lumaY.data() + static_cast<size_t>(r) * side;
        for (int c = 0; c < side; ++c) {
            const float u = start + static_cast<float>(c) * du;
            const float xc = u * cosF - a * sinF;
            const float yc = u * sinF + a * cosF;
            const float rho = std::sqrt(xc * xc + yc * yc);
            const float elevation = std::atan2(zc, rho);
            // Equidistant lens: elevation pi/2 lies on the axis and gives radius 0, pi/4 gives R /
            // 2 and 0 gives R. A negative elevation gives a radius beyond the circle.
            const float radius = R * (1.0f - elevation / halfPi);
            const float phi = std::atan2(yc, xc);
            rowX[c] = centreX + radius * std::cos(phi);
            rowY[c] = centreY + radius * std::sin(phi);
        }
    }

    const int half = side / 2;
    m_chromaX.resize(PlaneSize(half, half));
    m_chromaY.resize(PlaneSize(half, half));
    for (int r = 0; r < half; ++r) {
        for (int c = 0; c < half; ++c) {
            // Chroma entry (r, c) takes luma entry (2r, 2c) with both coordinates halved, since
            // the chroma planes are half as large. side is a multiple of 16, so half is exact and
            // the index stays within the luma map.
            const size_t from = static_cast<size_t>(2 * r) * side + 2 * c;
            const size_t to = static_cast<size_t>(r) * half + c;
            m_chromaX[to] = m_lumaX[from] / 2.0f;
            m_chromaY[to] = m_lumaY[from] / 2.0f;
        }
    }
}

bool CFisheyeToPerspective::Resample(const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3],
                                     const int dstStrides[3])
{
    if (!src || !srcStrides || !dst || !dstStrides)
        return false;
    // Maps built for other settings would not match the planes' sizes.
    Prepare();
    const int side = m_outputWidth;
    if (side <= 0 || m_inputWidth <= 0 || m_inputHeight <= 0)
        return false;
    bool ok = imagekit::RemapPlane8Linear(src[0], srcStrides[0], m_inputWidth, m_inputHeight, m_lumaX.data(), side,
                                          m_lumaY.data(), side, dst[0], dstStrides[0], side, side);
    const int half = side / 2;
    for (int p = 1; p < 3 && ok; ++p) {
        ok = imagekit::RemapPlane8Linear(src[p], srcStrides[p], m_inputWidth / 2, m_inputHeight / 2,
                                         m_chromaX.data(), half, m_chromaY.data(), half, dst[p], dstStrides[p],
                                         half, half);
    }
    return ok;
}

// ---- CFisheyeDewarper ----

void CFisheyeDewarper::SetInputSize(int width, int height)
{
    m_perspective.SetInputSize(width, height);
    m_lumaPanorama.SetInputSize(width, height);
    m_chromaPanorama.SetInputSize(width / 2, height / 2);
}

void CFisheyeDewarper::SetOutputSize(int width, int height)
{
    m_requestedWidth = width;
    m_requestedHeight = height;
    m_perspective.SetRequestedSize(width, height);
    m_lumaPanorama.SetOutputSize(width, height);
    m_chromaPanorama.SetOutputSize(width / 2, height / 2);
}

void CFisheyeDewarper::SetPan(int pan)
{
    m_perspective.SetPan(pan);
    m_lumaPanorama.SetRotation(pan);
    m_chromaPanorama.SetRotation(pan);
}

void CFisheyeDewarper::SetTilt(int tilt)
{
    m_perspective.SetTilt(tilt);
}

void CFisheyeDewarper::SetZoom(int zoom)
{
    m_perspective.SetZoom(zoom);
}

void CFisheyeDewarper::SetInvert(bool invert)
{
    m_perspective.SetInvert(invert);
    m_lumaPanorama.SetInvert(invert);
    m_chromaPanorama.SetInvert(invert);
}

void CFisheyeDewarper::Prepare()
{
    // The panoramas build their maps in Resample.
    m_perspective.Prepare();
}

int CFisheyeDewarper::GetOutputWidth() const
{
    switch (m_mode) {
    case kModeNone:
        return m_requestedWidth;
    case kModePerspective:
        return m_perspective.GetOutputSize();
    case kModePanorama:
        return m_lumaPanorama.GetOutputWidth();
    default:
        return 0;
    }
}

int CFisheyeDewarper::GetOutputHeight() const
{
    switch (m_mode) {
    case kModeNone:
        return m_requestedHeight;
    case kModePerspective:
        return m_perspective.GetOutputSize();
    case kModePanorama:
        return m_lumaPanorama.GetOutputHeight();
    default:
        return 0;
    }
}

size_t CFisheyeDewarper::GetOutputBufferSize() const
{
    return PackedSize(GetOutputWidth(), GetOutputHeight());
}

bool CFisheyeDewarper::Apply(const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3],
                             const int dstStrides[3])
{
    if (!src || !srcStrides || !dst || !dstStrides)
        return false;
    switch (m_mode) {
    case kModePerspective:
        return m_perspective.Resample(src, srcStrides, dst, dstStrides);
    case kModePanorama: {
        if (!m_lumaPanorama.Resample(src[0], srcStrides[0], dst[0], dstStrides[0]))
            return false;
        // A strip one pixel wide or high has no chroma rows to write.
        if (m_chromaPanorama.GetOutputWidth() == 0 || m_chromaPanorama.GetOutputHeight() == 0)
            return true;
        return m_chromaPanorama.Resample(src[1], srcStrides[1], dst[1], dstStrides[1]) &&
               m_chromaPanorama.Resample(src[2], srcStrides[2], dst[2], dstStrides[2]);
    }
    default:
        return false;
    }
}

bool CFisheyeDewarper::DewarpInto(const BYTE* const src[3], const int srcStrides[3], std::vector<BYTE>& work,
                                  CDewarpedPicture& out)
{
    // Cleared first, so a failed call does not leave the caller with pointers from an earlier
    // frame.
    out = CDewarpedPicture{};
    if (m_mode != kModePerspective && m_mode != kModePanorama)
        return false;
    Prepare();
    // One size for the buffer, the strides and what the maps write.
    const int width = GetOutputWidth();
    const int height = GetOutputHeight();
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = PackedSize(width, height);
    // The planes set below point into work, so they hold only until the caller resizes or frees
    // it. A 608 x 608 view needs 369664 + 2 * 92416 = 554496 bytes.
    if (work.size() < bytes)
        work.resize(bytes);
    CDewarpedPicture picture;
    picture.width = width;
    picture.height = height;
    Yv12PlaneSet(work.data(), width, height, picture.planes, picture.strides);
    if (!Apply(src, srcStrides, picture.planes, picture.strides))
        return false;
    out = picture;
    return true;
}
