#pragma once
// Fisheye dewarping. A camera with a fisheye lens delivers a circular
// picture; a view of it is shown either as a panorama (the ring between an
// inner and an outer radius unrolled into a strip, in wide cells) or as a
// perspective view (a virtual pan-tilt-zoom camera looking into the circle).
//
// Each transformation computes a pair of float coordinate maps (source x and
// y of every output pixel) once for its geometry and then resamples every
// frame's planes through them with bilinear interpolation. Setters mark a
// transformation dirty only when a value really changes; a panorama whose
// pan changes only rotates its maps. Output pixels whose source point lies
// outside the picture are left as they were.
//
// Pictures are planar 4:2:0: a luma plane of width x height and two chroma
// planes of (width / 2) x (height / 2). Angles and zoom come in 1/10000
// units (0..10000) from the view's CCellViewParams.
//
// No lock: one dewarper belongs to one camera view, and the display surface
// calls it under its own lock.

#include "platform/base/Types.h"

#include <cstddef>
#include <vector>

// Common geometry of a transformation: the circle's centre and the radii of
// the ring, the input and output sizes, the maps and the inversion (a camera
// mounted looking up instead of down).
class CFisheyeTransformation {
public:
    CFisheyeTransformation() = default;
    CFisheyeTransformation(const CFisheyeTransformation&) = delete;
    CFisheyeTransformation& operator=(const CFisheyeTransformation&) = delete;
    virtual ~CFisheyeTransformation() = default;

    // Centre = (w / 2, h / 2); outer radius 95 % of half the shorter side,
    // inner radius a tenth of the outer one.
    void SetInputSize(int width, int height);
    void SetOutputSize(int width, int height);
    void SetInvert(bool invert);

    // Resamples one plane of the input size into one of the output size,
    // building the maps first when they are missing or dirty. False (and
    // nothing written) while either size is 0.
    bool Resample(const BYTE* src, int srcStride, BYTE* dst, int dstStride);
    // Builds the maps now when they are dirty.
    void Prepare();

    int GetOutputWidth() const { return m_outputWidth; }
    int GetOutputHeight() const { return m_outputHeight; }
    int GetCentreX() const { return m_centreX; }
    int GetCentreY() const { return m_centreY; }
    int GetOuterRadius() const { return m_outerRadius; }
    int GetInnerRadius() const { return m_innerRadius; }
    bool IsDirty() const { return m_dirty; }
    const std::vector<float>& GetMapX() const { return m_mapX; }
    const std::vector<float>& GetMapY() const { return m_mapY; }
    // How often the maps were computed from scratch (diagnostics and tests).
    int GetBuildCount() const { return m_buildCount; }

protected:
    // Fills both maps (output width x height entries each) and clears the
    // dirty flag.
    virtual void BuildMaps() = 0;
    void MarkDirty() { m_dirty = true; }
    bool HasOutput() const { return m_outputWidth > 0 && m_outputHeight > 0; }

    bool m_dirty = true;
    int m_centreX = 0;
    int m_centreY = 0;
    int m_outerRadius = 0;
    int m_innerRadius = 0;
    int m_inputWidth = 0;
    int m_inputHeight = 0;
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    std::vector<float> m_mapX;
    std::vector<float> m_mapY;
    bool m_invert = false;
    int m_buildCount = 0;
};

// The ring unrolled into a strip: output column x is the angle 2 pi x / width,
// output row y runs from the inner to the outer radius (from the outer to the
// inner one when inverted). The rotation (the view's pan) turns the strip
// without rebuilding the maps.
class CFisheyeToPanorama : public CFisheyeTransformation {
public:
    // 1/10000 of a turn; rotates built maps at once.
    void SetRotation(int rotation);
    int GetRotation() const { return m_rotation; }

protected:
    void BuildMaps() override;

private:
    void Rotate();

    int m_rotation = 0;
    std::vector<float> m_unrotatedX;
    std::vector<float> m_unrotatedY;
    double m_angle = 0.0;
    float m_cos = 1.0f;
    float m_sin = 0.0f;
};

// A virtual pan-tilt-zoom camera inside the circle of an equidistant lens
// (the radius grows linearly with the angle from the axis). The output is
// square, a multiple of 16 pixels on each side.
class CFisheyeToPerspective {
public:
    static constexpr int kMinZoom = 10;
    static constexpr int kMaxZoom = 9990;

    CFisheyeToPerspective() = default;
    CFisheyeToPerspective(const CFisheyeToPerspective&) = delete;
    CFisheyeToPerspective& operator=(const CFisheyeToPerspective&) = delete;

