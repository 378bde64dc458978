/*
 * Checks how a display pattern turns into pixel rectangles on a window and how camera pairs are
 * found among them. Small patterns written as text go through LoadPattern into a CCellMap; Layout
 * scales their lattice units to a target rectangle, and the lookups, hit tests and masks then read
 * the laid-out cells. The later tests load the shipped pattern files from the folder that
 * GetProgramFolder reports, so the files must be there when the tests run. For those files they
 * check the counts other code relies on, gapless tiling, chosen pixel numbers and one checksum per
 * file.
 */
#include "client/display/CellMap.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplayPattern.h"

#include "client/display/tests/DisplayTestFiles.h"
#include "framework/ZureIni.h"
#include "platform/media/Crc32.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Rectangles are compared as text so that a failed check prints all four edges. Four 32-bit
// numbers with their signs, commas, parentheses and terminator need at most 50 characters, well
// inside the buffer.
std::string Str(const RECT& r)
{
    char text[96];
    std::snprintf(text, sizeof(text), "(%d,%d,%d,%d)", r.left, r.top, r.right, r.bottom);
    return text;
}

CDisplayPattern LoadPattern(const std::string& text)
{
    // Static, so one folder serves the calls from all tests in this file.
    static CPatternFolder folder;
    CDisplayPattern pattern;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and so compile
    // only in functions returning void. After a failed load the caller still gets a pattern and
    // its own checks go on.
    EXPECT_TRUE(pattern.Load(folder.Write(text), "PATTERN_00"));
    return pattern;
}

TEST(CellMap, NewMapShowsCellIOfTheDefaultPattern)
{
    CCellMap map(1);
    // A map has a usable first cell before any call to Layout; the other cells stay empty because
    // the default pattern has a single area.
    EXPECT_EQ(Str(map.GetCellRect(0)), "(0,0,9,9)");
    EXPECT_EQ(Str(map.GetCellRect(1)), "(0,0,0,0)");
    for (int i : {0, 5, 63})
        EXPECT_EQ(map.GetCell(i), (CameraView{i, 0}));
    // An index outside 0 to 63 answers with camera -1. CDisplayLayout::GetCell differs here: it
    // answers camera 0 for such an index.
    EXPECT_EQ(map.GetCell(64), (CameraView{-1, 0}));
    EXPECT_EQ(map.GetCell(-1), (CameraView{-1, 0}));
    EXPECT_EQ(Str(map.GetCellRect(64)), "(0,0,0,0)");
}

TEST(CellMap, EdgesRoundToTheNearestPixelAndLeaveTheGap)
{
    CDisplayPattern quad = LoadPattern("[PATTERN_00]\nLATTICE=(2,2)\nPANEL=(1,0);(2,1)\n"
                                       "AREA_00=(0,0);(1,1)\nAREA_01=(1,0);(2,1)\nAREA_02=(0,1);(1,2)\n"
                                       "AREA_03=(1,1);(2,2)\n");
    // The gap of one pixel is taken off the right and bottom of a cell after rounding, so
    // neighbours still share the same rounded edge.
    CCellMap map(1);
    map.Layout(&quad, RECT{0, 0, 101, 101});
    // 50.5 rounds up to 51; right and bottom lose the gap.
    EXPECT_EQ(Str(map.GetCellRect(0)), "(0,0,50,50)");
    EXPECT_EQ(Str(map.GetCellRect(1)), "(51,0,100,50)");
    // The second column starts at 101 / 2 = 50.5, rounded to 51, and ends at 101 less the gap,
    // which is 100. Rows work out the same way because the target is square.
    EXPECT_EQ(Str(map.GetCellRect(3)), "(51,51,100,100)");
    // The pattern has four areas, so cell 4 exists in the map but has no rectangle.
    EXPECT_EQ(Str(map.GetCellRect(4)), "(0,0,0,0)");
    EXPECT_EQ(Str(map.GetPanelRect()), "(51,0,100,50)");

    // Top equals bottom here, so the target has a width but no height. Layout must also clear what
    // the previous call left, the panel included.
    map.Layout(&quad, RECT{10, 20, 30, 20});
    EXPECT_EQ(Str(map.GetCellRect(0)), "(0,0,0,0)") << "an empty target empties every cell";
    EXPECT_EQ(Str(map.GetPanelRect()), "(0,0,0,0)");
    // Without a pattern there is nothing to lay out, even though the target is a good one.
    map.Layout(nullptr, RECT{0, 0, 100, 100});
    EXPECT_EQ(Str(map.GetCellRect(0)), "(0,0,0,0)");
}

