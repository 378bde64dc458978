#include "client/media/JpegDecoder.h"

#include "client/media/PlanarPicture.h"
#include "platform/media/ImagePlane.h"

#include <algorithm>
#include <cstring>
#include <new>

using namespace imagekit;

namespace {

constexpr BYTE kSof0 = 0xC0;
constexpr BYTE kDht = 0xC4;
constexpr BYTE kDqt = 0xDB;
constexpr BYTE kDri = 0xDD;
constexpr BYTE kSos = 0xDA;
constexpr BYTE kEoi = 0xD9;

int Be16(const BYTE* p) { return (p[0] << 8) | p[1]; }
int RoundUp(int v, int m) { return (v + m - 1) / m * m; }
int DivUp(int v, int d) { return (v + d - 1) / d; }

bool IsStandalone(BYTE code) { return code == 0x01 || (code >= 0xD0 && code <= 0xD8); }

struct FrameInfo {
  int width = 0;
  int height = 0;
  int count = 0;
  struct {
    int id, h, v, quant;
  } comp[3] = {};
};

// SOF0 body (after the length field); 'length' includes the length field.
bool ParseFrameHeader(const BYTE* p, int length, FrameInfo& f) {
  if (length < 8) return false;
  if (p[0] != 8) return false;  // sample precision: 8-bit only
  f.height = Be16(p + 1);
  f.width = Be16(p + 3);
  f.count = p[5];
  if (f.count != 1 && f.count != 3) return false;
  if (length != 8 + 3 * f.count) return false;
  // Height 0 (size given later by DNL) is not supported.
  if (f.width == 0 || f.height == 0) return false;
  for (int i = 0; i < f.count; ++i) {
    const BYTE* c = p + 6 + 3 * i;
    f.comp[i].id = c[0];
    f.comp[i].h = std::max(c[1] >> 4, 1);
    f.comp[i].v = std::max(c[1] & 15, 1);
    f.comp[i].quant = c[2];
    if (f.comp[i].quant > 3) return false;
  }
  return true;
}

// Walks the segments from just after SOI. 'visit' gets (code, body, length)
// for every segment with a length and answers whether to go on.
template <typename Visit>
bool WalkSegments(const BYTE* data, std::size_t size, std::size_t& pos, Visit&& visit) {
  while (pos < size) {
    if (data[pos] != 0xFF) {
      ++pos;  // garbage between segments
      continue;
    }
    while (pos < size && data[pos] == 0xFF) ++pos;  // fill bytes
    if (pos >= size) return false;
    const BYTE code = data[pos++];
    if (code == 0x00 || IsStandalone(code) || code == kEoi) {
      if (!visit(code, data + pos, 0)) return true;
      continue;
    }
    if (pos + 2 > size) return false;
    const int length = Be16(data + pos);
    if (length < 2 || pos + static_cast<std::size_t>(length) > size) return false;
    const std::size_t body = pos + 2;
    pos += static_cast<std::size_t>(length);
    if (!visit(code, data + body, length)) return true;
  }
  return false;
}

}  // namespace

CJpegDecoder::CJpegDecoder() = default;
CJpegDecoder::~CJpegDecoder() = default;

