// Built with -mavx2 -mfma (see CMakeLists.txt); called only after the
// processor check.
#include "platform/media/JpegIdctAvx2.h"

#if defined(__AVX2__)
#include "platform/media/JpegIdct1d.h"

#include <immintrin.h>

#include <cstring>

namespace imagekit {
namespace {

struct F8 {
  __m256 v;
  F8() = default;
  explicit F8(float f) : v(_mm256_set1_ps(f)) {}
  F8(__m256 x) : v(x) {}  // NOLINT: plain wrapper
};
inline F8 operator+(F8 a, F8 b) { return _mm256_add_ps(a.v, b.v); }
inline F8 operator-(F8 a, F8 b) { return _mm256_sub_ps(a.v, b.v); }
inline F8 operator*(F8 a, F8 b) { return _mm256_mul_ps(a.v, b.v); }

inline void Transpose8(F8 r[8]) {
  const __m256 t0 = _mm256_unpacklo_ps(r[0].v, r[1].v);
  const __m256 t1 = _mm256_unpackhi_ps(r[0].v, r[1].v);
  const __m256 t2 = _mm256_unpacklo_ps(r[2].v, r[3].v);
  const __m256 t3 = _mm256_unpackhi_ps(r[2].v, r[3].v);
  const __m256 t4 = _mm256_unpacklo_ps(r[4].v, r[5].v);
  const __m256 t5 = _mm256_unpackhi_ps(r[4].v, r[5].v);
  const __m256 t6 = _mm256_unpacklo_ps(r[6].v, r[7].v);
  const __m256 t7 = _mm256_unpackhi_ps(r[6].v, r[7].v);
  const __m256 u0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u4 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u5 = _mm256_shuffle_ps(t4, t6, _MM_SHUFFLE(3, 2, 3, 2));
  const __m256 u6 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(1, 0, 1, 0));
  const __m256 u7 = _mm256_shuffle_ps(t5, t7, _MM_SHUFFLE(3, 2, 3, 2));
  r[0] = _mm256_permute2f128_ps(u0, u4, 0x20);
  r[1] = _mm256_permute2f128_ps(u1, u5, 0x20);
  r[2] = _mm256_permute2f128_ps(u2, u6, 0x20);
  r[3] = _mm256_permute2f128_ps(u3, u7, 0x20);
  r[4] = _mm256_permute2f128_ps(u0, u4, 0x31);
  r[5] = _mm256_permute2f128_ps(u1, u5, 0x31);
  r[6] = _mm256_permute2f128_ps(u2, u6, 0x31);
  r[7] = _mm256_permute2f128_ps(u3, u7, 0x31);
}

}  // namespace

bool JpegIdctAvx2Available() {
  static const bool available = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return available;
}

namespace {

// The transform into floats before the level shift, out[row] holding the
// eight samples of one row.
__attribute__((always_inline)) inline void Transform(const short coef[64], const float factors[64], F8 out[8]) {
  F8 rows[8];
  for (int row = 0; row < 8; ++row) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + row * 8));
    rows[row] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(c)), _mm256_loadu_ps(factors + row * 8));
  }
  // Columns (each lane one column), then rows after a transpose.
  F8 pass[8];
  Idct1d(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], pass);
  Transpose8(pass);
  Idct1d(pass[0], pass[1], pass[2], pass[3], pass[4], pass[5], pass[6], pass[7], out);
  Transpose8(out);
}

// Rounds eight floats (already shifted) to bytes; the low 8 bytes of the
// result hold them.
inline __m128i ToBytes(__m256 v) {
  const __m256i i = _mm256_cvtps_epi32(v);
  const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extracti128_si256(i, 1));
  return _mm_packus_epi16(words, words);
}

inline void Store4(BYTE* dst, int value) { std::memcpy(dst, &value, 4); }

}  // namespace

void JpegIdct8x8Avx2(const short coef[64], const float factors[64], BYTE* dst, int dstStride) {
  F8 out[8];
  Transform(coef, factors, out);
  const __m256 shift = _mm256_set1_ps(128.0f);
  for (int row = 0; row < 8; ++row) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(row) * dstStride),
                     ToBytes(_mm256_add_ps(out[row].v, shift)));
  }
}

void JpegIdctHalfAvx2(const short coef[64], const float factors[64], int reduceX, BYTE* dst, int dstStride) {
  F8 out[8];
  Transform(coef, factors, out);
  // Pairs of rows first, then (for 4 x 4) pairs of columns: the order the
  // other variants add in too.
  __m256 pairs[4];
  for (int i = 0; i < 4; ++i) pairs[i] = _mm256_add_ps(out[2 * i].v, out[2 * i + 1].v);
  const __m256 shift = _mm256_set1_ps(128.0f);
  if (reduceX == 1) {
    const __m256 half = _mm256_set1_ps(0.5f);
    for (int row = 0; row < 4; ++row) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(row) * dstStride),
                       ToBytes(_mm256_fmadd_ps(pairs[row], half, shift)));
    }
    return;
  }
  // hadd gives, per 128-bit half, the column pairs of two rows: reordered
  // by 64-bit quarters, each vector holds two whole output rows of four.
  const __m256 quarter = _mm256_set1_ps(0.25f);
  const auto rows = [&](__m256 a, __m256 b) {
    const __m256 h = _mm256_hadd_ps(a, b);
    const __m256 ordered = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(h), _MM_SHUFFLE(3, 1, 2, 0)));
    return _mm256_cvtps_epi32(_mm256_fmadd_ps(ordered, quarter, shift));
  };
  const __m256i r01 = rows(pairs[0], pairs[1]);
  const __m256i r23 = rows(pairs[2], pairs[3]);
  const __m128i w01 = _mm_packs_epi32(_mm256_castsi256_si128(r01), _mm256_extracti128_si256(r01, 1));
  const __m128i w23 = _mm_packs_epi32(_mm256_castsi256_si128(r23), _mm256_extracti128_si256(r23, 1));
  const __m128i bytes = _mm_packus_epi16(w01, w23);
  Store4(dst, _mm_cvtsi128_si32(bytes));
  Store4(dst + dstStride, _mm_extract_epi32(bytes, 1));
  Store4(dst + static_cast<std::ptrdiff_t>(2) * dstStride, _mm_extract_epi32(bytes, 2));
  Store4(dst + static_cast<std::ptrdiff_t>(3) * dstStride, _mm_extract_epi32(bytes, 3));
}

}  // namespace imagekit

#else

namespace imagekit {
bool JpegIdctAvx2Available() { return false; }
void JpegIdct8x8Avx2(const short*, const float*, BYTE*, int) {}
void JpegIdctHalfAvx2(const short*, const float*, int, BYTE*, int) {}
}  // namespace imagekit

#endif
