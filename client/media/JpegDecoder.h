#pragma once
// Decoder of baseline JPEG (sequential DCT, Huffman coding, 8-bit samples)
// into planar 4:2:0 pictures, and from there into 24-bit bottom-up DIBs.
//
// Whatever the file's sampling (4:2:0, 4:2:2, 4:4:4, grey), the output is
// 4:2:0: chroma is reduced while it is decoded, and a grey picture gets
// neutral chroma. The MCU is laid out from the header's own sampling
// factors, so 2x1, 2x1, 2x1 decodes as the 4:4:4 picture it is. Picture
// sizes are rounded up to multiples of 8, as every block of the file is
// decoded. Files without DHT (common with cameras) use the standard tables
// of T.81 Annex K. Progressive, extended, lossless and 12-bit files, 4:1:1
// and 4:4:0 sampling, chroma sampled finer than luma, a component without
// a scan, and data that ends (at its end or at a marker) before the last
// block the frame header promises are refused: the call answers false and
// nothing is written outside the planes.
//
// The decoder keeps only tables and work buffers between calls: one object
// per thread; every call parses the data afresh.

#include "client/media/PhotoMark.h"
#include "platform/base/Types.h"
#include "platform/media/JpegKit.h"

#include <cstddef>
#include <memory>
#include <vector>

class CJpegDecoder {
 public:
  CJpegDecoder();
  ~CJpegDecoder();
  CJpegDecoder(const CJpegDecoder&) = delete;
  CJpegDecoder& operator=(const CJpegDecoder&) = delete;

  // The picture size of the first baseline frame header, each rounded up to
  // a multiple of 8; 0 x 0 with true for a stream that ends (EOI) before
  // any frame header; false without SOI or when the data end first.
  static bool GetImageSize(const BYTE* data, std::size_t size, int& width, int& height);

  // Decodes into the caller's planes: luma of width x height and two chroma
  // planes (Cb, then Cr) of (width / 2) x (height / 2), sizes as reported by
  // GetImageSize. With a non-zero mark value every block is tested for the
  // photo mark; MarkResult() tells the outcome. Only scale 1 exists.
  bool DecodeToPlanes(const BYTE* data, std::size_t size, int& width, int& height, BYTE* const planes[3],
                      const int strides[3], DWORD markValue = 0, int scale = 1);

  // Decodes into a bottom-up BGR24 DIB (stride DibStride24(width)). On entry
  // width and height give the room of dst, in pixels; the picture must fit.
  // On return they are the picture's size.
  bool DecodeToDib(const BYTE* data, std::size_t size, int& width, int& height, BYTE* dst, DWORD markValue = 0);

  // True when the last decode found the photo mark in every block, or no
  // check was asked for.
  bool MarkResult() const { return m_markResult; }

 private:
  struct Component {
    int id = 0;
    int h = 1, v = 1;      // sampling factors as the frame header gives them
    int quant = 0;         // quantisation table id
    int dc = 0, ac = 0;    // Huffman table ids of the current scan
    int width = 0;         // component size in samples (before reduction)
    int height = 0;
    int rx = 1, ry = 1;    // reduction while decoding (1 or 2)
    int shiftX = 0, shiftY = 0;  // log2 of rx and ry
    BYTE* plane = nullptr; // where the blocks go
    int stride = 0;
    int outWidth = 0;      // bounds of 'plane' in samples
    int outHeight = 0;
    int predictor = 0;
  };

  bool Parse(const BYTE* data, std::size_t size, BYTE* const planes[3], const int strides[3]);
  bool ReadFrameHeader(const BYTE* p, int length);
  bool ReadHuffmanTables(const BYTE* p, int length);
  bool ReadQuantTables(const BYTE* p, int length);
  bool PrepareComponents(BYTE* const planes[3], const int strides[3]);
  bool ReadScanHeader(const BYTE* p, int length, int scanComps[4], int& scanCount);
  bool DecodeScan(const BYTE* data, std::size_t size, std::size_t& pos, const int scanComps[4], int scanCount);
  bool DecodeBlockInto(imagekit::JpegBitReader& reader, Component& c, int sx, int sy);
  void Finish(BYTE* const planes[3], const int strides[3]);

  // Tables, kept between calls.
  imagekit::JpegHuffmanDecoder m_dc[4];
  imagekit::JpegHuffmanDecoder m_ac[4];
  imagekit::JpegIdctTable m_idct[4];
  bool m_quantDefined[4] = {};
  bool m_huffmanSeen = false;

  // Frame state of the current decode.
  int m_width = 0;  // rounded up to multiples of 8
  int m_height = 0;
  int m_frameWidth = 0;  // as the frame header gives it
  int m_frameHeight = 0;
  bool m_prepared = false;
  int m_componentCount = 0;
  int m_maxH = 1, m_maxV = 1;
  Component m_comp[3];
  bool m_frameSeen = false;
  unsigned m_scanned = 0;  // bit i: component i has had its scan
  int m_restartInterval = 0;

  CPhotoMark m_mark;
  bool m_markResult = true;

  std::vector<BYTE> m_work;     // the planar picture behind DecodeToDib
};