bool CJpegDecoder::GetImageSize(const BYTE* data, std::size_t size, int& width, int& height) {
  width = height = 0;
  if (!data || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  std::size_t pos = 2;
  bool found = false;
  bool ok = true;
  const bool ended = WalkSegments(data, size, pos, [&](BYTE code, const BYTE* body, int length) {
    if (code == kEoi) {
      found = true;
      return false;
    }
    if (code != kSof0) return true;
    FrameInfo f;
    ok = ParseFrameHeader(body, length, f);
    if (ok) {
      width = RoundUp(f.width, 8);
      height = RoundUp(f.height, 8);
    }
    found = true;
    return false;
  });
  if (!ended || !found || !ok) {
    width = height = 0;
    return false;
  }
  return true;
}

bool CJpegDecoder::DecodeToPlanes(const BYTE* data, std::size_t size, int& width, int& height,
                                  BYTE* const planes[3], const int strides[3], DWORD markValue, int scale) {
  width = height = 0;
  m_mark.Reset(markValue);
  m_markResult = true;
  if (scale != 1 || !data || size < 2 || data[0] != 0xFF || data[1] != 0xD8) return false;
  if (!Parse(data, size, planes, strides)) return false;
  width = m_width;
  height = m_height;
  return true;
}

bool CJpegDecoder::Parse(const BYTE* data, std::size_t size, BYTE* const planes[3], const int strides[3]) {
  std::fill(std::begin(m_quantDefined), std::end(m_quantDefined), false);
  for (auto& t : m_dc) t.Reset();
  for (auto& t : m_ac) t.Reset();
  m_huffmanSeen = false;
  m_frameSeen = false;
  m_scanned = 0;
  m_prepared = false;
  m_restartInterval = 0;

  std::size_t pos = 2;
  bool ok = true;
  bool finished = false;
  while (ok && !finished) {
    BYTE segment = 0;
    const BYTE* body = nullptr;
    int length = 0;
    // Stop at the next segment of interest; SOS needs the position after
    // its header to start the entropy-coded data.
    const bool stopped = WalkSegments(data, size, pos, [&](BYTE code, const BYTE* b, int len) {
      if (code != kSof0 && code != kDht && code != kDqt && code != kDri && code != kSos && code != kEoi) {
        return true;
      }
      segment = code;
      body = b;
      length = len;
      return false;
    });
    if (!stopped) return false;
    switch (segment) {
      case kSof0:
        ok = ReadFrameHeader(body, length);
        break;
      case kDht:
        ok = ReadHuffmanTables(body, length);
        break;
      case kDqt:
        ok = ReadQuantTables(body, length);
        break;
      case kDri:
        ok = length == 4;
        if (ok) m_restartInterval = Be16(body);
        break;
      case kSos: {
        if (!m_frameSeen) return false;
        if (!m_huffmanSeen) {
          const auto load = [](JpegHuffmanDecoder& t, JpegStdTable which) {
            const auto& s = JpegStandardHuffman(which);
            return t.Build(s.counts, s.values, s.valueCount);
          };
          ok = load(m_dc[0], JpegStdTable::DcLuma) && load(m_dc[1], JpegStdTable::DcChroma) &&
               load(m_ac[0], JpegStdTable::AcLuma) && load(m_ac[1], JpegStdTable::AcChroma);
        }
        int scanComps[4] = {};
        int scanCount = 0;
        ok = ok && PrepareComponents(planes, strides) && ReadScanHeader(body, length, scanComps, scanCount) &&
             DecodeScan(data, size, pos, scanComps, scanCount);
        if (ok) {
          for (int i = 0; i < scanCount; ++i) m_scanned |= 1u << scanComps[i];
        }
        break;
      }
      case kEoi:
        finished = true;
        break;
      default:
        break;
    }
  }
  // Every component needs its scan: a file of one scan per component that
  // lacks one would leave that plane as the caller's buffer held it.
  if (!ok || !m_frameSeen || m_scanned != (1u << m_componentCount) - 1) return false;
  Finish(planes, strides);
  return true;
}

bool CJpegDecoder::ReadFrameHeader(const BYTE* p, int length) {
  // A second frame header would change the geometry under planes that are
  // already being written.
  if (m_frameSeen) return false;
  FrameInfo f;
  if (!ParseFrameHeader(p, length, f)) return false;
  m_frameWidth = f.width;
  m_frameHeight = f.height;
  m_width = RoundUp(f.width, 8);
  m_height = RoundUp(f.height, 8);
  m_componentCount = f.count;
  // The factors stay as the header gives them: an interleaved MCU holds
  // h x v blocks of each component, so 2x1, 2x1, 2x1 is a 16 x 8 MCU of six
  // blocks, not three blocks of 8 x 8. Only the ratios decide the reduction.
  m_maxH = m_maxV = 1;
  for (int i = 0; i < f.count; ++i) {
    Component& c = m_comp[i];
    c = Component{};
    c.id = f.comp[i].id;
    c.h = f.comp[i].h;
    c.v = f.comp[i].v;
    c.quant = f.comp[i].quant;
    m_maxH = std::max(m_maxH, c.h);
    m_maxV = std::max(m_maxV, c.v);
  }
  // Luma is written at the output's full size and never enlarged: a chroma
  // component sampled finer than luma would leave part of the luma plane
  // unwritten.
  if (m_comp[0].h != m_maxH || m_comp[0].v != m_maxV) return false;
  for (int i = 0; i < f.count; ++i) {
    m_comp[i].width = m_comp[i].h * m_width / m_maxH;
    m_comp[i].height = m_comp[i].v * m_height / m_maxV;
  }
  m_frameSeen = true;
  return true;
}

bool CJpegDecoder::ReadHuffmanTables(const BYTE* p, int length) {
  int remaining = length - 2;
  while (remaining > 0) {
    if (remaining < 17) return false;
    const int tc = p[0];
    const int id = tc & 15;
    if (id > 3) return false;
    int total = 0;
    for (int i = 0; i < 16; ++i) total += p[1 + i];
    if (17 + total > remaining) return false;
    JpegHuffmanDecoder& table = (tc & 0x10) ? m_ac[id] : m_dc[id];
    if (!table.Build(p + 1, p + 17, total)) return false;
    p += 17 + total;
    remaining -= 17 + total;
  }
  m_huffmanSeen = true;
  return true;
}

bool CJpegDecoder::ReadQuantTables(const BYTE* p, int length) {
  const int count = (length - 2) / 65;
  for (int t = 0; t < count; ++t, p += 65) {
    const int pq = p[0];
    if (pq > 3) return false;  // 16-bit tables or ids above 3
    WORD quant[64];
    for (int k = 0; k < 64; ++k) quant[kJpegZigZag[k]] = p[1 + k];
    JpegBuildIdctTable(quant, m_idct[pq]);
    m_quantDefined[pq] = true;
  }
  return true;
}

// Chooses, once per frame, how each component reaches the 4:2:0 output:
// luma as it is, chroma reduced by 2 x its sampling / the luma sampling.
// Luma has the frame's largest factors (checked with the frame header), so
// a chroma reduction is 1 or 2 per direction; the ratio must divide evenly.
bool CJpegDecoder::PrepareComponents(BYTE* const planes[3], const int strides[3]) {
  if (!planes || !strides || !planes[0] || !planes[1] || !planes[2]) return false;
  if (m_prepared) return true;
  const Component& luma = m_comp[0];
  for (int i = 0; i < m_componentCount; ++i) {
    Component& c = m_comp[i];
    if (i > 0) {
      // Luma 3 against chroma 2 would put chroma at the wrong scale.
      if ((2 * c.h) % luma.h != 0 || (2 * c.v) % luma.v != 0) return false;
      c.rx = 2 * c.h / luma.h;
      c.ry = 2 * c.v / luma.v;
    } else {
      c.rx = c.ry = 1;
    }
    // Block modes: 8 x 8 (4:2:0 chroma), 8 x 4 (4:2:2), 4 x 4 (4:4:4).
    // 4:1:1 (0) and 4:4:0 (2 across, 1 down) have none.
    const bool mode = (c.rx == 1 && c.ry == 1) || (c.rx == 1 && c.ry == 2) || (c.rx == 2 && c.ry == 2);
    if (!mode) return false;
    c.shiftX = c.rx - 1;
    c.shiftY = c.ry - 1;
    const int planeWidth = i == 0 ? m_width : m_width / 2;
    const int planeHeight = i == 0 ? m_height : m_height / 2;
    c.outWidth = std::min(DivUp(c.width, c.rx), planeWidth);
    c.outHeight = std::min(DivUp(c.height, c.ry), planeHeight);
    c.plane = planes[i];
    c.stride = strides[i];
  }
  m_prepared = true;
  return true;
}

bool CJpegDecoder::ReadScanHeader(const BYTE* p, int length, int scanComps[4], int& scanCount) {
  if (length < 6) return false;
  const int ns = p[0];
  if (length != 2 * ns + 6) return false;
  if (ns != 1 && ns != m_componentCount) return false;
  int blocks = 0;
  for (int i = 0; i < ns; ++i) {
    const int id = p[1 + 2 * i];
    const int tables = p[2 + 2 * i];
    int index = 0;
    for (int k = 0; k < m_componentCount; ++k) {
      if (m_comp[k].id == id) index = k;
    }
    Component& c = m_comp[index];
    c.dc = tables >> 4;
    c.ac = tables & 15;
    if (c.dc > 3 || c.ac > 3 || !m_dc[c.dc].IsBuilt() || !m_ac[c.ac].IsBuilt()) return false;
    if (!m_quantDefined[c.quant]) return false;
    scanComps[i] = index;
    blocks += ns == 1 ? 1 : c.h * c.v;
  }
  if (blocks > 6) return false;
  const BYTE* tail = p + 1 + 2 * ns;
  if (tail[0] != 0 || tail[1] != 63 || tail[2] != 0) return false;  // baseline sequential only
  scanCount = ns;
  return true;
}

bool CJpegDecoder::DecodeBlockInto(JpegBitReader& reader, Component& c, int sx, int sy) {
  alignas(32) short coef[64];
  std::memset(coef, 0, sizeof coef);  // a constant-size memset becomes vector stores
  int last = 0;
  if (!reader.DecodeBlock(m_dc[c.dc], m_ac[c.ac], c.predictor, coef, last)) return false;
  if (m_mark.Active()) {
    const bool passed = m_mark.Check(coef);
    m_markResult = m_markResult && passed;
  }
  const int ox = sx >> c.shiftX;
  const int oy = sy >> c.shiftY;
  if (ox >= c.outWidth || oy >= c.outHeight) return true;  // padding beyond the picture
  const int bw = 8 >> c.shiftX;
  const int bh = 8 >> c.shiftY;
  const JpegIdctTable& table = m_idct[c.quant];
  if (ox + bw <= c.outWidth && oy + bh <= c.outHeight) {
    JpegIdctReduced(coef, last, table, c.rx, c.ry, c.plane + static_cast<std::ptrdiff_t>(oy) * c.stride + ox,
                    c.stride);
    return true;
  }
  BYTE block[64];
  JpegIdctReduced(coef, last, table, c.rx, c.ry, block, 8);
  const int w = std::min(bw, c.outWidth - ox);
  const int h = std::min(bh, c.outHeight - oy);
  for (int row = 0; row < h; ++row) {
    std::memcpy(c.plane + static_cast<std::ptrdiff_t>(oy + row) * c.stride + ox, block + row * 8,
                static_cast<std::size_t>(w));
  }
  return true;
}

bool CJpegDecoder::DecodeScan(const BYTE* data, std::size_t size, std::size_t& pos, const int scanComps[4],
                              int scanCount) {
  const BYTE* end = data + size;
  JpegBitReader reader;
  reader.Start(data + pos, end);
  for (int i = 0; i < scanCount; ++i) m_comp[scanComps[i]].predictor = 0;

  int mcusX, mcusY;
  if (scanCount == 1) {
    // A single-component scan is not interleaved: one block per MCU over
    // the component's own extent.
    const Component& c = m_comp[scanComps[0]];
    mcusX = DivUp(DivUp(m_frameWidth * c.h, m_maxH), 8);
    mcusY = DivUp(DivUp(m_frameHeight * c.v, m_maxV), 8);
  } else {
    mcusX = DivUp(m_frameWidth, 8 * m_maxH);
    mcusY = DivUp(m_frameHeight, 8 * m_maxV);
  }

  int sinceRestart = 0;
  for (int my = 0; my < mcusY; ++my) {
    for (int mx = 0; mx < mcusX; ++mx) {
      if (m_restartInterval && sinceRestart == m_restartInterval) {
        // Expect RSTn; the reader stops in front of markers, so the next
        // marker from its position is the one that ends the interval. The
        // interval's blocks must have come from its own data.
        if (reader.RanOut()) return false;
        const BYTE* p = reader.Position();
        while (p + 1 < end && !(p[0] == 0xFF && p[1] != 0x00 && p[1] != 0xFF)) ++p;
        if (p + 1 >= end || p[1] < 0xD0 || p[1] > 0xD7) return false;
        reader.Restart(p + 2);
        for (int i = 0; i < scanCount; ++i) m_comp[scanComps[i]].predictor = 0;
        sinceRestart = 0;
      }
      if (scanCount == 1) {
        if (!DecodeBlockInto(reader, m_comp[scanComps[0]], mx * 8, my * 8)) return false;
      } else {
        for (int i = 0; i < scanCount; ++i) {
          Component& c = m_comp[scanComps[i]];
          for (int by = 0; by < c.v; ++by) {
            for (int bx = 0; bx < c.h; ++bx) {
              if (!DecodeBlockInto(reader, c, (mx * c.h + bx) * 8, (my * c.v + by) * 8)) return false;
            }
          }
        }
      }
      ++sinceRestart;
    }
    // Data that stops early (its end, EOI, any marker) would otherwise be
    // decoded as zero bits to the last row.
    if (reader.RanOut()) return false;
  }
  pos = static_cast<std::size_t>(reader.Position() - data);
  return true;
}

void CJpegDecoder::Finish(BYTE* const planes[3], const int strides[3]) {
  if (m_componentCount == 1) {
    imagekit::FillPlane8(128, planes[1], strides[1], m_width / 2, m_height / 2);
    imagekit::FillPlane8(128, planes[2], strides[2], m_width / 2, m_height / 2);
  }
}

bool CJpegDecoder::DecodeToDib(const BYTE* data, std::size_t size, int& width, int& height, BYTE* dst,
                               DWORD markValue) {
  const int roomWidth = width;
  const int roomHeight = height;
  width = height = 0;
  m_markResult = true;
  int w = 0, h = 0;
  if (!dst || !GetImageSize(data, size, w, h) || w == 0 || h == 0) return false;
  if (w > roomWidth || h > roomHeight) return false;
  const int w32 = RoundUp(w, 32);
  const int h32 = RoundUp(h, 32);
  try {
    m_work.resize(static_cast<std::size_t>(w32) * h32 * 3 / 2 + 1000);
  } catch (const std::bad_alloc&) {
    return false;
  }
  BYTE* planes[3];
  int strides[3];
  Yv12PlaneSet(m_work.data(), w32, h32, planes, strides);
  int dw = 0, dh = 0;
  if (!DecodeToPlanes(data, size, dw, dh, planes, strides, markValue)) return false;
  const int stride = DibStride24(dw);
  const BYTE* const in[3] = {planes[0], planes[1], planes[2]};
  if (!Yv12ToBgr24(dw, dh, in, strides, dst + static_cast<std::ptrdiff_t>(stride) * (dh - 1), -stride)) {
    return false;
  }
  width = dw;
  height = dh;
  return true;
}