    void SetInputSize(int width, int height);
    // Only the height chooses the output size; the width is kept.
    void SetRequestedSize(int width, int height);
    void SetPan(int pan);
    void SetTilt(int tilt);
    // The view's zoom (0..10000); kept as 10000 - zoom within 10..9990.
    void SetZoom(int viewZoom);
    void SetInvert(bool invert);

    // The side of the square output for an input size, a kept zoom and a
    // requested height: the requested height, or the width of the lens'
    // view plane when that is smaller, rounded up to a multiple of 16. The
    // maps, the dewarped picture and its buffer are all sized from here.
    static int ComputeOutputSize(int inputWidth, int inputHeight, int storedZoom, int requestedHeight);
    // The side of the output for the current settings.
    int GetOutputSize() const;

    bool IsDirty() const { return m_dirty; }
    // Frees the old maps and computes new ones when dirty.
    void Prepare();
    // Luma from the input into the output size, chroma from half the input
    // into half the output; builds the maps first when dirty. Destination
    // planes hold GetOutputSize() squared (luma) and a quarter of that.
    bool Resample(const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3], const int dstStrides[3]);

    int GetStoredZoom() const { return m_zoom; }
    const std::vector<float>& GetLumaMapX() const { return m_lumaX; }
    const std::vector<float>& GetLumaMapY() const { return m_lumaY; }
    const std::vector<float>& GetChromaMapX() const { return m_chromaX; }
    const std::vector<float>& GetChromaMapY() const { return m_chromaY; }
    int GetBuildCount() const { return m_buildCount; }

private:
    void BuildMaps();
    template <class T>
    void Change(T& field, T value)
    {
        if (field != value) {
            field = value;
            m_dirty = true;
        }
    }

    int m_inputWidth = 0;
    int m_inputHeight = 0;
    // The size the maps were built for (the output is square).
    int m_outputWidth = 0;
    int m_outputHeight = 0;
    int m_pan = 0;
    int m_tilt = 0;
    int m_requestedHeight = 0;
    int m_requestedWidth = 0;
    int m_zoom = kMinZoom;
    bool m_invert = false;
    bool m_dirty = true;
    std::vector<float> m_lumaX;
    std::vector<float> m_lumaY;
    std::vector<float> m_chromaX;
    std::vector<float> m_chromaY;
    int m_buildCount = 0;
};

// A dewarped picture packed into one buffer: luma (stride = width), then the
// two chroma planes (stride = width / 2).
struct CDewarpedPicture {
    int width = 0;
    int height = 0;
    BYTE* planes[3] = {};
    int strides[3] = {};
};

// The fisheye transformations of one camera view. Per drawn frame the
// surface calls the setters, Prepare, then DewarpInto (or Apply).
class CFisheyeDewarper {
public:
    enum Mode { kModeNone = 0, kModePerspective = 1, kModePanorama = 2 };

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetInputSize(int width, int height);
    void SetOutputSize(int width, int height);
    void SetPan(int pan);
    void SetTilt(int tilt);
    void SetZoom(int zoom);
    void SetInvert(bool invert);
    // Rebuilds the perspective maps when they are dirty.
    void Prepare();

    // Mode 0: the requested size; 1: the perspective's square output; 2: the
    // panorama's output; other modes 0.
    int GetOutputWidth() const;
    int GetOutputHeight() const;
    // Bytes of the packed dewarped picture of the output size.
    size_t GetOutputBufferSize() const;

    // Resamples the source planes into destination planes of the output size.
    // Mode 0 (and any other) does nothing and gives false.
    bool Apply(const BYTE* const src[3], const int srcStrides[3], BYTE* const dst[3], const int dstStrides[3]);
    // Grows the work buffer (never shrinks it) to the output size, dewarps
    // into it and describes the packed picture. False when nothing was
    // dewarped (mode 0, no output or no input).
    bool DewarpInto(const BYTE* const src[3], const int srcStrides[3], std::vector<BYTE>& work,
                    CDewarpedPicture& out);

    const CFisheyeToPanorama& GetLumaPanorama() const { return m_lumaPanorama; }
    const CFisheyeToPanorama& GetChromaPanorama() const { return m_chromaPanorama; }
    const CFisheyeToPerspective& GetPerspective() const { return m_perspective; }

private:
    int m_mode = kModeNone;
    int m_requestedWidth = 0;
    int m_requestedHeight = 0;
    CFisheyeToPanorama m_lumaPanorama;
    CFisheyeToPanorama m_chromaPanorama;
    CFisheyeToPerspective m_perspective;
};
