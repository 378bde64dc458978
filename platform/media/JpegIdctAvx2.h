#pragma once
// The inverse DCT with AVX2, chosen at run time when the processor has it.
// Private to platform/media.

#include "platform/base/Types.h"

namespace imagekit {

bool JpegIdctAvx2Available();
// Same contract as JpegIdct8x8 for a block with AC energy.
void JpegIdct8x8Avx2(const short coef[64], const float factors[64], BYTE* dst, int dstStride);
// Same contract as JpegIdctReduced for reduceY 2 and reduceX 1 (8 x 4
// samples) or 2 (4 x 4), for a block with AC energy.
void JpegIdctHalfAvx2(const short coef[64], const float factors[64], int reduceX, BYTE* dst, int dstStride);

}  // namespace imagekit
