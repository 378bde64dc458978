// The window arithmetic of the e-map: the canvas's coordinate model, hit
// test, drawing rules, blink list and highlight countdown; the tree's
// entries; the view's layout, splitter and automatic pop-up.

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapModel.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapGeometry.h"
#include "client/emap/ui/EMapTreeModel.h"

#include <gtest/gtest.h>

using namespace EMAP;

namespace {

// Gives every icon type the same square size, so a test that builds items of different categories
// needs only one figure for its sums.
CEMapCanvasGeometry GeometryWithIcons(int size = 32)
{
    CEMapCanvasGeometry g;
    for (int t = 0; t < kIconTypes; ++t)
        g.SetIconSize(t, SIZE{size, size});
    return g;
}

} // namespace

TEST(EMapCanvasGeometry, ExtentOfPlansWithAndWithoutBackgroundAndChildren)
{
    // The extent spans map point (0, 0), the background and the children's positions, then grows
    // by 32 on each side. Last row: left is -50 - 32 = -82, top stays 0 - 32 because 20 lies below
    // 0, right is 500 + 32 and bottom 600 + 32.
    struct Case {
        const char* what;
        SIZE background;
        std::vector<POINT> children;
        RECT extent;
    } cases[] = {
        {"empty plan", {0, 0}, {}, {-32, -32, 32, 32}},
        {"background only", {400, 300}, {}, {-32, -32, 432, 332}},
        {"child inside the background", {400, 300}, {{100, 100}}, {-32, -32, 432, 332}},
        {"children beyond every edge", {400, 300}, {{-50, 20}, {500, 600}}, {-82, -32, 532, 632}},
    };
    for (const Case& c : cases) {
        CEMapItemNode node;
        for (POINT p : c.children)
            emaptest::AddObject(node, 0, kCategoryCamera, 0)->SetPosition(p);
        CEMapCanvasGeometry g = GeometryWithIcons();
        g.SetBackgroundSize(c.background.cx, c.background.cy);
        g.ComputeExtent(&node);
        const RECT e = g.GetExtent();
        // RECT has no comparison of its own, so the four edges are compared as arrays, and the
        // row's text names the case that failed.
        EXPECT_EQ((std::array{e.left, e.top, e.right, e.bottom}),
                  (std::array{c.extent.left, c.extent.top, c.extent.right, c.extent.bottom}))
            << c.what;
    }
}

TEST(EMapCanvasGeometry, SmallMapStandsCentredAndScrollingMovesTheOrigin)
{
    CEMapCanvasGeometry g = GeometryWithIcons();
    g.SetBackgroundSize(136, 36); // extent 200 x 100
    // Without a node the extent comes from the background alone: 136 + 64 by 36 + 64.
    g.ComputeExtent(nullptr);
    g.SetClientSize(400, 300);
    // The spare room is halved on each axis: (400 - 200) / 2 and (300 - 100) / 2 are both 100.
    EXPECT_EQ(g.GetOrigin().x, 100);
    EXPECT_EQ(g.GetOrigin().y, 100);
    EXPECT_EQ(g.MaxScrollX(), 0);
    // Map (0, 0) lies 32 pixels inside the extent's corner.
    EXPECT_EQ(g.MapToClient(POINT{0, 0}).x, 132);

    // Now the window is smaller than the extent, so the scroll range is the difference: 200 - 100
    // across and 100 - 50 down.
    g.SetClientSize(100, 50);
    EXPECT_EQ(g.MaxScrollX(), 100);
    EXPECT_EQ(g.MaxScrollY(), 50);
    // The setter returns the position it really took, which is how a caller learns of the
    // clamping.
    EXPECT_EQ(g.SetScrollX(70), 70);
    EXPECT_EQ(g.SetScrollY(500), 50); // clamped
    EXPECT_EQ(g.GetOrigin().x, -70);
    EXPECT_EQ(g.GetOrigin().y, -50);
    const POINT map = g.ClientToMap(POINT{10, 10});
    // Client to map adds the scroll position and takes off the 32 pixel margin: 10 + 70 - 32 = 48.
    // The way back must give 10 again.
    EXPECT_EQ(map.x, 10 + 70 - 32);
    EXPECT_EQ(map.y, 10 + 50 - 32);
    EXPECT_EQ(g.MapToClient(map).x, 10);
    // Shrinking the map keeps the positions inside the new range.
    g.SetClientSize(400, 300);
    EXPECT_EQ(g.GetScrollX(), 0);
}

