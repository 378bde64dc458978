/*
 * Shrinks an 8-bit plane by copying one source sample for each target pixel, without averaging.
 * Pick refuses the sizes Serves rejects, has Prepare build the column table and shuffle masks for
 * the pair of widths, then chooses a source row for each target row and hands it to PickRow.
 * PickRow fills whole groups of 16 with PickGroupsSsse3 where the processor allows it and takes
 * the remaining pixels straight from the column table. The masks are derived from that same table,
 * so both paths pick the same samples.
 */
#include "client/media/NearestPlanePicker.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZEM_PICKER_SSSE3 1
#endif

namespace {

constexpr int kGroup = 16;

// libyuv's FixedDiv and CENTERSTART for point sampling.
std::int32_t FixedStep(int num, int div)
{
    // Widened to 64 bits because num << 16 no longer fits 32 bits from 32768 up. The quotient is
    // cut off, not rounded: 1920 to 700 gives 179755, about 2.743 source columns per target
    // column.
    return static_cast<std::int32_t>((static_cast<std::int64_t>(num) << 16) / div);
}

std::int32_t CentreStart(std::int32_t step)
{
    return step >> 1;
}

#if ZEM_PICKER_SSSE3
bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

// Builds each group by ORing its shuffled loads. A mask byte of 0x80 yields zero, and a target
// byte has a real index in exactly one mask of its group, so the parts never collide. Groups may
// need different numbers of loads, hence loads and masks advance by the group's own count.
__attribute__((target("ssse3"))) void PickGroupsSsse3(const BYTE* src, BYTE* dst, const std::int32_t* loads,
                                                      const BYTE* masks, const std::int32_t* counts, int groups)
{
    for (int g = 0; g < groups; ++g) {
        const int n = counts[g];
        __m128i acc = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + loads[0])),
                                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks)));
        for (int m = 1; m < n; ++m) {
            const __m128i part =
                _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + loads[m])),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(masks + kGroup * m)));
            acc = _mm_or_si128(acc, part);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + kGroup * g), acc);
        loads += n;
        masks += kGroup * n;
    }
}
#endif

} // namespace

bool CNearestPlanePicker::Serves(int srcWidth, int srcHeight, int dstWidth, int dstHeight)
{
    if (srcWidth < kGroup || srcHeight <= 0 || dstWidth <= 0 || dstHeight <= 0)
        return false;
    if (dstWidth >= srcWidth || dstHeight > srcHeight)
        return false;
    // Above 32767 libyuv widens a one-pixel target; not a picture size here.
    if (srcWidth > 32767 || srcHeight > 32767)
        return false;
    // Cross-multiplied so that only exact ratios match: 1920x1080 to 960x540 is refused as 1/2,
    // while 960x539 is served.
    auto both = [&](int num, int den) {
        return den * dstWidth == num * srcWidth && den * dstHeight == num * srcHeight;
    };
    const bool threeEighths = 8 * dstWidth == 3 * srcWidth && dstHeight == (3 * srcHeight + 7) / 8;
    return !both(1, 2) && !both(1, 4) && !both(3, 4) && !threeEighths;
}

void CNearestPlanePicker::Prepare(int srcWidth, int dstWidth)
{
    // The tables depend on the widths alone, so a change of height needs no rebuild. The stored
    // widths start at 0, which Serves rejects, so the first call builds them.
    if (srcWidth == m_srcWidth && dstWidth == m_dstWidth)
        return;
    m_srcWidth = srcWidth;
    m_dstWidth = dstWidth;
    m_columns.resize(static_cast<size_t>(dstWidth));
    const std::int32_t step = FixedStep(srcWidth, dstWidth);
    std::int32_t x = CentreStart(step);
    // For 1920 to 700, x starts at 89877 and the first columns are 1, 4 and 6.
    for (int j = 0; j < dstWidth; ++j, x += step)
        m_columns[static_cast<size_t>(j)] = x >> 16;
    m_loadCounts.clear();
    m_loads.clear();
    m_masks.clear();
    const int last = srcWidth - kGroup; // the last load that stays in the row
    for (int g = 0; g + kGroup <= dstWidth; g += kGroup) {
        const std::int32_t lo = m_columns[static_cast<size_t>(g)];
        const std::int32_t hi = m_columns[static_cast<size_t>(g + kGroup - 1)];
        // In that example the first group spans columns 1 to 42, so it takes 41 / 16 + 1 = 3
        // loads, starting at 1, 17 and 33.
        const int count = (hi - lo) / kGroup + 1;
        m_loadCounts.push_back(count);
        const size_t maskBase = m_masks.size();
        m_masks.resize(maskBase + static_cast<size_t>(kGroup) * static_cast<size_t>(count), 0x80);
        // A load that would run past the row is pulled back to end on its last column.
        for (int m = 0; m < count; ++m)
            m_loads.push_back(std::min(lo + kGroup * m, last));
        for (int j = 0; j < kGroup; ++j) {
            const std::int32_t column = m_columns[static_cast<size_t>(g + j)];
            const int m = (column - lo) / kGroup;
            // The offset is taken from the actual start, which may have been pulled back. It stays
            // within 0 to 15 either way; column 42 above lies at offset 9 of the load at 33.
            const std::int32_t start = m_loads[m_loads.size() - static_cast<size_t>(count) + static_cast<size_t>(m)];
            m_masks[maskBase + static_cast<size_t>(kGroup * m + j)] = static_cast<BYTE>(column - start);
        }
    }
}

void CNearestPlanePicker::PickRow(const BYTE* src, BYTE* dst) const
{
    int done = 0;
#if ZEM_PICKER_SSSE3
    if (HasSsse3() && !m_loadCounts.empty()) {
        const int groups = static_cast<int>(m_loadCounts.size());
        PickGroupsSsse3(src, dst, m_loads.data(), m_masks.data(), m_loadCounts.data(), groups);
        done = groups * kGroup;
    }
#endif
    // Takes what the groups left over, for a width of 700 the last 12 pixels after 43 groups, or
    // the whole row when no group was done.
    for (int j = done; j < m_dstWidth; ++j)
        dst[j] = src[m_columns[static_cast<size_t>(j)]];
}

bool CNearestPlanePicker::Pick(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride,
                               int dstWidth, int dstHeight)
{
    if (!src || !dst || !Serves(srcWidth, srcHeight, dstWidth, dstHeight))
        return false;
    Prepare(srcWidth, dstWidth);
    // Rows are chosen like columns. With the height kept, the step is 65536 and the start 32768,
    // which gives rows 0, 1, 2 and so on.
    const std::int32_t step = FixedStep(srcHeight, dstHeight);
    std::int32_t y = CentreStart(step);
    for (int i = 0; i < dstHeight; ++i, y += step) {
        // The picked rows lie apart, so the processor's own prefetch does not
        // see the next one coming: its cache lines are asked for while this
        // row is picked.
        if (i + 1 < dstHeight) {
            const BYTE* next = src + static_cast<std::ptrdiff_t>((y + step) >> 16) * srcStride;
            for (int offset = 0; offset < srcWidth; offset += 64)
                __builtin_prefetch(next + offset);
        }
        PickRow(src + static_cast<std::ptrdiff_t>(y >> 16) * srcStride, dst + static_cast<std::ptrdiff_t>(i) * dstStride);
    }
    return true;
}
