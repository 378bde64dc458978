/*
 * Turns JPEG entropy-coded data into samples and back. On decoding, a built Huffman table pair and
 * the bit reader fill one block of row-major coefficients, and an inverse DCT then writes samples
 * at full or reduced size, picking AVX2, SSE2 or scalar code by the active instruction set. On
 * encoding, a forward DCT yields quantised coefficients that the bit writer codes with its own
 * tables. Tables have to be built before blocks pass through. The caller holds the DC predictor
 * and hands it from block to block, while reader and writer keep leftover bits between calls.
 */
#include "platform/media/JpegKit.h"

#include "platform/media/JpegIdct1d.h"
#include "platform/media/JpegIdctAvx2.h"
#include "platform/media/KitCpu.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace imagekit {

// Maps a position in the coded scan to a row-major index: position 2 gives 8, which is row 1,
// column 0. Both block coders go through it, so coefficients outside the bit stream are in
// row-major order.
const BYTE kJpegZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63,
};

// Row-major, not in scan order, because the DCT tables index their quantisers by row * 8 + column.
const BYTE kJpegLumaQuant[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99,
};

const BYTE kJpegChromaQuant[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99,
    99, 99, 47, 66, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
};

// Quality 50 gives factor 100 and leaves the base unchanged; 75 gives 50, so a base of 16 becomes
// (16 * 50 + 50) / 100 = 8. At 100 the factor is 0, and the lower clamp turns each entry into 1.
void JpegScaleQuantTable(const BYTE base[64], int quality, BYTE out[64]) {
  // Clamping first keeps a quality of 0 out of the division below.
  quality = std::clamp(quality, 1, 100);
  const int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
  for (int i = 0; i < 64; ++i) out[i] = static_cast<BYTE>(std::clamp((base[i] * factor + 50) / 100, 1, 255));
}