TEST(EMapCanvasGeometry, PageStepIsAFifthOfTheRangeAndLineSixteen)
{
    CEMapCanvasGeometry g;
    // The two margins add 64 to each side length, so the extent is 1003 x 500. The odd 3 shows
    // which way the division rounds.
    g.SetBackgroundSize(1000 - 64 + 3, 500 - 64);
    g.ComputeExtent(nullptr);
    g.SetClientSize(100, 100);
    // The fifth is taken of the whole extent, not of the scrollable rest, which would give (1003 -
    // 100) / 5 = 180.
    EXPECT_EQ(g.PageStepX(), 200); // 1003 / 5, toward zero
    EXPECT_EQ(g.PageStepY(), 100);
    EXPECT_EQ(CEMapCanvasGeometry::kLineStep, 16);
}

TEST(EMapCanvasGeometry, HitTestRadiusOnTopIconAndAvailability)
{
    CEMapItemNode node;
    auto* first = emaptest::AddObject(node, 0, kCategoryCamera, 0);
    auto* second = emaptest::AddObject(node, 0, kCategoryCamera, 1);
    auto* hidden = emaptest::AddObject(node, 0, kCategoryCamera, 2);
    first->SetPosition({100, 100});
    first->SetState(kDrawAvailable);
    second->SetPosition({105, 100}); // overlaps the first
    second->SetState(kDrawAvailable);
    hidden->SetPosition({300, 300});
    hidden->SetState(0);
    CEMapCanvasGeometry g = GeometryWithIcons();
    g.SetBackgroundSize(400, 400);
    g.ComputeExtent(&node);
    // A window larger than the map leaves nothing to scroll, so the probes below depend only on
    // their offset from an icon's position.
    g.SetClientSize(1000, 1000);
    const POINT c = g.MapToClient(POINT{300, 300});

    // The hit area is a square that takes offsets up to 11 on both axes and refuses 12. It is no
    // circle: (11, 11) is about 15.6 pixels away and still hits. It is also narrower than the
    // drawn icon, which reaches 16 from its middle.
    struct Case {
        POINT offset;
        BOOL editor;
        CEMapItem* expected;
    } cases[] = {
        {{11, 11}, FALSE, nullptr}, // unavailable: not hit live
        {{11, 11}, TRUE, hidden},   // in the editor it is
        {{-11, -11}, TRUE, hidden},
        {{12, 0}, TRUE, nullptr},
        {{0, 12}, TRUE, nullptr},
        {{-12, -12}, TRUE, nullptr},
    };
    for (const Case& k : cases)
        EXPECT_EQ(g.HitTest(&node, POINT{c.x + k.offset.x, c.y + k.offset.y}, k.editor), k.expected)
            << k.offset.x << "," << k.offset.y << " editor " << k.editor;

    // The first child is painted on top, so it is the one a click picks.
    const POINT between = g.MapToClient(POINT{103, 100});
    // Map x 103 is 3 from the first icon and 2 from the second, so the order of the children
    // decides here, not the distance.
    EXPECT_EQ(g.HitTest(&node, between, FALSE), first);
    // At x 115 the first icon is 15 away and out of reach, while the second is 10 away.
    EXPECT_EQ(g.HitTest(&node, g.MapToClient(POINT{115, 100}), FALSE), second);
    EXPECT_EQ(g.HitTest(nullptr, between, FALSE), nullptr);
}

