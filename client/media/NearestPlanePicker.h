#pragma once
// Nearest-neighbour reduction of one 8-bit plane that picks exactly the
// samples libyuv's ScalePlane picks without filtering (16.16 fixed-point
// steps of source / target, starting half a step in), with 16 target pixels
// per step: each group of 16 is gathered from the few 16-byte loads of the
// source that hold its samples by byte shuffles. libyuv itself picks them
// one at a time in plain C. The loads stay inside each source row.
//
// Made for one pair of widths, kept while the widths stay (a renderer's
// cell): the shuffle masks are built once. Not thread-safe.

#include "platform/base/Types.h"

#include <cstdint>
#include <vector>

class CNearestPlanePicker {
public:
    // True for the reductions this picker serves: both sides reduced or the
    // height kept, the width reduced, at least 16 source columns, and none of
    // libyuv's own fast ratios (1/2, 1/4, 3/4 both ways, 3/8 with the height
    // rounded up), which pick differently or are vectorised there already.
    static bool Serves(int srcWidth, int srcHeight, int dstWidth, int dstHeight);

    // The picked plane; false (nothing written) when Serves is false.
    bool Pick(const BYTE* src, int srcStride, int srcWidth, int srcHeight, BYTE* dst, int dstStride, int dstWidth,
              int dstHeight);

private:
    void Prepare(int srcWidth, int dstWidth);
    void PickRow(const BYTE* src, BYTE* dst) const;

    int m_srcWidth = 0;
    int m_dstWidth = 0;
    std::vector<std::int32_t> m_columns;    // source column of every target column
    std::vector<std::int32_t> m_loadCounts; // loads of each full group of 16 target columns
    std::vector<std::int32_t> m_loads;      // start column of each 16-byte load
    std::vector<BYTE> m_masks;              // 16 shuffle bytes per load (0x80: none)
};