namespace {

// DC symbols are plain bit sizes, so one list serves both the luma and the chroma DC table.
const BYTE kDcValues[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Each byte holds a count of preceding zeros in the high nibble and a bit size in the low one:
// 0x21 is two zeros, then a 1-bit value. 0x00 ends the block and 0xf0 stands for sixteen zeros.
// The order is that of rising code length, so it must stay matched to the counts in kStdTables.
const BYTE kAcLumaValues[162] = {
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07, 0x22,
    0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0, 0x24, 0x33,
    0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x34,
    0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54, 0x55,
    0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75, 0x76,
    0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5,
    0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4,
    0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

const BYTE kAcChromaValues[162] = {
    0x00, 0x01, 0x02, 0x03, 0x11, 0x04, 0x05, 0x21, 0x31, 0x06, 0x12, 0x41, 0x51, 0x07, 0x61, 0x71, 0x13,
    0x22, 0x32, 0x81, 0x08, 0x14, 0x42, 0x91, 0xa1, 0xb1, 0xc1, 0x09, 0x23, 0x33, 0x52, 0xf0, 0x15, 0x62,
    0x72, 0xd1, 0x0a, 0x16, 0x24, 0x34, 0xe1, 0x25, 0xf1, 0x17, 0x18, 0x19, 0x1a, 0x26, 0x27, 0x28, 0x29,
    0x2a, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4a, 0x53, 0x54,
    0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6a, 0x73, 0x74, 0x75,
    0x76, 0x77, 0x78, 0x79, 0x7a, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8a, 0x92, 0x93, 0x94,
    0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9, 0xaa, 0xb2, 0xb3,
    0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2,
    0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe2, 0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea,
    0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8, 0xf9, 0xfa,
};

// Indexed directly by the value of JpegStdTable, so the order must follow that enum. In each entry
// the sixteen counts add up to the number of values: 37 + 0x7d = 162 for luma AC.
const JpegHuffmanSpec kStdTables[4] = {
    {{0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, kDcValues, 12},
    {{0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d}, kAcLumaValues, 162},
    {{0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0}, kDcValues, 12},
    {{0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77}, kAcChromaValues, 162},
};

// A magnitude category's bits as a signed value (T.81 F.2.2.1 EXTEND).
inline int Extend(int bits, int size) { return bits < (1 << (size - 1)) ? bits - (1 << size) + 1 : bits; }

// The guard is needed because __builtin_clz is undefined for zero. A value of 5 gives 3.
inline int BitLength(int v) { return v ? 32 - __builtin_clz(static_cast<unsigned>(v)) : 0; }

}  // namespace

// No range check: the enum value must be 0 to 3. The reference is to static data and stays valid.
const JpegHuffmanSpec& JpegStandardHuffman(JpegStdTable which) { return kStdTables[static_cast<int>(which)]; }

// ---------------------------------------------------------------- decoding

bool JpegHuffmanDecoder::Build(const BYTE counts[16], const BYTE* values, int valueCount) {
  *this = JpegHuffmanDecoder{};
  int total = 0;
  for (int i = 0; i < 16; ++i) total += counts[i];
  // Checked before the copy, so that it neither reads beyond the caller's values nor takes more
  // than 256 of them.
  if (total > 256 || total > valueCount || !values) return false;
  std::memcpy(m_values, values, static_cast<size_t>(total));
  int code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    // Codes of one length are consecutive, so a single offset turns a code into its value index.
    // With counts 0, 1, 5 the 3-bit codes run from 2 to 6 and the offset is 1 - 2 = -1, giving
    // indexes 1 to 5.
    m_valOffset[len] = k - code;
    for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
      if (code >= (1 << len)) return false;  // more codes than this length holds
      if (len > kLookBits) continue;
      // A short code owns every look-up index that starts with it, so each combination of the
      // remaining bits gets the same entry.
      const int shift = kLookBits - len;
      const BYTE symbol = values[k];
      for (int j = 0; j < (1 << shift); ++j) {
        const int index = (code << shift) | j;
        // The length is at least 1, so a filled entry is never zero; zero tells the reader to take
        // the slower search by length.
        m_fast[index] = static_cast<std::uint16_t>((len << 8) | symbol);
        // A code with its magnitude bits inside the look-up width: one step.
        const int run = symbol >> 4;
        const int size = symbol & 15;
        // Symbols of size 0 (end of block, sixteen zeros) stay out of this table, as they carry no
        // value and need their own handling in DecodeBlock.
        if (size && len + size <= kLookBits) {
          const int mag = (index >> (shift - size)) & ((1 << size) - 1);
          // Packs value, zero run and total bits used. The value is multiplied rather than shifted
          // because it may be negative; an arithmetic shift right by 16 recovers it. Extend never
          // returns 0 for a nonzero size, so zero can mean "no entry".
          m_fastAc[index] = (Extend(mag, size) * 65536) | (run << 8) | (len + size);
        }
      }
    }
    // The largest code of this length, left-aligned to 16 bits with ones below it, so that it
    // compares directly with the next 16 bits. With codes 2 to 6 at length 3 it is 0xDFFF. A
    // length without codes gets -1, which every 16-bit peek exceeds.
    m_maxCode[len] = counts[len - 1] ? (((code - 1) << (16 - len)) | ((1 << (16 - len)) - 1)) : -1;
    code <<= 1;
  }
  // A sentinel above any 16-bit value: the search in DecodeBlock stops at length 17 and reports an
  // invalid code.
  m_maxCode[17] = 0x7FFFFFFF;
  m_built = true;
  return true;
}

void JpegBitReader::Start(const BYTE* data, const BYTE* end) {
  m_end = end;
  Restart(data);
}

// Drops buffered bits and the marker state but keeps m_end, so reading can resume elsewhere in the
// same data. If m_marker stayed set, Fill would go on delivering zeros only.
void JpegBitReader::Restart(const BYTE* data) {
  m_pos = data;
  m_bits = 0;
  m_count = 0;
  m_padBits = 0;
  m_marker = false;
  m_pastEnd = false;
}

namespace {

// Fast refill: when the next eight bytes hold no 0xFF they need no
// unstuffing and go into the buffer in one step. False (nothing taken) when
// fewer than eight bytes are left or one of them is 0xFF.
inline bool FillPlain(const BYTE*& pos, const BYTE* end, std::uint64_t& bits, int& count) {
  if (end - pos < 8) return false;
  std::uint64_t w;
  std::memcpy(&w, pos, 8);
  // The first byte in memory must become the most significant, since bits are consumed from the
  // top; the swap assumes a little-endian load.
  w = __builtin_bswap64(w);
  const std::uint64_t inv = ~w;
  // The usual test for a zero byte, applied to the inverted word, where 0xFF has become 0x00.
  if (((inv - 0x0101010101010101ull) & ~inv & 0x8080808080808080ull) != 0) return false;
  // Takes whole bytes only. With 20 bits buffered, n is 5 and the count becomes 60. The count must
  // be at most 56 on entry, or n would be 0 and the mask shift a full 64 bits.
  const int n = (64 - count) >> 3;
  const std::uint64_t mask = n == 8 ? ~0ull : ~0ull << (64 - 8 * n);
  // The mask keeps bits below the new count at zero, which the next OR into the buffer relies on.
  bits |= (w & mask) >> count;
  count += 8 * n;
  pos += n;
  return true;
}

}  // namespace

// Tops the buffer up to at least 57 bits. The bytewise loop handles what the fast path declines:
// stuffed bytes, markers and the last few bytes. Once a marker or the end is reached, zero bits
// are supplied, so a decoder always finds enough bits and m_padBits records how many were made up.
void JpegBitReader::Fill() {
  if (!m_marker && FillPlain(m_pos, m_end, m_bits, m_count)) return;
  while (m_count <= 56) {
    unsigned b = 0;
    if (!m_marker) {
      if (m_pos >= m_end) {
        m_marker = true;
        m_pastEnd = true;
      } else if (*m_pos != 0xFF) {
        b = *m_pos++;
      } else if (m_pos + 1 < m_end && m_pos[1] == 0x00) {
        b = 0xFF;
        m_pos += 2;
      } else {
        m_marker = true;  // stay in front of the marker
      }
    }
    // Without running out the count stays within the buffer's 64 bits; the
    // cap only keeps a long run of corrupt data from overflowing it.
    if (m_marker && m_padBits < (1 << 24)) m_padBits += 8;
    m_bits |= static_cast<std::uint64_t>(b) << (56 - m_count);
    m_count += 8;
  }
}

// Decodes one block into row-major coefficients. Only the DC and the nonzero AC positions are
// written, so coef must be zeroed beforehand. False means an invalid code or a run past position
// 63; coef may then be partly filled, the predictor may have moved, and lastIndex is untouched.
bool JpegBitReader::DecodeBlock(const JpegHuffmanDecoder& dc, const JpegHuffmanDecoder& ac, int& dcPredictor,
                                short coef[64], int& lastIndex) {
  // The bit buffer lives in locals for the whole block so that it stays in
  // registers; the members are synchronised only around a slow refill.
  std::uint64_t bits = m_bits;
  int count = m_count;
  const auto refill = [&] {
    // The fast path advances m_pos itself but works on the local bits and count, so the members
    // are stale until finish or a slow refill writes them back.
    if (!m_marker && FillPlain(m_pos, m_end, bits, count)) return;
    m_bits = bits;
    m_count = count;
    Fill();
    bits = m_bits;
    count = m_count;
  };
  const auto consume = [&](int n) {
    bits <<= n;
    count -= n;
  };
  // Decodes a symbol with at least 16 bits buffered.
  const auto symbol = [&](const JpegHuffmanDecoder& table) -> int {
    const unsigned peek = static_cast<unsigned>(bits >> (64 - JpegHuffmanDecoder::kLookBits));
    const unsigned e = table.m_fast[peek];
    if (e) {
      consume(static_cast<int>(e >> 8));
      return static_cast<int>(e & 0xFF);
    }
    const int p16 = static_cast<int>(bits >> 48);
    // A zero look-up entry means that no code of kLookBits or fewer bits matches, so the search
    // can start one bit longer.
    int len = JpegHuffmanDecoder::kLookBits + 1;
    while (p16 > table.m_maxCode[len]) ++len;
    if (len > 16) return -1;
    const int index = (p16 >> (16 - len)) + table.m_valOffset[len];
    if (index < 0 || index > 255) return -1;
    consume(len);
    return table.m_values[index];
  };
  // Magnitude bits with at least 'size' bits buffered.
  const auto extend = [&](int size) -> int {
    // Size 0 must leave early, since the shift by 64 below would be undefined.
    if (size == 0) return 0;
    const int v = static_cast<int>(bits >> (64 - size));
    consume(size);
    return Extend(v, size);
  };
  const auto finish = [&](bool ok) {
    m_bits = bits;
    m_count = count;
    return ok;
  };

  // 32 bits cover the longest code (16) plus the longest magnitude (15), so one check serves a
  // whole symbol with its value.
  if (count < 32) refill();
  const int dcSize = symbol(dc);
  if (dcSize < 0 || dcSize > 15) return finish(false);
  // The predictor wraps at 16 bits like the coefficient it feeds, so corrupt
  // data cannot overflow it.
  dcPredictor = static_cast<short>(dcPredictor + extend(dcSize));
  coef[0] = static_cast<short>(dcPredictor);
  int last = 0;
  for (int k = 1; k < 64;) {
    if (count < 32) refill();
    const unsigned peek = static_cast<unsigned>(bits >> (64 - JpegHuffmanDecoder::kLookBits));
    // One look-up yields run, value and length. At k = 1 with a run of 2, k becomes 3 and the
    // value goes to row-major index 16. The range check has to come before the zig-zag table is
    // read.
    const int fast = ac.m_fastAc[peek];
    if (fast) {
      k += (fast >> 8) & 0xFF;
      consume(fast & 0xFF);
      if (k > 63) return finish(false);
      coef[kJpegZigZag[k]] = static_cast<short>(fast >> 16);
      last = k++;
      continue;
    }
    const int sym = symbol(ac);
    if (sym < 0) return finish(false);
    const int run = sym >> 4;
    const int size = sym & 15;
    if (size == 0) {
      if (run != 15) break;  // end of block
      // No value follows these sixteen zeros, so nothing is stored and last stays put; if k passes
      // 63, the loop condition ends the block.
      k += 16;
      continue;
    }
    k += run;
    if (k > 63) return finish(false);
    coef[kJpegZigZag[k]] = static_cast<short>(extend(size));
    last = k++;
  }
  // This is a scan position, not a row-major index. Zero means no AC coefficient was stored, which
  // lets the inverse DCT fill the block with one value.
  lastIndex = last;
  return finish(true);
}

// ---------------------------------------------------------------- inverse DCT

namespace {

// Scale factors of the separable AAN transform: 1 and cos(k pi / 16) sqrt 2.
double AanScale(int k) { return k == 0 ? 1.0 : std::cos(k * std::numbers::pi / 16.0) * std::numbers::sqrt2; }

// std::lrint follows the current rounding mode, by default halves to even (2.5 gives 2), which is
// also how the vector conversions treat ties by default.
inline BYTE ClampSample(float v) {
  const int i = static_cast<int>(std::lrint(v));
  return static_cast<BYTE>(std::clamp(i, 0, 255));
}

#if defined(__SSE2__)
// Lets the Idct1d template run on four lanes at once. The explicit float constructor serves its
// V(...) constants, and the implicit one lets the operators return raw vectors.
struct F4 {
  __m128 v;
  F4() = default;
  explicit F4(float f) : v(_mm_set1_ps(f)) {}
  F4(__m128 x) : v(x) {}  // NOLINT: plain wrapper
};
inline F4 operator+(F4 a, F4 b) { return _mm_add_ps(a.v, b.v); }
inline F4 operator-(F4 a, F4 b) { return _mm_sub_ps(a.v, b.v); }
inline F4 operator*(F4 a, F4 b) { return _mm_mul_ps(a.v, b.v); }

inline void Transpose4(F4& a, F4& b, F4& c, F4& d) { _MM_TRANSPOSE4_PS(a.v, b.v, c.v, d.v); }

// Samples of the block as floats (before level shift), row-major.
void IdctFloat(const short coef[64], const JpegIdctTable& table, F4 left[8], F4 right[8]) {
  F4 l[8];
  F4 r[8];
  for (int row = 0; row < 8; ++row) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + row * 8));
    // Sign-extends 16 to 32 bits with SSE2 alone: each word is doubled, then shifted down
    // arithmetically. For -3, 0xFFFDFFFD becomes -3 again.
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(c, c), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(c, c), 16);
    // Multiplying by the factors dequantises and prescales in one step. The aligned load requires
    // table.factors to lie on a 16-byte boundary; coef may be unaligned.
    l[row] = _mm_mul_ps(_mm_cvtepi32_ps(lo), _mm_load_ps(table.factors + row * 8));
    r[row] = _mm_mul_ps(_mm_cvtepi32_ps(hi), _mm_load_ps(table.factors + row * 8 + 4));
  }
  // Columns: each vector lane is one column.
  F4 cl[8];
  F4 cr[8];
  Idct1d(l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], cl);
  Idct1d(r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], cr);
  // Transpose so that lanes become rows.
  Transpose4(cl[0], cl[1], cl[2], cl[3]);
  Transpose4(cl[4], cl[5], cl[6], cl[7]);
  Transpose4(cr[0], cr[1], cr[2], cr[3]);
  Transpose4(cr[4], cr[5], cr[6], cr[7]);
  // Now cl[0..3] hold columns 0..3 of rows 0..3, cr[0..3] columns 4..7 of
  // rows 0..3, cl[4..7] columns 0..3 of rows 4..7, cr[4..7] columns 4..7 of
  // rows 4..7: rows pass over (cl[0..3], cr[0..3]) for rows 0..3.
  F4 top[8];
  F4 bottom[8];
  Idct1d(cl[0], cl[1], cl[2], cl[3], cr[0], cr[1], cr[2], cr[3], top);
  Idct1d(cl[4], cl[5], cl[6], cl[7], cr[4], cr[5], cr[6], cr[7], bottom);
  // top[j] is output column j for rows 0..3; back to row-major.
  Transpose4(top[0], top[1], top[2], top[3]);
  Transpose4(top[4], top[5], top[6], top[7]);
  Transpose4(bottom[0], bottom[1], bottom[2], bottom[3]);
  Transpose4(bottom[4], bottom[5], bottom[6], bottom[7]);
  for (int i = 0; i < 4; ++i) {
    left[i] = top[i];
    right[i] = top[i + 4];
    left[i + 4] = bottom[i];
    right[i + 4] = bottom[i + 4];
  }
}