TEST(CellMap, HitTestsLookupsAndMasks)
{
    CDisplayPattern pattern = LoadPattern("[PATTERN_00]\nLATTICE=(4,2)\nPANEL=(0,0);(4,2)\n"
                                          "AREA_00=(0,0);(4,1)\nAREA_01=(0,1);(1,2)\nAREA_02=(1,1);(2,2)\n");
    CCellMap map(2);
    // Cells are filled before Layout on purpose: laying out changes the rectangles and must leave
    // the camera pairs in place. Camera 33 is placed twice with different views, since a cell is
    // identified by the pair and not by the camera alone.
    map.SetCell(0, 33, 1);
    map.SetCell(1, 40, 0);
    map.SetCell(2, 33, 2);
    map.SetCell(3, 34, 0); // beyond the pattern: no rectangle
    map.Layout(&pattern, RECT{0, 0, 400, 200});

    // One lattice unit is 400 / 4 = 100 pixels wide and 200 / 2 = 100 high. With a gap of 2, cell
    // 0 becomes (0,0,398,98), cell 1 (0,100,98,198) and cell 2 (100,100,198,198). Right and bottom
    // edges are exclusive, so x = 397 still hits cell 0 and x = 398 does not.
    struct Hit {
        POINT point;
        CameraView pair;
    } hits[] = {
        {{0, 0}, {33, 1}},   {{397, 97}, {33, 1}}, {{398, 50}, {-1, 0}}, // the gap belongs to no cell
        {{50, 150}, {40, 0}}, {{100, 100}, {33, 2}}, {{250, 150}, {-1, 0}}, // only the panel is there
        {{-1, 0}, {-1, 0}},
    };
    for (const Hit& h : hits)
        EXPECT_EQ(map.CellFromPoint(h.point), h.pair) << h.point.x << "," << h.point.y;

    EXPECT_EQ(map.FindCameraCell(33, 2), 2);
    EXPECT_EQ(map.FindCameraCell(33, 3), -1);
    EXPECT_EQ(Str(map.GetCameraRect(40, 0)), "(0,100,98,198)");
    EXPECT_EQ(Str(map.GetCameraRect(40, 1)), "(0,0,0,0)");
    // View 1 of camera 33 stands in the area of 4 by 1 units, view 2 in one of 1 by 1. A camera
    // that stands in no cell is not wide either.
    EXPECT_TRUE(map.IsCellWide(33, 1));
    EXPECT_FALSE(map.IsCellWide(33, 2));
    EXPECT_FALSE(map.IsCellWide(1000, 0));

    // Each connection owns 32 cameras, so mask 1 covers cameras 32 to 63. Camera 33 gives bit 33 -
    // 32 = 1 and camera 40 gives bit 8. Camera 34 would be bit 2, but its cell has no rectangle
    // and so counts as not visible.
    EXPECT_EQ(map.GetVisibleCameraMask(1), (1u << 1) | (1u << 8)) << "camera 34 stands in a cell without rectangle";
    // Cameras 0 to 31 either were replaced in the first cells or stand in cells that this pattern
    // does not lay out.
    EXPECT_EQ(map.GetVisibleCameraMask(0), 0u);
    // Connection numbers past either end give an empty mask; 64 connections of 32 cameras make up
    // the 2048 cameras.
    EXPECT_EQ(map.GetVisibleCameraMask(64), 0u);
    EXPECT_EQ(map.GetVisibleCameraMask(-1), 0u);
}

TEST(CellMap, AreasBeyondTheSixtyFourthAreNotLaidOut)
{
    std::string text = "[PATTERN_00]\nLATTICE=(10,10)\n";
    // One area per lattice unit, row by row: i % 10 is the column and i / 10 the row.
    for (int i = 0; i < 100; ++i) {
        char line[64];
        std::snprintf(line, sizeof(line), "AREA_%02d=(%d,%d);(%d,%d)\n", i, i % 10, i / 10, i % 10 + 1, i / 10 + 1);
        text += line;
    }
    CDisplayPattern pattern = LoadPattern(text);
    // The pattern itself keeps all 100 areas; the limit of 64 belongs to the map.
    ASSERT_EQ(pattern.GetAreaCount(), 100);
    CCellMap map(0);
    map.Layout(&pattern, RECT{0, 0, 1000, 1000});
    // Area 63 is column 3, row 6. Units are 100 pixels and the gap is 0, so the edges are plain
    // multiples of 100.
    EXPECT_EQ(Str(map.GetCellRect(63)), "(300,600,400,700)");
}

// ---- The shipped pattern files ----

struct ShippedFile {
    const char* name;
};
const ShippedFile kShippedFiles[] = {{"zemx_display_4x3.ini"}, {"zemx_display_16x9.ini"}, {"zemx_display_16x10.ini"}};
// The sizes mix even divisions with awkward ones: a window that does not start at the origin, one
// with odd sides, and one so small that a cell of the 64-cell division is under five pixels wide.
const RECT kWindows[] = {{0, 0, 1024, 768}, {0, 0, 1920, 1080}, {8, 30, 1288, 830}, {0, 0, 641, 479}, {0, 0, 37, 23}};

