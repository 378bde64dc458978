#pragma once
// CImageScaler: resizes a planar 4:2:0 picture plane by plane and, on
// request, converts the result to 24-bit or 32-bit BGR. The renderers keep
// one scaler each and call it for every cell they draw: its buffers only grow, so a
// renderer scaling many cells per second allocates nothing once it has seen
// its largest picture. Not thread-safe; one scaler per renderer.

#include "client/media/NearestPlanePicker.h"
#include "platform/base/Types.h"
#include "platform/media/ImagePlane.h"

#include <vector>

class CImageScaler {
 public:
  CImageScaler() = default;
  virtual ~CImageScaler();
  CImageScaler(const CImageScaler&) = delete;
  CImageScaler& operator=(const CImageScaler&) = delete;

  // Luma srcWidth x srcHeight to dstWidth x dstHeight, the two chroma planes
  // from the integer halves of the source size to those of the target size.
  // Nothing happens when a target or source size is not above 0.
  void Resize(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3], int dstWidth,
              int dstHeight, BYTE* const dstPlanes[3], const int dstStrides[3], BOOL smooth);

  // Resize into an own planar picture of the target size, then convert it
  // to BGR into dst. The stride may be negative: a bottom-up target with dst
  // pointing at the picture's top row, the last row in memory.
  void ScaleToBgr(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                  int dstWidth, int dstHeight, BYTE* dst, int dstStride, BOOL smooth);
  // The same into 32-bit pixels (B, G, R, 0xFF): the form a screen takes
  // without converting again. Without smoothing, for an even source size of
  // at most four times the target's pixels, the source is converted first
  // and its pixels picked nearest-neighbour, so chroma edges may fall one
  // target pixel apart from ScaleToBgr's.
  void ScaleToBgr32(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                    int dstWidth, int dstHeight, BYTE* dst, int dstStride, BOOL smooth);
  // ScaleToBgr32 onto dstWidth x dstHeight of which only the top-left
  // clipWidth x clipHeight pixels are written (a cell of odd size in a
  // window, scaled to its even-rounded size): the same pixels there, nothing
  // beyond. Nothing happens for a clip outside 1 .. the target size.
  void ScaleToBgr32Part(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                        int dstWidth, int dstHeight, int clipWidth, int clipHeight, BYTE* dst, int dstStride,
                        BOOL smooth);

  // Nearest neighbour; with smooth, super-sampling for reductions below 0.3
  // in both directions, linear interpolation otherwise.
  static imagekit::Interpolation InterpolationFor(int srcWidth, int srcHeight, int dstWidth, int dstHeight,
                                                  BOOL smooth);

 private:
  struct CPlanes {
    const BYTE* planes[3];
    int strides[3];
  };
  // Resizes into the intermediate planar picture (chroma planes of the
  // rounded-up half size) and describes it.
  CPlanes ResizeToPicture(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                          int dstWidth, int dstHeight, BOOL smooth);
  void ResizePlanes(int srcWidth, int srcHeight, const BYTE* const srcPlanes[3], const int srcStrides[3],
                    int dstWidth, int dstHeight, int dstChromaWidth, int dstChromaHeight, BYTE* const dstPlanes[3],
                    const int dstStrides[3], BOOL smooth);

  std::vector<BYTE> m_picture;     // the intermediate planar picture of ScaleToBgr
  std::vector<BYTE> m_pixels;      // the source converted to 32 bits, ScaleToBgr32 without smoothing
  std::vector<BYTE> m_lumaWork;    // work buffer of the luma resize
  std::vector<BYTE> m_chromaWork;  // work buffer of the chroma resizes
  CNearestPlanePicker m_lumaPicker;    // nearest-neighbour reductions of the luma plane
  CNearestPlanePicker m_chromaPicker;  // and of the two chroma planes
};