void IdctToFloatsSse2(const short coef[64], const JpegIdctTable& table, float out[64]) {
  F4 left[8];
  F4 right[8];
  IdctFloat(coef, table, left, right);
  for (int row = 0; row < 8; ++row) {
    _mm_storeu_ps(out + row * 8, left[row].v);
    _mm_storeu_ps(out + row * 8 + 4, right[row].v);
  }
}

// 8 x 4 (reduceX 1) or 4 x 4 (reduceX 2) samples: pairs of rows added
// first, then pairs of columns, in the order of the other variants.
void IdctHalfSse2(const short coef[64], const JpegIdctTable& table, int reduceX, BYTE* dst, int dstStride) {
  F4 left[8];
  F4 right[8];
  IdctFloat(coef, table, left, right);
  const __m128 shift = _mm_set1_ps(128.0f);
  for (int row = 0; row < 4; ++row) {
    const __m128 l = _mm_add_ps(left[2 * row].v, left[2 * row + 1].v);
    const __m128 r = _mm_add_ps(right[2 * row].v, right[2 * row + 1].v);
    BYTE* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
    if (reduceX == 1) {
      const __m128 half = _mm_set1_ps(0.5f);
      const __m128i a = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(l, half), shift));
      const __m128i b = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(r, half), shift));
      // The two packs saturate, first to signed 16 bits and then to unsigned bytes, which does the
      // clamping: 300 becomes 255 and -20 becomes 0.
      const __m128i words = _mm_packs_epi32(a, b);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    } else {
      // Picks columns 0, 2, 4, 6 here and 1, 3, 5, 7 below, so that one addition sums all four
      // column pairs.
      const __m128 even = _mm_shuffle_ps(l, r, _MM_SHUFFLE(2, 0, 2, 0));
      const __m128 odd = _mm_shuffle_ps(l, r, _MM_SHUFFLE(3, 1, 3, 1));
      const __m128 sum = _mm_add_ps(even, odd);
      const __m128i a = _mm_cvtps_epi32(_mm_add_ps(_mm_mul_ps(sum, _mm_set1_ps(0.25f)), shift));
      const __m128i words = _mm_packs_epi32(a, a);
      const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
      // Exactly four bytes are written, leaving the samples beside a 4-wide block alone.
      std::memcpy(out, &four, 4);
    }
  }
}