std::string ShippedPath(const char* name)
{
    std::string folder;
    GetProgramFolder(folder);
    return folder + "/" + name;
}

// Runs each test once per shipped file, with a freshly loaded set each time.
class ShippedPatterns : public ::testing::TestWithParam<ShippedFile> {
protected:
    void SetUp() override { m_set.Load(ShippedPath(GetParam().name)); }
    CDisplayPatternSet m_set;
};

TEST_P(ShippedPatterns, HoldWhatTheProgramAsksOfThem)
{
    // ASSERT, because the loops below read the first eleven indexes; past the end of the list
    // GetPattern would hand back the default pattern and the later failures would mislead.
    ASSERT_GE(m_set.GetCount(), 11);
    ASSERT_LE(m_set.GetCount(), CDisplayLayout::kMaxPatternIndex + 1) << "stored layouts name at most 19 patterns";
    // The camera-count layouts, the spot monitor and the client core take
    // these indexes for these counts.
    struct Need {
        // The areas are minimums: index 9 needs room for the 32 cameras of one connection and has
        // 36 cells. CDisplayLayout::MakeForConnection picks among these same indexes by camera
        // count.
        int index, areas;
    } needs[] = {{0, 1}, {1, 4}, {4, 9}, {7, 16}, {8, 25}, {9, 32}};
    for (const Need& n : needs)
        EXPECT_GE(m_set.GetPattern(n.index)->GetAreaCount(), n.areas) << n.index;
    // The classic divisions, in order.
    const int classic[] = {1, 4, 6, 8, 9, 10, 13, 16, 25, 36, 64};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(m_set.GetPattern(i)->GetAreaCount(), classic[i]) << i;
    int wide = 0, panels = 0;
    for (int i = 0; i < m_set.GetCount(); ++i) {
        CDisplayPattern* p = m_set.GetPattern(i);
        // CCellMap lays out no more than 64 cells, so a larger division would lose cameras.
        EXPECT_LE(p->GetAreaCount(), kMaxCells) << i;
        // With 64 cameras no division may be left out of the offer, so none of them can carry a
        // maximum below 64.
        EXPECT_TRUE(p->AcceptsCameraCount(64)) << i;
        wide += p->HasWideArea();
        RECT panel{};
        p->GetPanel(&panel);
        panels += !IsRectEmpty(&panel);
    }
    EXPECT_GE(wide, 3) << "panorama divisions for fisheye cameras";
    EXPECT_GE(panels, 1) << "a division with room for the e-map";
    EXPECT_TRUE(m_set.GetPattern(0)->AcceptsCameraCount(1));
    EXPECT_TRUE(m_set.GetPattern(1)->AcceptsCameraCount(2));
    EXPECT_FALSE(m_set.GetPattern(10)->AcceptsCameraCount(4)) << "64 cells are not offered for four cameras";
}

