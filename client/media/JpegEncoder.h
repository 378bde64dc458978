#pragma once
// Baseline JPEG encoder of the photos: JFIF 1.02, the Annex K tables scaled
// by quality, 4:2:2 sampling (MCUs of 16 x 8 pixels: two luma blocks, one Cb
// and one Cr block), optional photo mark in the quantised coefficients.
//
// Any picture size from 1 x 1 to 65535 x 65535 is encoded. Blocks that the
// picture only partly covers repeat its last column and row; a right luma
// block that lies wholly beyond the picture (a width that is a multiple of
// 8 but not of 16) is coded as mid-grey, with its chroma columns at 128.
//
// Not thread-safe: one encoder per thread.

#include "client/media/PhotoMark.h"
#include "platform/base/Types.h"
#include "platform/media/JpegKit.h"

#include <vector>

class CJpegEncoder {
 public:
  CJpegEncoder();
  ~CJpegEncoder();
  CJpegEncoder(const CJpegEncoder&) = delete;
  CJpegEncoder& operator=(const CJpegEncoder&) = delete;

  // A bottom-up BGR24 DIB (stride DibStride24(width)): converted to planar
  // 4:2:0, then Encode.
  bool EncodeBgr24(int quality, int width, int height, const BYTE* bits, BYTE* out, int& size, DWORD markValue);

  // Planes Y, Cb, Cr (chroma (width + 1) / 2 x (height + 1) / 2). 'size' is
  // the room of 'out' on entry and the file length on return (0 on
  // failure). Quality is clamped to 1..100.
  bool Encode(int quality, int width, int height, const BYTE* const planes[3], const int strides[3], BYTE* out,
              int& size, DWORD markValue);

  int Quality() const { return m_quality; }

 private:
  void Initialize();
  void SetQuality(int quality);
  bool WriteHeaders(BYTE*& pos, BYTE* end, int width, int height) const;
  bool WriteScan(BYTE*& pos, BYTE* end, int width, int height, const BYTE* const planes[3], const int strides[3]);

  bool m_initialized = false;
  int m_quality = 0;
  imagekit::JpegFdctTable m_fdct[2];
  BYTE m_dqt[2][64] = {};  // zig-zag order, as written
  imagekit::JpegHuffmanEncoder m_huffman[4];  // DC luma, AC luma, DC chroma, AC chroma
  CPhotoMark m_mark;
  std::vector<BYTE> m_work;
};