void IdctSse2(const short coef[64], const JpegIdctTable& table, BYTE* dst, int dstStride) {
  F4 left[8];
  F4 right[8];
  IdctFloat(coef, table, left, right);
  const __m128 shift = _mm_set1_ps(128.0f);
  for (int row = 0; row < 8; ++row) {
    const __m128i a = _mm_cvtps_epi32(_mm_add_ps(left[row].v, shift));
    const __m128i b = _mm_cvtps_epi32(_mm_add_ps(right[row].v, shift));
    const __m128i words = _mm_packs_epi32(a, b);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(row) * dstStride),
                     _mm_packus_epi16(words, words));
  }
}
#endif

// Scalar counterpart of the vector code, with the same order of passes: columns into ws, then rows
// into out.
void IdctToFloatsGeneric(const short coef[64], const JpegIdctTable& table, float out[64]) {
  float ws[64];
  for (int col = 0; col < 8; ++col) {
    float in[8];
    for (int row = 0; row < 8; ++row) in[row] = coef[row * 8 + col] * table.factors[row * 8 + col];
    float o[8];
    Idct1d(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], o);
    for (int row = 0; row < 8; ++row) ws[row * 8 + col] = o[row];
  }
  for (int row = 0; row < 8; ++row) {
    const float* in = ws + row * 8;
    Idct1d(in[0], in[1], in[2], in[3], in[4], in[5], in[6], in[7], out + row * 8);
  }
}

