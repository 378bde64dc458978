// The all-servers layout: the pattern follows the number of available
// cameras, the cameras fill the cells in slot and camera order, and every
// cell behind them stays empty, also after the layout was stored and read.

#include "client/display/AllServersLayout.h"

#include "framework/Storage.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

std::vector<DWORD> Masks(std::initializer_list<std::pair<int, DWORD>> slots, size_t count = kConnectionCount)
{
    std::vector<DWORD> masks(count, 0);
    for (auto [slot, mask] : slots)
        masks[static_cast<size_t>(slot)] = mask;
    return masks;
}

// The cameras of the cells in order, up to the first empty cell, and checks
// that every cell after it is empty too.
std::vector<int> ShownCameras(const CDisplayLayout& layout)
{
    std::vector<int> shown;
    int cell = 0;
    for (; cell < kMaxCells && layout.GetCell(cell) != kEmptyCell; ++cell) {
        EXPECT_EQ(layout.GetCell(cell).view, 0) << "cell " << cell;
        shown.push_back(layout.GetCell(cell).camera);
    }
    for (; cell < kMaxCells; ++cell)
        EXPECT_EQ(layout.GetCell(cell), kEmptyCell) << "cell " << cell << " behind the last camera";
    return shown;
}

std::vector<int> Range(int first, int count)
{
    std::vector<int> v;
    for (int i = 0; i < count; ++i)
        v.push_back(first + i);
    return v;
}

TEST(AllServersLayout, CamerasInSlotOrderAndEmptyCellsBehindThem)
{
    struct Case {
        const char* what;
        std::vector<DWORD> masks;
        int pattern;
        std::vector<int> cameras;
    } cases[] = {
        {"no camera anywhere", Masks({}), 1, {}},
        {"no slot at all", {}, 1, {}},
        // Before, cells 1..63 showed slot 0's cameras 1..31 here.
        {"one camera of slot 2", Masks({{2, 1u << 5}}), 0, {69}},
        {"slot 0 and slot 3", Masks({{0, 0b101}, {3, 0x80000000u}}), 1, {0, 2, 127}},
        {"four cameras", Masks({{1, 0xF0}}), 1, {36, 37, 38, 39}},
        {"five cameras", Masks({{0, 0b11}, {63, 0b111}}), 4, {0, 1, 2016, 2017, 2018}},
        {"eight cameras", Masks({{4, 0xFF}}), 4, Range(128, 8)},
        {"nine cameras", Masks({{4, 0x1FF}}), 7, Range(128, 9)},
        {"sixteen cameras", Masks({{7, 0xFFFF0000u}}), 7, Range(240, 16)},
        {"seventeen cameras", Masks({{7, 0xFFFF0000u}, {9, 1}}), 8, [] {
             std::vector<int> v = Range(240, 16);
             v.push_back(288);
             return v;
         }()},
        {"twenty-five cameras", Masks({{0, 0x1FFFFFF}}), 8, Range(0, 25)},
        {"twenty-six cameras", Masks({{0, 0x3FFFFFF}}), 9, Range(0, 26)},
        {"slot 0 empty, slot 1 full", Masks({{1, 0xFFFFFFFFu}}), 9, Range(32, 32)},
        // Only 64 cells: slot 5's cameras find none.
        {"more cameras than cells", Masks({{1, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}, {5, 0xFFFFFFFFu}}), 9, Range(32, 64)},
        {"masks beyond the 64th slot are ignored", Masks({{0, 1}, {64, 0xFFFFFFFFu}}, 70), 0, {0}},
    };
    for (const Case& c : cases) {
        const CDisplayLayout layout = MakeAllServersLayout(c.masks);
        EXPECT_EQ(layout.GetPatternIndex(), c.pattern) << c.what;
        EXPECT_EQ(ShownCameras(layout), c.cameras) << c.what;
    }
}

TEST(AllServersLayout, NeverShowsACameraThatIsNotAvailable)
{
    // Sparse masks over many slots: every shown camera is available, none twice.
    std::vector<DWORD> masks(kConnectionCount, 0);
    for (int c = 0; c < kConnectionCount; c += 3)
        masks[static_cast<size_t>(c)] = 0x11u << (c % 20);
    const CDisplayLayout layout = MakeAllServersLayout(masks);
    std::set<int> seen;
    for (int cell = 0; cell < kMaxCells; ++cell) {
        const CameraView pair = layout.GetCell(cell);
        if (pair == kEmptyCell)
            continue;
        const int slot = pair.camera / kCamerasPerConnection;
        const int camera = pair.camera % kCamerasPerConnection;
        EXPECT_TRUE(masks[static_cast<size_t>(slot)] & (DWORD{1} << camera)) << "cell " << cell;
        EXPECT_TRUE(seen.insert(pair.camera).second) << "camera " << pair.camera << " twice";
    }
    EXPECT_EQ(seen.size(), 22u * 2u);
}

TEST(AllServersLayout, EmptyCellsStayEmptyThroughTheStore)
{
    const CDisplayLayout layout = MakeAllServersLayout(Masks({{3, 0b110}}));
    CStorageBuf out(CStorage::kModeWrite);
    out.SetName("display.layout0");
    CDisplayLayout(layout).Exchange(out, true);

    CStorageBuf in(CStorage::kModeRead);
    in.SetName("display.layout0");
    for (const char* key : {"cameras", "cameras_sub", "time", "name", "selected", "selected_sub", "pattern"}) {
        std::string text;
        if (out.GetValueText(key, text))
            in.PutValueText(key, text);
    }
    CDisplayLayout loaded(5, 7);
    loaded.Exchange(in, true);
    EXPECT_EQ(in.GetErrors(), "");
    EXPECT_TRUE(loaded == layout);
    EXPECT_EQ(ShownCameras(loaded), (std::vector<int>{97, 98}));
}

TEST(DisplayLayout, ClearCellEmptiesOnlyThatCell)
{
    CDisplayLayout layout(0, 0);
    layout.ClearCell(2);
    layout.ClearCell(3);
    layout.ClearCell(64);
    layout.ClearCell(-1);
    EXPECT_EQ(layout.GetCell(2), kEmptyCell);
    EXPECT_EQ(layout.GetCell(3), kEmptyCell);
    EXPECT_EQ(layout.GetCell(1), (CameraView{1, 0}));
    EXPECT_EQ(layout.GetCell(4), (CameraView{4, 0}));
    // A camera put into an empty cell leaves the other empty cells alone.
    layout.SetCell(2, 40, 0);
    EXPECT_EQ(layout.GetCell(3), kEmptyCell);
    EXPECT_EQ(layout.GetCell(40), kEmptyCell) << "camera 40's old cell took the cell's previous content";
}

} // namespace
