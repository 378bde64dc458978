#pragma once
// Building blocks of baseline JPEG (ITU-T T.81, sequential DCT, Huffman
// coding, 8-bit samples): the Annex K tables, quantisation tables scaled by
// quality, Huffman decoder and encoder tables, the entropy-coded bit reader
// and writer with byte stuffing, block decoding and encoding, the forward
// DCT with quantisation and the inverse DCT with dequantisation and level
// shift. Parsing a file, restart handling and picture layout belong to the
// codec that uses them.
//
// Coefficient blocks are 64 shorts in natural (row-major) order; tables that
// go into a file (DQT) are in zig-zag order where stated.

#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

namespace imagekit {

// kJpegZigZag[k] is the natural index of the k-th coefficient in scan order.
extern const BYTE kJpegZigZag[64];

// Annex K.1 and K.2 quantisation tables, natural order.
extern const BYTE kJpegLumaQuant[64];
extern const BYTE kJpegChromaQuant[64];

// The usual quality rule for JPEG tables: quality clamped to 1..100; factor
// 5000 / quality below 50, 200 - 2 * quality from 50 up; each value
// (value * factor + 50) / 100 clamped to 1..255.
void JpegScaleQuantTable(const BYTE base[64], int quality, BYTE out[64]);

// A Huffman table as it stands in a DHT segment.
struct JpegHuffmanSpec {
  BYTE counts[16];  // number of codes of length 1..16
  const BYTE* values;
  int valueCount;
};

enum class JpegStdTable { DcLuma, AcLuma, DcChroma, AcChroma };
// Annex K.3 tables.
const JpegHuffmanSpec& JpegStandardHuffman(JpegStdTable which);

class JpegHuffmanDecoder {
 public:
  // False when the counts exceed 256 values or describe more codes than fit.
  bool Build(const BYTE counts[16], const BYTE* values, int valueCount);
  bool IsBuilt() const { return m_built; }
  // Marks the table as not defined (cheap: Build rewrites everything).
  void Reset() { m_built = false; }

 private:
  friend class JpegBitReader;
  static constexpr int kLookBits = 11;
  bool m_built = false;
  // Codes of up to kLookBits bits: (length << 8) | symbol; 0 = longer code.
  std::uint16_t m_fast[1 << kLookBits] = {};
  // For AC tables: a code and its magnitude bits together within kLookBits:
  // value << 16 | run << 8 | total length; 0 = take the general path.
  std::int32_t m_fastAc[1 << kLookBits] = {};
  std::int32_t m_maxCode[18] = {};  // largest code of each length, left-aligned to 16 bits, -1 none
  std::int32_t m_valOffset[17] = {};
  BYTE m_values[256] = {};
};

// Reads entropy-coded data: removes the stuffed zero after 0xFF and stops in
// front of a marker, after which it delivers zero bits. Bytes at or past the
// end of the data read as 0xFF, so a truncated stream looks like a marker.
class JpegBitReader {
 public:
  void Start(const BYTE* data, const BYTE* end);
  // Drops the buffered bits and the marker state, e.g. after a restart
  // marker; reading goes on at 'data'.
  void Restart(const BYTE* data);

  // Decodes one block of quantised coefficients (natural order) and updates
  // the DC predictor. 'coef' must be zero on entry. Answers false on a code
  // that no table entry matches or a run past the end of the block; on
  // success lastIndex is the highest zig-zag index that was written (0 when
  // only the DC coefficient may be non-zero).
  bool DecodeBlock(const JpegHuffmanDecoder& dc, const JpegHuffmanDecoder& ac, int& dcPredictor, short coef[64],
                   int& lastIndex);

  // Where the unread data starts: at the marker that stopped the reader, or
  // after the last byte taken into the bit buffer.
  const BYTE* Position() const { return m_pos; }
  bool AtMarker() const { return m_marker; }
  // True once the reader has gone past the end of the data (truncated scan).
  bool PastEnd() const { return m_pastEnd; }
  // True once the blocks decoded so far took bits that the data does not
  // hold: the zero bits fed in front of a marker or past the end. A scan
  // that stops at a marker (EOI, RST, any other) before its last block,
  // or a frame header that promises more blocks than the data carries,
  // shows here; the pad bits that the reader buffers ahead do not count
  // until a block takes them.
  bool RanOut() const { return m_count < m_padBits; }

 private:
  void Fill();

  const BYTE* m_pos = nullptr;
  const BYTE* m_end = nullptr;
  std::uint64_t m_bits = 0;  // left-aligned
  int m_count = 0;
  // Zero bits fed since the marker or the end; they sit below the data's
  // bits in the buffer, so a block has used some once m_count < m_padBits.
  int m_padBits = 0;
  bool m_marker = false;
  bool m_pastEnd = false;
};

class JpegHuffmanEncoder {
 public:
  bool Build(const BYTE counts[16], const BYTE* values, int valueCount);

 private:
  friend class JpegBitWriter;
  std::uint16_t m_code[256] = {};
  BYTE m_size[256] = {};  // 0 = symbol not in the table
};

// Writes entropy-coded data with 0xFF 0x00 stuffing into a bounded buffer.
class JpegBitWriter {
 public:
  JpegBitWriter(BYTE* out, BYTE* end) : m_pos(out), m_end(end) {}
  // Huffman-codes one block of quantised coefficients (natural order).
  void EncodeBlock(const JpegHuffmanEncoder& dc, const JpegHuffmanEncoder& ac, int& dcPredictor,
                   const short coef[64]);
  // Pads the last byte with one bits.
  void Flush();
  BYTE* Position() const { return m_pos; }
  // False once a write did not fit or a value had no code.
  bool Ok() const { return m_ok; }

 private:
  void Put(std::uint32_t code, int size);
  void PutByte(BYTE b);

  BYTE* m_pos;
  BYTE* m_end;
  std::uint32_t m_acc = 0;
  int m_accBits = 0;
  bool m_ok = true;
};

// Inverse transform table: the dequantisation values of one quantisation
// table folded into the scale factors of the transform.
struct JpegIdctTable {
  alignas(16) float factors[64];
};
// quant: 64 values in natural order.
void JpegBuildIdctTable(const WORD quant[64], JpegIdctTable& table);

// Dequantises, inverse-transforms and level-shifts one block into 8 x 8
// samples. lastIndex (from DecodeBlock) lets blocks without AC energy take a
// short path.
void JpegIdct8x8(const short coef[64], int lastIndex, const JpegIdctTable& table, BYTE* dst, int dstStride);

// The transform at a reduced output size: 8 x 8 samples averaged over
// reduceX x reduceY cells (reduceX, reduceY in 1, 2, 4, 8), giving
// (8 / reduceX) x (8 / reduceY) samples.
void JpegIdctReduced(const short coef[64], int lastIndex, const JpegIdctTable& table, int reduceX, int reduceY,
                     BYTE* dst, int dstStride);

// Forward transform table: one quantisation table (natural order).
struct JpegFdctTable {
  float reciprocals[64];
};
void JpegBuildFdctTable(const BYTE quant[64], JpegFdctTable& table);

// Level-shifts, transforms and quantises 8 x 8 samples. 'unrounded', when
// given, receives the quantised values before rounding (natural order).
void JpegFdctQuant8x8(const BYTE* src, int srcStride, const JpegFdctTable& table, short out[64],
                      float* unrounded = nullptr);

}  // namespace imagekit