void IdctToFloats(const short coef[64], const JpegIdctTable& table, float out[64]) {
#if defined(__SSE2__)
  // No AVX2 routine returns floats, so any set ranked at or above Sse2 uses the SSE2 one.
  if (ActiveInstructionSet() >= InstructionSet::Sse2) {
    IdctToFloatsSse2(coef, table, out);
    return;
  }
#endif
  IdctToFloatsGeneric(coef, table, out);
}

// Rows of 8 and 4 samples (full and halved blocks) are single stores; a
// call into memset per row would cost more than the row.
void FillBlock(BYTE value, int width, int height, BYTE* dst, int dstStride) {
  // Repeats the value in all eight bytes, 0x80 becoming 0x8080808080808080, so the 4-byte store
  // can take its half regardless of byte order.
  const std::uint64_t word = 0x0101010101010101ull * value;
  for (int row = 0; row < height; ++row) {
    BYTE* out = dst + static_cast<std::ptrdiff_t>(row) * dstStride;
    if (width == 8) {
      std::memcpy(out, &word, 8);
    } else if (width == 4) {
      std::memcpy(out, &word, 4);
    } else {
      std::memset(out, value, static_cast<std::size_t>(width));
    }
  }
}

}  // namespace

// quant must be row-major, matching the coefficients. Entry 0 is quant[0] / 8: with a quantiser of
// 16 it is 2, so a DC of 10 gives 20 + 128 = 148.
void JpegBuildIdctTable(const WORD quant[64], JpegIdctTable& table) {
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      const int i = row * 8 + col;
      // The final division by 8 of the two-dimensional transform is folded in.
      table.factors[i] = static_cast<float>(quant[i] * AanScale(row) * AanScale(col) / 8.0);
    }
  }
}