TEST(EMapCanvasGeometry, IconAndLabelRectangles)
{
    CEMapCanvasGeometry g;
    g.SetIconSize(kIconDome, SIZE{31, 21});
    // Odd sizes show the rounding: half of 31 counts as 15 and half of 21 as 10, so the corner is
    // (85, 40), and the full size is added to it for right and bottom.
    const RECT icon = g.IconRectAt(kIconDome, POINT{100, 50});
    EXPECT_EQ((std::array{icon.left, icon.top, icon.right, icon.bottom}), (std::array{85, 40, 116, 61}));
    // A missing picture counts as 0 x 0.
    const RECT none = g.IconRectAt(kIconSound, POINT{100, 50});
    EXPECT_TRUE(IsRectEmpty(&none));
    // The label is centred under the icon and starts at its bottom edge: the middle 100 less half
    // of 80 gives 60, and the top is 61.
    const RECT label = CEMapCanvasGeometry::LabelRect(icon, SIZE{80, 40});
    EXPECT_EQ((std::array{label.left, label.top, label.right, label.bottom}), (std::array{60, 61, 140, 101}));
}

TEST(EMapCanvasGeometry, DragStepsScrollSixteenPixelsTowardThePoint)
{
    CEMapCanvasGeometry g;
    g.SetClientSize(200, 100);
    // The right and bottom edges are exclusive, so 200 and 100 already count as outside. The step
    // is 16 however far out the point lies, and each axis is decided on its own.
    struct Case {
        POINT point;
        POINT step;
    } cases[] = {
        {{50, 50}, {0, 0}},    {{-1, 50}, {-16, 0}}, {{200, 50}, {16, 0}},
        {{50, -5}, {0, -16}},  {{50, 100}, {0, 16}}, {{-3, 130}, {-16, 16}},
    };
    for (const Case& c : cases) {
        const POINT s = g.DragScrollStep(c.point);
        EXPECT_EQ(s.x, c.step.x) << c.point.x << "," << c.point.y;
        EXPECT_EQ(s.y, c.step.y) << c.point.x << "," << c.point.y;
    }
}

TEST(EMapDrawingRules, IconIndexLiveAndEditorBits)
{
    // Pictures lie in sets of 14: the second picture adds 14 and the error mark 28, so type 13
    // with both is 13 + 42 = 55. Types outside 0 to 13 give -1.
    EXPECT_EQ(IconIndex(3, 0), 3);
    EXPECT_EQ(IconIndex(3, kDrawSecond), 17);
    EXPECT_EQ(IconIndex(3, kDrawErrorMark), 31);
    EXPECT_EQ(IconIndex(13, kDrawSecond | kDrawErrorMark), 55);
    EXPECT_EQ(IconIndex(14, 0), -1);
    EXPECT_EQ(IconIndex(-1, 0), -1);

    // Live: the alarm blinks into the second picture.
    EXPECT_EQ(LiveDrawBits(kDrawAlarm | kDrawAvailable, TRUE) & kDrawSecond, kDrawSecond);
    EXPECT_EQ(LiveDrawBits(kDrawAlarm | kDrawAvailable, FALSE) & kDrawSecond, 0u);
    EXPECT_EQ(LiveDrawBits(kDrawAvailable, TRUE) & kDrawSecond, 0u);

    // The editor works out its own mark: set in an active document when the item is unbound or
    // unavailable, whatever mark the state brings along.
    struct Case {
        DWORD state;
        BOOL bound;
        BOOL active;
        bool mark;
    } cases[] = {
        {kDrawAvailable, TRUE, TRUE, false},
        {kDrawAvailable | kDrawErrorMark, TRUE, TRUE, false}, // the live mark is not the editor's
        {kDrawAvailable, FALSE, TRUE, true},                  // not bound to its channel
        {0, TRUE, TRUE, true},                                // not available
        {kDrawAvailable, FALSE, FALSE, false},                // inactive document: nothing is bound
    };
    for (const Case& c : cases)
        EXPECT_EQ((EditorDrawBits(c.state, c.bound, c.active) & kDrawErrorMark) != 0, c.mark) << c.state;
}