// Every division tiles its window: cells and panel, each with its gap, cover
// every pixel exactly once.
TEST_P(ShippedPatterns, CellsTileEveryWindowSize)
{
    const int gap = 1;
    for (int i = 0; i < m_set.GetCount(); ++i) {
        for (const RECT& window : kWindows) {
            CCellMap map(gap);
            map.Layout(m_set.GetPattern(i), &window);
            // One counter per window pixel, row by row, relative to the window's top-left corner.
            std::vector<int> cover(static_cast<size_t>(window.Width()) * window.Height(), 0);
            // Adds the gap back before painting, because Layout took it off the right and bottom.
            // If two neighbours rounded their common edge differently, a pixel there would be
            // counted zero times or twice.
            auto paint = [&](RECT r) {
                r.right += gap;
                r.bottom += gap;
                for (int y = r.top; y < r.bottom; ++y)
                    for (int x = r.left; x < r.right; ++x) {
                        // Checked before the counter is touched, since a pixel outside the window
                        // would index outside the vector. A failing ASSERT in a lambda leaves the
                        // lambda alone; the test itself carries on with the next rectangle.
                        ASSERT_TRUE(x >= window.left && x < window.right && y >= window.top && y < window.bottom)
                            << "pattern " << i << " window " << Str(window) << " pixel " << x << "," << y;
                        ++cover[static_cast<size_t>(y - window.top) * window.Width() + (x - window.left)];
                    }
            };
            for (int c = 0; c < m_set.GetPattern(i)->GetAreaCount(); ++c)
                paint(map.GetCellRect(c));
            RECT panel{};
            m_set.GetPattern(i)->GetPanel(&panel);
            // A division without a panel must be passed over: the added gap would turn an empty
            // rectangle into one painted pixel.
            if (!IsRectEmpty(&panel))
                paint(map.GetPanelRect());
            for (size_t k = 0; k < cover.size(); ++k)
                ASSERT_EQ(cover[k], 1) << "pattern " << i << " window " << Str(window) << " offset " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ShippedPatterns, ::testing::ValuesIn(kShippedFiles),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, and they must differ from each other. The dot is replaced,
                             // so "zemx_display_4x3.ini" becomes "zemx_display_4x3_ini". The cast
                             // to unsigned char is needed because isalnum is undefined for
                             // negative values.
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// Pixel numbers of the 4:3 divisions at the sizes the operators use most.
TEST(ShippedPatternPixels, FourByThreeCellsInPixels)
{
    CDisplayPatternSet set;
    set.Load(ShippedPath("zemx_display_4x3.ini"));
    // Worked example for pattern 10, eight by eight units on 641 x 479: cell 9 is column 1, row 1.
    // Its left edge is 641 / 8 = 80.125, rounded to 80, and its top 59.875, rounded to 60. The far
    // edges are 160.25 and 119.75, rounded to 160 and 120, less the gap 159 and 119.
    struct Case {
        int pattern;
        RECT window;
        int cell;
        const char* rect;
        bool wide;
    } cases[] = {
        {0, {0, 0, 1024, 768}, 0, "(0,0,1023,767)", false},
        {1, {0, 0, 1024, 768}, 0, "(0,0,511,383)", false},
        {1, {0, 0, 1024, 768}, 3, "(512,384,1023,767)", false},
        {2, {0, 0, 1024, 768}, 0, "(0,0,682,511)", false},
        {2, {0, 0, 1024, 768}, 5, "(683,512,1023,767)", false},
        {4, {0, 0, 1920, 1080}, 4, "(640,360,1279,719)", false},
        {6, {0, 0, 1024, 768}, 0, "(256,192,767,575)", false},
        {8, {0, 0, 1920, 1080}, 24, "(1536,864,1919,1079)", false},
        {9, {0, 0, 1024, 768}, 7, "(171,128,340,255)", false},
        {10, {0, 0, 641, 479}, 9, "(80,60,159,119)", false},
        {11, {0, 0, 1024, 768}, 0, "(0,0,1023,383)", true},
        {13, {0, 0, 1024, 768}, 0, "(0,0,1023,255)", true},
        {13, {0, 0, 1024, 768}, 8, "(768,512,1023,767)", false},
        {1, {8, 30, 1288, 830}, 3, "(648,430,1287,829)", false},
    };
    for (const Case& c : cases) {
        CCellMap map(1);
        // IsCellWide is asked by camera pair, so the cell under test first gets a known pair.
        map.SetCell(c.cell, 5, 0);
        map.Layout(set.GetPattern(c.pattern), &c.window);
        EXPECT_EQ(Str(map.GetCellRect(c.cell)), c.rect) << "pattern " << c.pattern << " cell " << c.cell;
        EXPECT_EQ(map.IsCellWide(5, 0), c.wide) << "pattern " << c.pattern << " cell " << c.cell;
    }
    // The e-map division places its panel top-left.
    CCellMap map(1);
    // The panel takes three quarters of each side: 768 and 576 pixels, less the gap.
    map.Layout(set.GetPattern(15), RECT{0, 0, 1024, 768});
    EXPECT_EQ(Str(map.GetPanelRect()), "(0,0,767,575)");
}

// Every rectangle of every shipped division at every window size, as one
// checksum per file: any change to a file or to the layout rule shows here.
TEST(ShippedPatternPixels, ChecksumOfEveryCellRectangle)
{
    // The sums depend on the order and content of kWindows, on the order of the patterns in a file
    // and on the gap of 1. Changing any of these on purpose means new numbers here.
    struct Case {
        const char* file;
        DWORD crc;
    } cases[] = {
        {"zemx_display_4x3.ini", 2988627377u},
        // The wide-screen files share their divisions.
        {"zemx_display_16x9.ini", 2722585072u},
        {"zemx_display_16x10.ini", 2722585072u},
    };
    for (const Case& c : cases) {
        CDisplayPatternSet set;
        set.Load(ShippedPath(c.file));
        DWORD crc = 0;
        for (int i = 0; i < set.GetCount(); ++i)
            for (const RECT& window : kWindows) {
                CCellMap map(1);
                map.Layout(set.GetPattern(i), &window);
                // The running value is passed back in, so one number covers all patterns and
                // windows. The whole array of 64 rectangles goes in, unused cells too, which
                // therefore must hold the same values on each run.
                crc = imagekit::Crc32(crc, map.GetCellRects().data(), sizeof(RECT) * kMaxCells);
                const RECT panel = map.GetPanelRect();
                crc = imagekit::Crc32(crc, &panel, sizeof(panel));
            }
        EXPECT_EQ(crc, c.crc) << c.file;
    }
}

} // namespace