// A lastIndex of 0 makes the transform skip all AC coefficients, so it has to be the position
// reported for this same block.
void JpegIdct8x8(const short coef[64], int lastIndex, const JpegIdctTable& table, BYTE* dst, int dstStride) {
  if (lastIndex == 0) {
    FillBlock(ClampSample(coef[0] * table.factors[0] + 128.0f), 8, 8, dst, dstStride);
    return;
  }
  const InstructionSet isa = ActiveInstructionSet();
  if (isa == InstructionSet::Avx2) {
    JpegIdct8x8Avx2(coef, table.factors, dst, dstStride);
    return;
  }
#if defined(__SSE2__)
  if (isa == InstructionSet::Sse2) {
    IdctSse2(coef, table, dst, dstStride);
    return;
  }
#endif
  float out[64];
  IdctToFloatsGeneric(coef, table, out);
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      dst[static_cast<std::ptrdiff_t>(row) * dstStride + col] = ClampSample(out[row * 8 + col] + 128.0f);
    }
  }
}

// Averages each reduceX by reduceY group of samples into one, giving 8 / reduceX by 8 / reduceY
// outputs. The common shapes have quicker branches, and their order matters.
void JpegIdctReduced(const short coef[64], int lastIndex, const JpegIdctTable& table, int reduceX, int reduceY,
                     BYTE* dst, int dstStride) {
  const int outW = 8 / reduceX;
  const int outH = 8 / reduceY;
  if (reduceX == 1 && reduceY == 1) {
    JpegIdct8x8(coef, lastIndex, table, dst, dstStride);
    return;
  }
  // Must come before the DC-only test, which rounds instead. For a scaled DC of -2.7 the cast
  // gives -2 and the sample 126, where rounding 125.3 would give 125.
  if (reduceX == 8 && reduceY == 8) {
    // One sample: the block's mean, truncated as the integer DC rule does.
    const int dc = static_cast<int>(coef[0] * table.factors[0]) + 128;
    dst[0] = static_cast<BYTE>(std::clamp(dc, 0, 255));
    return;
  }
  if (lastIndex == 0) {
    FillBlock(ClampSample(coef[0] * table.factors[0] + 128.0f), outW, outH, dst, dstStride);
    return;
  }
  if (reduceY == 2 && reduceX <= 2) {
    // The chroma of 4:2:2 (8 x 4) and 4:4:4 (4 x 4) pictures.
    const InstructionSet isa = ActiveInstructionSet();
    if (isa == InstructionSet::Avx2) {
      JpegIdctHalfAvx2(coef, table.factors, reduceX, dst, dstStride);
      return;
    }
#if defined(__SSE2__)
    if (isa == InstructionSet::Sse2) {
      IdctHalfSse2(coef, table, reduceX, dst, dstStride);
      return;
    }
#endif
    float samples[64];
    IdctToFloatsGeneric(coef, table, samples);
    const float scale = reduceX == 1 ? 0.5f : 0.25f;
    for (int oy = 0; oy < 4; ++oy) {
      float pairs[8];
      // Rows are paired before columns, as in the vector code, because float sums depend on the
      // order of addition.
      for (int x = 0; x < 8; ++x) pairs[x] = samples[2 * oy * 8 + x] + samples[(2 * oy + 1) * 8 + x];
      BYTE* out = dst + static_cast<std::ptrdiff_t>(oy) * dstStride;
      for (int ox = 0; ox < outW; ++ox) {
        const float sum = reduceX == 1 ? pairs[ox] : pairs[2 * ox] + pairs[2 * ox + 1];
        out[ox] = ClampSample(sum * scale + 128.0f);
      }
    }
    return;
  }
  float samples[64];
  IdctToFloats(coef, table, samples);
  // The divisor is the group size: reducing by 4 across and 2 down yields 2 x 4 samples, each the
  // sum of eight times 1/8.
  const float scale = 1.0f / static_cast<float>(reduceX * reduceY);
  for (int oy = 0; oy < outH; ++oy) {
    BYTE* out = dst + static_cast<std::ptrdiff_t>(oy) * dstStride;
    for (int ox = 0; ox < outW; ++ox) {
      float sum = 0.0f;
      for (int y = 0; y < reduceY; ++y) {
        for (int x = 0; x < reduceX; ++x) sum += samples[(oy * reduceY + y) * 8 + ox * reduceX + x];
      }
      out[ox] = ClampSample(sum * scale + 128.0f);
    }
  }
}