TEST(EMapDrawingRules, BlinkListAndHighlightCountdown)
{
    CEMapItemNode node;
    auto* alarmed = emaptest::AddObject(node, 0, kCategoryInput, 0);
    auto* quiet = emaptest::AddObject(node, 0, kCategoryInput, 1);
    auto* hidden = emaptest::AddObject(node, 0, kCategoryInput, 2);
    alarmed->SetState(kDrawAlarm | kDrawAvailable);
    quiet->SetState(kDrawAvailable);
    hidden->SetState(kDrawAlarm);
    // Live, an alarm blinks only on an available item; the editor's list below takes the alarm bit
    // alone and keeps the order of the children.
    EXPECT_EQ(BuildBlinkList(&node, FALSE), (std::vector<CEMapItem*>{alarmed}));
    EXPECT_EQ(BuildBlinkList(&node, TRUE), (std::vector<CEMapItem*>{alarmed, hidden}));
    EXPECT_TRUE(BuildBlinkList(nullptr, FALSE).empty());

    // A click highlights for two ticks: gone at the second.
    CHighlightCountdown countdown;
    // Tick reports the expiry once, at the second call, and the count then rests at -1, so a
    // caller that ticks on is not told again.
    countdown.Set(2);
    EXPECT_FALSE(countdown.Tick());
    EXPECT_TRUE(countdown.Tick());
    EXPECT_FALSE(countdown.Tick());
    EXPECT_EQ(countdown.Get(), -1);
    // -1 never expires.
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(countdown.Tick());
}

TEST(EMapTreeModel, LiveHidesUnavailableSubtreesTheEditorListsAll)
{
    emaptest::InstallEMapTexts();
    CEMapDoc doc;
    CEMapModel model;
    doc.SetModel(&model);
    CEMapItemNode* root = doc.GetRoot();
    root->SetName("site");
    CEMapItemNode* hall = emaptest::AddNode(*root, "hall");
    emaptest::AddObject(*hall, 0, kCategoryCamera, 0);
    CEMapItemNode* yard = emaptest::AddNode(*root, "yard");
    emaptest::AddObject(*yard, 0, kCategoryCamera, 1);
    emaptest::AddObject(*root, 0, kCategoryInput, 0);
    doc.SetActive(TRUE);
    // Camera 1 stays absent, which leaves the yard without an available object.
    model.GetConn(0).SetStateBits(kCategoryCamera, 0, kStatePresent, TRUE);
    model.GetConn(0).SetStateBits(kCategoryInput, 0, kStatePresent, TRUE);

    const auto live = BuildTreeEntries(doc, FALSE);
    ASSERT_EQ(live.size(), 4u); // site, hall, its camera, the input; not the yard
    EXPECT_EQ(live[0].item, root);
    EXPECT_TRUE(live[0].bold);
    EXPECT_EQ(live[1].item, hall);
    // The parent is an index into the returned list, so the camera's parent 1 is the hall.
    EXPECT_EQ(live[1].parent, 0);
    EXPECT_EQ(live[2].parent, 1);
    EXPECT_FALSE(live[2].bold);
    EXPECT_EQ(live[3].parent, 0);

    const auto editor = BuildTreeEntries(doc, TRUE);
    EXPECT_EQ(editor.size(), 6u);

    // The yard's camera comes: the yard has no entry and is now available.
    model.GetConn(0).SetStateBits(kCategoryCamera, 1, kStatePresent, TRUE);
    // A live tree is rebuilt when having an entry and being available disagree, in either
    // direction. The editor lists items regardless of state, so a lost state asks for nothing
    // there.
    EXPECT_TRUE(TreeNeedsRebuild(false, yard->GetState(), FALSE));
    EXPECT_FALSE(TreeNeedsRebuild(true, hall->GetState(), FALSE));
    EXPECT_TRUE(TreeNeedsRebuild(true, 0, FALSE));
    EXPECT_FALSE(TreeNeedsRebuild(true, 0, TRUE));
    EXPECT_EQ(BuildTreeEntries(doc, FALSE).size(), 6u);

    // An inactive document yields no entries, even for the editor. The model, declared after the
    // document, is destroyed first, so the document is switched off while the model still exists.
    doc.SetActive(FALSE);
    EXPECT_TRUE(BuildTreeEntries(doc, TRUE).empty());
}

