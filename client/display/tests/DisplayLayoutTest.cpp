/*
 * Checks the layout of a display: which camera and view stands in each of 64 cells, the pattern
 * index, dwell time, selected camera and name. The first tests build layouts directly or through
 * MakeForConnection and check the rule that a camera pair stands in one cell at a time. The
 * storage tests pass a layout through Exchange into a writing store, move the texts to a reading
 * store and load them again, and they check that refused values change nothing.
 */
#include "client/display/DisplayLayout.h"

#include "framework/Storage.h"

#include <gtest/gtest.h>

namespace {

TEST(DisplayLayout, CellsStartAtTheFirstCameraAndWrap)
{
    // The second argument is the camera of cell 0; the following cells count up from it. There are
    // 2048 cameras, so cell 8 would be 2048 and wraps to 0.
    const CDisplayLayout layout(3, 2040);
    EXPECT_EQ(layout.GetPatternIndex(), 3);
    EXPECT_EQ(layout.GetCell(0), (CameraView{2040, 0}));
    EXPECT_EQ(layout.GetCell(7), (CameraView{2047, 0}));
    EXPECT_EQ(layout.GetCell(8), (CameraView{0, 0}));
    // An index outside 0 to 63 reads as camera 0, the same answer as a cell that really shows
    // camera 0. A caller that must tell them apart has to check the index first.
    EXPECT_EQ(layout.GetCell(64), (CameraView{0, 0}));
    EXPECT_EQ(layout.GetCell(-1), (CameraView{0, 0}));
    EXPECT_EQ(layout.GetTime(), 5);
    // Camera -1 means that nothing is selected.
    EXPECT_EQ(layout.GetSelected(), (CameraView{-1, 0}));
    EXPECT_EQ(layout.GetName(), "");
}

TEST(DisplayLayout, SetCellSwapsAPairThatStandsElsewhere)
{
    // SetCell returns the pair that stood in the cell before. When the new pair already stands
    // elsewhere, that other cell receives the previous one: putting camera 5 into cell 0 moves
    // camera 0 to cell 5. A refused cell index returns (0, 0) and leaves all cells alone.
    struct Case {
        const char* what;
        int cell, camera, view;
        CameraView previous;
        CameraView cell0, cell1, cell5;
    } cases[] = {
        {"a new pair replaces", 0, 100, 0, {0, 0}, {100, 0}, {1, 0}, {5, 0}},
        {"a pair from another cell swaps", 0, 5, 0, {0, 0}, {5, 0}, {1, 0}, {0, 0}},
        {"the same pair again changes nothing", 1, 1, 0, {1, 0}, {0, 0}, {1, 0}, {5, 0}},
        {"another view of a shown camera is a new pair", 1, 5, 1, {1, 0}, {0, 0}, {5, 1}, {5, 0}},
        {"a cell beyond 63 is refused", 64, 5, 0, {0, 0}, {0, 0}, {1, 0}, {5, 0}},
        {"a negative cell is refused", -1, 5, 0, {0, 0}, {0, 0}, {1, 0}, {5, 0}},
    };
    for (const Case& c : cases) {
        // A fresh layout for each case, with camera i in cell i, so the cases do not build on each
        // other.
        CDisplayLayout layout(0, 0);
        EXPECT_EQ(layout.SetCell(c.cell, c.camera, c.view), c.previous) << c.what;
        EXPECT_EQ(layout.GetCell(0), c.cell0) << c.what;
        EXPECT_EQ(layout.GetCell(1), c.cell1) << c.what;
        EXPECT_EQ(layout.GetCell(5), c.cell5) << c.what;
        // A pair never stands in two cells.
        for (int i = 0; i < kMaxCells; ++i)
            EXPECT_EQ(layout.FindCameraCell(layout.GetCell(i).camera, layout.GetCell(i).view), i) << c.what;
    }
}

TEST(DisplayLayout, MakeForConnectionShowsTheEnabledCamerasFirst)
{
    // The arguments are connection, camera count and mask of enabled cameras. Connection 1 starts
    // at camera 32, and mask 0b1010 has bits 1 and 3 set, which gives cameras 33 and 35 in the
    // first two cells.
    const CDisplayLayout layout = CDisplayLayout::MakeForConnection(1, 3, 0b1010);
    EXPECT_EQ(layout.GetPatternIndex(), 1);
    EXPECT_EQ(layout.GetCell(0), (CameraView{33, 0}));
    EXPECT_EQ(layout.GetCell(1), (CameraView{35, 0}));
    EXPECT_EQ(layout.GetTime(), 5);
    EXPECT_EQ(layout.GetSelected(), (CameraView{-1, 0}));

    // With all 32 bits set the order is plain: connection 2 starts at camera 2 * 32 = 64.
    const CDisplayLayout all = CDisplayLayout::MakeForConnection(2, 32, 0xFFFFFFFFu);
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(all.GetCell(k), (CameraView{64 + k, 0})) << k;

    // The count picks the pattern: 1 takes index 0, 2 to 4 index 1, 5 to 8 index 4, 9 to 16 index
    // 7, 17 to 25 index 8, and anything above that index 9. Zero and negative counts fall to index
    // 1, not to the single cell.
    struct Case {
        int count, pattern;
    } cases[] = {{-3, 1}, {0, 1}, {1, 0}, {2, 1}, {4, 1}, {5, 4},  {8, 4},
                 {9, 7},  {16, 7}, {17, 8}, {25, 8}, {26, 9}, {32, 9}, {2048, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(CDisplayLayout::MakeForConnection(0, c.count, 1).GetPatternIndex(), c.pattern) << c.count;
}

TEST(DisplayLayout, DwellTimeIsClamped)
{
    CDisplayLayout layout;
    // The setter pulls a value into 1 to 99, while a stored value outside that range is refused;
    // see the storage test below.
    for (auto [in, out] : {std::pair{0, 1}, {1, 1}, {42, 42}, {99, 99}, {100, 99}, {-5, 1}}) {
        layout.SetTime(in);
        EXPECT_EQ(layout.GetTime(), out) << in;
    }
}

// Copies every value text of a written store into a store that reads.
void CopyTexts(const CStorageBuf& from, CStorageBuf& to, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) {
        std::string text;
        // A key that was not written is passed over, as "pattern" is when Exchange was called
        // without it. The reader then sees it as missing instead of empty.
        if (from.GetValueText(key, text))
            to.PutValueText(key, text);
    }
}

constexpr std::initializer_list<const char*> kKeys = {"cameras", "cameras_sub", "time",        "name",
                                                      "selected", "selected_sub", "pattern"};

TEST(DisplayLayoutStorage, RoundTripKeepsEveryField)
{
    CDisplayLayout layout(4, 100);
    layout.SetName("Entrance and yard");
    layout.SetTime(17);
    // Camera 2047 and view 4 are the highest values accepted, and cell 63 below is the last one,
    // so the round trip covers the ends of the ranges.
    layout.SetSelected(2047, 4);
    layout.SetCell(3, 2047, 4);
    layout.SetCell(63, 7, 2);

    for (bool withPattern : {false, true}) {
        CStorageBuf out(CStorage::kModeWrite);
        out.SetName("display.layout3");
        layout.Exchange(out, withPattern);
        EXPECT_EQ(out.HasValue("pattern"), withPattern);
        std::string description;
        EXPECT_TRUE(out.GetDescriptionText("cameras", description));
        EXPECT_NE(description.find("Cameras"), std::string::npos);

        CStorageBuf in(CStorage::kModeRead);
        in.SetName("display.layout3");
        CopyTexts(out, in, kKeys);
        // Starts from another pattern and first camera, so a field that is not read shows up as a
        // difference.
        CDisplayLayout loaded(11, 0);
        loaded.Exchange(in, withPattern);
        EXPECT_EQ(in.GetErrors(), "");
        EXPECT_EQ(loaded.GetPatternIndex(), withPattern ? 4 : 11);
        // Without the pattern key the index stays 11. Setting it by hand lets the comparison judge
        // the remaining fields.
        loaded.SetPatternIndex(4);
        EXPECT_TRUE(loaded == layout) << withPattern;
    }
}

TEST(DisplayLayoutStorage, RefusedValuesLeaveTheFieldsAsTheyWere)
{
    // Must outlive the table below, which holds a pointer to its characters.
    const std::string longName(100, 'x');
    struct Case {
        const char* key;
        const char* text;
    } cases[] = {
        {"time", "0"},      {"time", "100"},      {"selected", "2048"}, {"selected", "-2"},
        {"selected_sub", "5"}, {"pattern", "19"}, {"name", longName.c_str()},
        {"cameras", "1,2,3"}, {"cameras_sub", "junk"},
    };
    for (const Case& c : cases) {
        CDisplayLayout layout(2, 10);
        layout.SetName("kept");
        const CDisplayLayout before = layout;
        CStorageBuf in(CStorage::kModeRead);
        in.SetName("g");
        // One key per store: the other fields have no stored value and so keep what they had.
        in.PutValueText(c.key, c.text);
        layout.Exchange(in, true);
        EXPECT_TRUE(layout == before) << c.key << "=" << c.text;
        // A refusal must also be reported, or a damaged setting would go unnoticed.
        EXPECT_NE(in.GetErrors(), "") << c.key << "=" << c.text;
    }
}

} // namespace