// ---------------------------------------------------------------- encoding

bool JpegHuffmanEncoder::Build(const BYTE counts[16], const BYTE* values, int valueCount) {
  *this = JpegHuffmanEncoder{};
  // Assigns consecutive codes by length just as the decoder's Build does, so equal counts and
  // values give matching tables. A symbol that gets no code is recognised later by its zero
  // m_size.
  int code = 0;
  int k = 0;
  for (int len = 1; len <= 16; ++len) {
    for (int i = 0; i < counts[len - 1]; ++i, ++k, ++code) {
      if (k >= valueCount || k >= 256) return false;
      m_code[values[k]] = static_cast<std::uint16_t>(code);
      m_size[values[k]] = static_cast<BYTE>(len);
    }
    // The code has already moved one past the last assigned, so equality still means a length that
    // is exactly full.
    if (code > (1 << len)) return false;
    code <<= 1;
  }
  return true;
}

// When the output is full the byte is dropped and m_ok turns false; callers may go on writing and
// check once afterwards.
void JpegBitWriter::PutByte(BYTE b) {
  if (m_pos >= m_end) {
    m_ok = false;
    return;
  }
  *m_pos++ = b;
}

// Fewer than 8 bits are pending between calls, so a 16-bit code brings at most 23 into the
// accumulator. The mask lets EncodeBlock pass negative numbers and have only their low bits used.
void JpegBitWriter::Put(std::uint32_t code, int size) {
  m_acc = (m_acc << size) | (code & ((1u << size) - 1));
  m_accBits += size;
  while (m_accBits >= 8) {
    const BYTE b = static_cast<BYTE>(m_acc >> (m_accBits - 8));
    PutByte(b);
    // The extra zero byte keeps data from looking like a marker; the reader's Fill removes it
    // again.
    if (b == 0xFF) PutByte(0x00);
    m_accBits -= 8;
  }
  m_acc &= (1u << m_accBits) - 1;
}