TEST(EMapTreeModel, TipTexts)
{
    CEMapItemObject object(0, kCategoryInput, 0);
    object.SetName("Door");
    EXPECT_EQ(TreeInfoTip(object, 80), ""); // neither alarmed nor marked
    object.SetState(kDrawAlarm);
    EXPECT_EQ(TreeInfoTip(object, 80), "Door");
    object.SetStatusText("ON");
    EXPECT_EQ(TreeInfoTip(object, 80), "Door \r\n ON");
    // The full tip has 10 characters; a limit of 5 leaves just the name.
    EXPECT_EQ(TreeInfoTip(object, 5), "Door");
    EXPECT_EQ(CanvasToolTip(object), "Door ON");
    object.SetName(std::string(100, 'x'));
    // The name, a space and the status would make 103 characters; the canvas tip is cut to 79.
    EXPECT_EQ(CanvasToolTip(object).size(), 79u);
    object.SetName("");
    // The status is still "ON", but without a name there is no tip at all.
    EXPECT_EQ(CanvasToolTip(object), "");
}

TEST(EMapViewLayoutTest, SplitAndSplitter)
{
    const EMapViewLayout zero = ComputeViewLayout(800, 600, 0);
    EXPECT_EQ(zero.canvas.left, 5); // the tree gets no width
    // At 0 percent the tree's right edge lies 5 pixels left of its left edge, so whoever uses this
    // rectangle must cope with a negative width.
    EXPECT_EQ(zero.tree.right - zero.tree.left, -5);
    const EMapViewLayout quarter = ComputeViewLayout(810, 600, 25);
    // The share is taken of the width less 10: 25 percent of 800 is 200. The splitter fills the 5
    // pixels up to the canvas.
    EXPECT_EQ(quarter.tree.right, 200);
    EXPECT_EQ(quarter.canvas.left, 205);
    EXPECT_EQ(quarter.canvas.right, 805);
    EXPECT_EQ(quarter.canvas.bottom, 570);
    EXPECT_EQ(quarter.caption.top, 575);
    EXPECT_EQ(quarter.caption.bottom, 597);
    EXPECT_EQ(quarter.levelUp.left, 780);
    EXPECT_EQ(quarter.popup.left, 5);
    EXPECT_EQ(quarter.splitter.left, 200);
    EXPECT_EQ(quarter.splitter.right, 205);

    // The way back also divides by 800: 197 is 24.6 percent and gives 25, so the share is not
    // simply cut down. Points beyond either end are held at 0 and 100.
    struct Case {
        int x;
        int percent;
    } cases[] = {{-50, 0}, {0, 0}, {197, 25}, {800, 100}, {5000, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(SplitFromPoint(c.x, 810), c.percent) << c.x;
}

TEST(EMapViewPopup, OnePerTickOldestFirstUnplacedDropped)
{
    CEMapDoc doc;
    CEMapModel model;
    doc.SetModel(&model);
    auto* a = emaptest::AddObject(*doc.GetRoot(), 1, kCategoryInput, 3);
    auto* b = emaptest::AddObject(*doc.GetRoot(), 1, kCategoryInput, 4);
    doc.SetActive(TRUE);
    model.GetConn(1).SetStateBits(kCategoryInput, 3, kStatePresent, TRUE);
    model.GetConn(1).SetStateBits(kCategoryInput, 4, kStatePresent, TRUE);

    CEMapPopupList list;
    list.SetEnabled(TRUE);
    // The order of adding, 4, 9, 3, differs from both the channel numbers and the order on the
    // map, so the results below can only follow the list.
    list.Add(1, kCategoryInput, 4);
    list.Add(1, kCategoryInput, 9); // no object on the map
    list.Add(1, kCategoryInput, 3);
    EXPECT_EQ(PopAlarmObject(list, model), b);
    // The alarm without an object uses up a call of its own, so a null result does not mean that
    // the list is empty.
    EXPECT_EQ(PopAlarmObject(list, model), nullptr);
    EXPECT_EQ(PopAlarmObject(list, model), a);
    EXPECT_EQ(PopAlarmObject(list, model), nullptr);
    EXPECT_EQ(list.GetCount(), 0u);
    doc.SetActive(FALSE);
}
