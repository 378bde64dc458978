#include "client/display/AllServersLayout.h"

#include <algorithm>
#include <bit>

CDisplayLayout MakeAllServersLayout(std::span<const DWORD> availableMasks)
{
    const size_t slots = std::min(availableMasks.size(), static_cast<size_t>(kConnectionCount));
    int available = 0;
    for (size_t c = 0; c < slots; ++c)
        available += std::popcount(availableMasks[c]);

    CDisplayLayout layout(CDisplayLayout::PatternForCameraCount(available), 0);
    int cell = 0;
    for (size_t c = 0; c < slots && cell < kMaxCells; ++c) {
        for (int j = 0; j < kCamerasPerConnection && cell < kMaxCells; ++j) {
            if (availableMasks[c] & (DWORD{1} << j))
                layout.SetCell(cell++, static_cast<int>(c) * kCamerasPerConnection + j, 0);
        }
    }
    // Emptied last: SetCell swaps a pair that stands elsewhere, and the
    // cells behind `cell` still hold the constructor's cameras until now.
    for (; cell < kMaxCells; ++cell)
        layout.ClearCell(cell);
    return layout;
}
