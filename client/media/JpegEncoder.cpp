/*
 * Encodes pictures as baseline JPEG into a buffer of fixed size. BGR input is first turned into
 * planar 4:2:0 in a work buffer; planar input enters directly at Encode. Encode prepares the
 * tables, then writes headers, one interleaved scan and the end marker, with a single write
 * position handed from step to step. The headers and the scan draw on the same quantisation and
 * Huffman tables, so these must not change between the two.
 */
#include "client/media/JpegEncoder.h"

#include "client/media/PlanarPicture.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace imagekit;

namespace {

constexpr int kMaxDimension = 65535;

// Bounded writer of the header segments.
class SegmentWriter {
 public:
  // The position is held by reference, so each byte written also moves the caller's pointer and
  // the scan starts right behind the headers.
  SegmentWriter(BYTE*& pos, BYTE* end) : m_pos(pos), m_end(end) {}
  void Byte(int b) {
    if (m_pos >= m_end) {
      // Once cleared, the flag stays false, so a single Ok() after the last segment covers every
      // write before it.
      m_ok = false;
      return;
    }
    *m_pos++ = static_cast<BYTE>(b);
  }
  // JPEG stores 16-bit values high byte first.
  void Word(int w) {
    Byte(w >> 8);
    Byte(w & 0xFF);
  }
  void Bytes(const BYTE* p, int n) {
    for (int i = 0; i < n; ++i) Byte(p[i]);
  }
  bool Ok() const { return m_ok; }

 private:
  BYTE*& m_pos;
  BYTE* m_end;
  bool m_ok = true;
};

// This order fixes the layout of m_huffman: for table class t, entry 2t is DC and 2t + 1 is AC.
// WriteScan and kClassIds rely on it.
const JpegHuffmanSpec& Spec(int i) {
  static constexpr JpegStdTable kOrder[4] = {JpegStdTable::DcLuma, JpegStdTable::AcLuma, JpegStdTable::DcChroma,
                                             JpegStdTable::AcChroma};
  return JpegStandardHuffman(kOrder[i]);
}

}  // namespace

CJpegEncoder::CJpegEncoder() = default;
CJpegEncoder::~CJpegEncoder() = default;

void CJpegEncoder::Initialize() {
  if (m_initialized) return;
  for (int i = 0; i < 4; ++i) m_huffman[i].Build(Spec(i).counts, Spec(i).values, Spec(i).valueCount);
  // Zero lies outside the clamped range 1..100, so the SetQuality call below cannot take its early
  // return and the tables do get built.
  m_quality = 0;
  SetQuality(75);
  m_initialized = true;
}

void CJpegEncoder::SetQuality(int quality) {
  quality = std::clamp(quality, 1, 100);
  // The tables depend on quality alone, so repeated pictures of one quality reuse them.
  if (quality == m_quality) return;
  m_quality = quality;
  const BYTE* bases[2] = {kJpegLumaQuant, kJpegChromaQuant};
  for (int t = 0; t < 2; ++t) {
    BYTE natural[64];
    JpegScaleQuantTable(bases[t], quality, natural);
    // The file wants the table in zig-zag order, while the forward DCT table is built from the
    // natural order.
    for (int k = 0; k < 64; ++k) m_dqt[t][k] = natural[kJpegZigZag[k]];
    JpegBuildFdctTable(natural, m_fdct[t]);
  }
}

bool CJpegEncoder::EncodeBgr24(int quality, int width, int height, const BYTE* bits, BYTE* out, int& size,
                               DWORD markValue) {
  if (!bits || width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) {
    size = 0;
    return false;
  }
  // Rounding up gives an odd last column or row its own chroma sample: a width of 5 has 3 chroma
  // columns.
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  try {
    m_work.resize(luma + 2 * static_cast<std::size_t>(cw) * ch);
  } catch (const std::bad_alloc&) {
    size = 0;
    return false;
  }
  if (!Bgr24ToYv12(width, height, bits, m_work.data())) {
    size = 0;
    return false;
  }
  // The three planes lie back to back without row padding, so each stride equals its plane's
  // width.
  const BYTE* const planes[3] = {m_work.data(), m_work.data() + luma, m_work.data() + luma + std::size_t(cw) * ch};
  const int strides[3] = {width, cw, cw};
  return Encode(quality, width, height, planes, strides, out, size, markValue);
}