void JpegBitWriter::EncodeBlock(const JpegHuffmanEncoder& dc, const JpegHuffmanEncoder& ac, int& dcPredictor,
                                const short coef[64]) {
  const int diff = coef[0] - dcPredictor;
  dcPredictor = coef[0];
  const int dcSize = BitLength(std::abs(diff));
  if (!dc.m_size[dcSize]) {
    m_ok = false;
    return;
  }
  Put(dc.m_code[dcSize], dc.m_size[dcSize]);
  // Negative values are sent as the low bits of value - 1: -3 has size 2 and is written as 00,
  // which Extend turns back into 0 - 4 + 1 = -3.
  if (dcSize) Put(static_cast<std::uint32_t>(diff < 0 ? diff - 1 : diff), dcSize);
  int run = 0;
  for (int k = 1; k < 64; ++k) {
    const int v = coef[kJpegZigZag[k]];
    if (v == 0) {
      ++run;
      continue;
    }
    // Long runs are split only once a nonzero value follows: 35 zeros become two 0xF0 codes and a
    // run of 3. Trailing zeros never reach this and are covered by the end-of-block code.
    for (; run > 15; run -= 16) Put(ac.m_code[0xF0], ac.m_size[0xF0]);
    const int size = BitLength(std::abs(v));
    const int symbol = (run << 4) | size;
    // A size of 16, as for -32768, would spill into the run nibble, so it is refused before the
    // symbol is used as an index.
    if (size > 15 || !ac.m_size[symbol]) {
      m_ok = false;
      return;
    }
    Put(ac.m_code[symbol], ac.m_size[symbol]);
    Put(static_cast<std::uint32_t>(v < 0 ? v - 1 : v), size);
    run = 0;
  }
  // If position 63 is nonzero, run is 0 and no end code is written; the decoder stops by itself
  // after 63.
  if (run > 0) Put(ac.m_code[0x00], ac.m_size[0x00]);
}

void JpegBitWriter::Flush() {
  // Fills the last byte with one bits: with 3 pending, Put keeps the low five ones of 0x7F. On a
  // byte boundary nothing is written.
  if (m_accBits > 0) Put(0x7F, 8 - m_accBits);
}

namespace {

struct FdctBasis {
  float c[8][8];  // c[u][x] = C(u) / 2 * cos((2x + 1) u pi / 16)
  FdctBasis() {
    for (int u = 0; u < 8; ++u) {
      const double cu = u == 0 ? std::numbers::sqrt2 / 2.0 : 1.0;
      for (int x = 0; x < 8; ++x) {
        c[u][x] = static_cast<float>(cu / 2.0 * std::cos((2 * x + 1) * u * std::numbers::pi / 16.0));
      }
    }
  }
};

// Computed on the first call and shared from then on; C++ makes this initialisation thread-safe.
const FdctBasis& Basis() {
  static const FdctBasis basis;
  return basis;
}

}  // namespace

void JpegBuildFdctTable(const BYTE quant[64], JpegFdctTable& table) {
  // A quantiser of 0 is treated as 1 to avoid dividing by zero.
  for (int i = 0; i < 64; ++i) table.reciprocals[i] = 1.0f / static_cast<float>(std::max<int>(quant[i], 1));
}

// Transforms rows, then columns, then quantises to row-major order. A flat block of 138 becomes 10
// after the level shift and a DC of 80, which a quantiser of 16 turns into 5. unrounded may be
// null; otherwise it receives the 64 quotients before rounding.
void JpegFdctQuant8x8(const BYTE* src, int srcStride, const JpegFdctTable& table, short out[64], float* unrounded) {
  const auto& b = Basis();
  float rows[8][8];  // rows[y][u]: horizontal transform of each row
  for (int y = 0; y < 8; ++y) {
    const BYTE* in = src + static_cast<std::ptrdiff_t>(y) * srcStride;
    float s[8];
    for (int x = 0; x < 8; ++x) s[x] = static_cast<float>(in[x]) - 128.0f;
    for (int u = 0; u < 8; ++u) {
      float acc = 0.0f;
      for (int x = 0; x < 8; ++x) acc += b.c[u][x] * s[x];
      rows[y][u] = acc;
    }
  }
  for (int v = 0; v < 8; ++v) {
    for (int u = 0; u < 8; ++u) {
      float acc = 0.0f;
      for (int y = 0; y < 8; ++y) acc += b.c[v][y] * rows[y][u];
      const int i = v * 8 + u;
      const float q = acc * table.reciprocals[i];
      if (unrounded) unrounded[i] = q;
      out[i] = static_cast<short>(std::lrint(q));
    }
  }
}

}  // namespace imagekit
