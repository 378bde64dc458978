// Built with -mavx2 -mfma (see CMakeLists.txt); called only after the
// processor check.
#include "platform/media/JpegIdctAvx2.h"

#if defined(__AVX2__)
#include "platform/media/JpegIdct1d.h"

#include <immintrin.h>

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

void JpegIdct8x8Avx2(const short coef[64], const float factors[64], BYTE* dst, int dstStride) {
  F8 rows[8];
  for (int row = 0; row < 8; ++row) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef + row * 8));
    rows[row] = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(c)), _mm256_loadu_ps(factors + row * 8));
  }
  // Columns (each lane one column), then rows after a transpose.
  F8 pass[8];
  Idct1d(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5], rows[6], rows[7], pass);
  Transpose8(pass);
  F8 out[8];
  Idct1d(pass[0], pass[1], pass[2], pass[3], pass[4], pass[5], pass[6], pass[7], out);
  Transpose8(out);
  const __m256 shift = _mm256_set1_ps(128.0f);
  for (int row = 0; row < 8; ++row) {
    const __m256i v = _mm256_cvtps_epi32(_mm256_add_ps(out[row].v, shift));
    const __m128i words = _mm_packs_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + static_cast<std::ptrdiff_t>(row) * dstStride),
                     _mm_packus_epi16(words, words));
  }
}

}  // namespace imagekit

#else

namespace imagekit {
bool JpegIdctAvx2Available() { return false; }
void JpegIdct8x8Avx2(const short*, const float*, BYTE*, int) {}
}  // namespace imagekit

#endif