bool CJpegEncoder::Encode(int quality, int width, int height, const BYTE* const planes[3], const int strides[3],
                          BYTE* out, int& size, DWORD markValue) {
  // The room must be read before size is zeroed; from there every early return reports a length of
  // 0.
  const int room = size;
  size = 0;
  if (!out || room <= 0 || !planes || !planes[0] || !planes[1] || !planes[2]) return false;
  if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return false;
  Initialize();
  SetQuality(quality);
  m_mark.Reset(markValue);
  BYTE* pos = out;
  BYTE* end = out + room;
  if (!WriteHeaders(pos, end, width, height)) return false;
  if (!WriteScan(pos, end, width, height, planes, strides)) return false;
  // The scan may fill the buffer to its end, so the two bytes of the end marker need their own
  // check.
  if (end - pos < 2) return false;
  *pos++ = 0xFF;
  *pos++ = 0xD9;
  size = static_cast<int>(pos - out);
  return true;
}

bool CJpegEncoder::WriteHeaders(BYTE*& pos, BYTE* end, int width, int height) const {
  SegmentWriter w(pos, end);
  w.Word(0xFFD8);
  // APP0: JFIF 1.02, no units, 72 x 72, no thumbnail.
  static constexpr BYTE kJfif[] = {'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 72, 0, 72, 0, 0};
  w.Word(0xFFE0);
  w.Word(16);
  w.Bytes(kJfif, sizeof kJfif);
  for (int t = 0; t < 2; ++t) {
    w.Word(0xFFDB);
    // 2 length bytes + 1 table id + 64 entries.
    w.Word(67);
    w.Byte(t);
    w.Bytes(m_dqt[t], 64);
  }
  int values = 0;
  for (int i = 0; i < 4; ++i) values += Spec(i).valueCount;
  w.Word(0xFFC4);
  // One segment carries all four tables: 2 length bytes + 4 x (1 class and id byte + 16 counts) =
  // 70, plus the values. The standard tables have 12 + 162 + 12 + 162 = 348 values, giving 418.
  w.Word(70 + values);
  // The high digit is the class (0 DC, 1 AC) and the low digit the table id, in the order of
  // Spec().
  static constexpr BYTE kClassIds[4] = {0x00, 0x10, 0x01, 0x11};
  for (int i = 0; i < 4; ++i) {
    w.Byte(kClassIds[i]);
    w.Bytes(Spec(i).counts, 16);
    w.Bytes(Spec(i).values, Spec(i).valueCount);
  }
  // SOF0: 8-bit, three components; luma 2 x 1 with table 0, chroma 1 x 1
  // with table 1.
  w.Word(0xFFC0);
  w.Word(8 + 3 * 3);
  w.Byte(8);
  w.Word(height);
  w.Word(width);
  w.Byte(3);
  // Triples of component id, sampling factors and quantisation table; 0x21 means 2 across and 1
  // down.
  static constexpr BYTE kComponents[] = {1, 0x21, 0, 2, 0x11, 1, 3, 0x11, 1};
  w.Bytes(kComponents, sizeof kComponents);
  w.Word(0xFFDA);
  w.Word(6 + 2 * 3);
  // After the count come pairs of component id and Huffman tables, DC in the high digit and AC in
  // the low one. The closing 0, 63, 0 is the full coefficient range that baseline requires.
  static constexpr BYTE kScan[] = {3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0};
  w.Bytes(kScan, sizeof kScan);
  return w.Ok();
}

bool CJpegEncoder::WriteScan(BYTE*& pos, BYTE* end, int width, int height, const BYTE* const planes[3],
                             const int strides[3]) {
  JpegBitWriter writer(pos, end);
  const int cw = (width + 1) / 2;
  const int ch = (height + 1) / 2;
  const int mcuCols = (width + 15) / 16;
  const int mcuRows = (height + 7) / 8;
  // DC values are coded as differences within a component, so each keeps its own predictor for the
  // whole scan; no restart markers are written that would reset it.
  int predictors[3] = {0, 0, 0};
  alignas(16) BYTE block[64];
  alignas(16) short coef[64];
  float unrounded[64];

  const auto code = [&](int component, int table) {
    // The mark has to go in before the block is coded, or the written coefficients would lack it.
    m_mark.Embed(coef, unrounded[0]);
    writer.EncodeBlock(m_huffman[table * 2], m_huffman[table * 2 + 1], predictors[component], coef);
  };

  for (int my = 0; my < mcuRows; ++my) {
    const int y = my * 8;
    for (int mx = 0; mx < mcuCols; ++mx) {
      const int x = mx * 16;
      const bool rightOutside = x + 8 >= width;
      for (int b = 0; b < 2; ++b) {
        const int bx = x + 8 * b;
        if (bx >= width) {
          // The MCU must still hold two luma blocks. With width 24 the second MCU starts at 16 and
          // its right block at 24, wholly outside. All-zero coefficients decode to mid-grey, and
          // unrounded is cleared too because the mark step reads it.
          std::fill(std::begin(coef), std::end(coef), short{0});
          std::fill(std::begin(unrounded), std::end(unrounded), 0.0f);
        } else if (bx + 8 <= width && y + 8 <= height) {
          JpegFdctQuant8x8(planes[0] + static_cast<std::ptrdiff_t>(y) * strides[0] + bx, strides[0], m_fdct[0], coef,
                           unrounded);
        } else {
          // An edge block is gathered with clamped coordinates so that nothing beyond the plane is
          // read. With width 20, the block at 16 takes columns 16 to 19 and repeats column 19 four
          // times.
          for (int r = 0; r < 8; ++r) {
            const BYTE* row = planes[0] + static_cast<std::ptrdiff_t>(std::min(y + r, height - 1)) * strides[0];
            for (int c = 0; c < 8; ++c) block[r * 8 + c] = row[std::min(bx + c, width - 1)];
          }
          JpegFdctQuant8x8(block, 8, m_fdct[0], coef, unrounded);
        }
        code(0, 0);
      }
      // Chroma: the 8 x 4 region of the 4:2:0 planes under this MCU, every
      // row used twice to make 4:2:2.
      const int cx = mx * 8;
      const int cy = my * 4;
      for (int p = 1; p <= 2; ++p) {
        for (int r = 0; r < 8; ++r) {
          // r / 2 gives each chroma row twice, and the clamp covers the bottom edge: height 9 has
          // 5 chroma rows, so the second MCU row starts at row 4 and uses it for all eight lines.
          const BYTE* row = planes[p] + static_cast<std::ptrdiff_t>(std::min(cy + r / 2, ch - 1)) * strides[p];
          for (int c = 0; c < 8; ++c) {
            // Columns 4 to 7 lie under the right luma block, so they turn neutral when that block
            // is outside.
            block[r * 8 + c] = (rightOutside && c >= 4) ? 128 : row[std::min(cx + c, cw - 1)];
          }
        }
        JpegFdctQuant8x8(block, 8, m_fdct[1], coef, unrounded);
        code(p, 1);
      }
    }
    // Checking once per MCU row ends the work early when the buffer is full.
    if (!writer.Ok()) return false;
  }
  writer.Flush();
  // Flushing can itself write bytes, so the room is checked again before the new position goes
  // back to the caller.
  if (!writer.Ok()) return false;
  pos = writer.Position();
  return true;
}
