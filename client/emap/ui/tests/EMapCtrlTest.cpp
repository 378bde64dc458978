// The canvas and the tree offscreen: clicks and their reports, the
// highlight and its countdown, repainting only what changed, icon drags
// with auto-scroll, panning, page steps, tips; the tree's live and editor
// listings, its rebuild at the next tick and its reports.

#include "client/emap/EMapDoc.h"
#include "client/emap/EMapFiles.h"
#include "client/emap/EMapModel.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapCtrl.h"
#include "client/emap/ui/EMapTreeCtrl.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

// Builds a small live map and shows it on a canvas. The root "Site" holds a camera at (100,100),
// an input at (300,100) and the plan "Floor", whose only child is a second camera at (60,60).
// Synthetic mouse events go in at the viewport. What comes out is read from two recorders, one for
// the actions run and one for the messages posted to the notify target, so a test can check both
// sides of a click.
class EMapCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallEMapTexts();
        // The process id keeps test processes that run side by side out of each other's folder.
        m_dir = fs::temp_directory_path() / ("emap-ui-" + std::to_string(::getpid()));
        setenv("ZEM_EMAP_DIR", m_dir.c_str(), 1);
        doc.SetModel(&model);
        doc.SetActionSink(&actions);
        CEMapItemNode* root = doc.GetRoot();
        root->SetName("Site");
        camera = AddObject(*root, 0, kCategoryCamera, 0);
        camera->SetPosition({100, 100});
        input = AddObject(*root, 0, kCategoryInput, 0);
        input->SetPosition({300, 100});
        plan = AddNode(*root, "Floor");
        plan->SetPosition({200, 250});
        floorCamera = AddObject(*plan, 0, kCategoryCamera, 1);
        floorCamera->SetPosition({60, 60});
        doc.SetActive(TRUE);
        // Without the present bit a live canvas treats an item as unavailable and does not hit it,
        // so all three channels need it before any click can land.
        for (auto [category, index] : {std::pair{kCategoryCamera, 0}, {kCategoryInput, 0}, {kCategoryCamera, 1}})
            model.GetConn(0).SetStateBits(category, index, kStatePresent, TRUE);

        canvas.Create(nullptr, &files);
        canvas.resize(400, 300);
        canvas.SetDocument(&doc, FALSE);
        canvas.SetNotifyTarget(reports.Hwnd(), WM_APP + 101);
        canvas.show();
        // A fatal failure here makes the framework skip the test body, so no test clicks on a
        // canvas that never appeared. TearDown still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
    }
    void TearDown() override
    {
        // The canvas lets go of the document first, so that switching the document off no longer
        // concerns a view.
        canvas.SetDocument(nullptr, FALSE);
        doc.SetActive(FALSE);
        unsetenv("ZEM_EMAP_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // Turns an item's map position into a viewport pixel with the geometry of this moment. The
    // result goes stale as soon as the map scrolls or the window changes size, so take it just
    // before use.
    QPoint At(const CEMapItem* item) const
    {
        const POINT p = canvas.GetGeometry().MapToClient(item->GetPosition());
        return {p.x, p.y};
    }
    QWidget* Viewport() { return canvas.viewport(); }

    fs::path m_dir;
    CEMapFiles files;
    CEMapModel model;
    CEMapDoc doc;
    RecordingAction actions;
    RecordingWindow reports;
    // Declared after the files, the document and the report window it was given, so it is
    // destroyed before them.
    CEMapCtrl canvas;
    CEMapItemObject* camera = nullptr;
    CEMapItemObject* input = nullptr;
    CEMapItemNode* plan = nullptr;
    CEMapItemObject* floorCamera = nullptr;
};

} // namespace

// The reports tell the kind of click in the first parameter, 0 for a left click, 1 for a double
// click and 2 for a right click, and carry the item's address in the second. The highlight of a
// click lasts two ticks: after the first it is still there, after the second the rectangle is
// empty.
TEST_F(EMapCanvasTest, ClicksRunActionsReportAndHighlightForTwoTicks)
{
    ASSERT_GT(canvas.GetGeometry().GetIconSize(0).cx, 0) << "the icons were not found";
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(camera));
    EXPECT_EQ(actions.calls, (std::vector<std::string>{"camera 0 0"}));
    ASSERT_EQ(reports.got.size(), 1u);
    EXPECT_EQ(reports.got[0], (Received{WM_APP + 101, 0, reinterpret_cast<LPARAM>(camera)}));
    const RECT icon = canvas.GetGeometry().IconRect(*camera);
    EXPECT_TRUE(EqualRect(&icon, &canvas.GetHighlightRect()) != FALSE);
    canvas.OnTimerTick();
    EXPECT_FALSE(IsRectEmpty(&canvas.GetHighlightRect()));
    canvas.OnTimerTick();
    EXPECT_TRUE(IsRectEmpty(&canvas.GetHighlightRect()));

    // A double click on a plan runs its action and reports 1; the canvas
    // itself does not open it.
    reports.got.clear();
    actions.calls.clear();
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, At(plan));
    // Only the last entry is compared, because a double click may record the presses that lead up
    // to it as well.
    EXPECT_EQ(actions.calls.back(), "node2 0 0");
    EXPECT_EQ(reports.got.back(), (Received{WM_APP + 101, 1, reinterpret_cast<LPARAM>(plan)}));
    EXPECT_EQ(doc.GetCurrent(), doc.GetRoot());

    // A right click reports the item, or null on the background.
    reports.got.clear();
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, At(input));
    QTest::mouseClick(Viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(reports.got, (std::vector<Received>{{WM_APP + 101, 2, reinterpret_cast<LPARAM>(input)},
                                                  {WM_APP + 101, 2, 0}}));
}

TEST_F(EMapCanvasTest, UnavailableItemsAreNeitherDrawnNorHitLiveButAreInTheEditor)
{
    model.GetConn(0).SetStateBits(kCategoryInput, 0, kStatePresent, FALSE);
    EXPECT_EQ(canvas.HitTest(POINT{At(input).x(), At(input).y()}), nullptr);
    QTest::mouseClick(Viewport(), Qt::LeftButton, {}, At(input));
    EXPECT_TRUE(actions.calls.empty());
    // TRUE selects the editor's view of the same document. The same point now finds the input
    // although its channel is still not present.
    canvas.SetDocument(&doc, TRUE);
    EXPECT_EQ(canvas.HitTest(POINT{At(input).x(), At(input).y()}), input);
}

TEST_F(EMapCanvasTest, MovingTheHighlightRepaintsOnlyTheOldAndNewRectangles)
{
    canvas.SetHighlightRect(canvas.GetGeometry().IconRect(*camera));
    QApplication::processEvents();
    // Drops what was painted so far, so that the next call returns only what moving the highlight
    // caused.
    canvas.TakeRepainted();
    const RECT oldRect = canvas.GetGeometry().MapToClient(canvas.GetGeometry().IconRect(*camera));
    const RECT newRect = canvas.GetGeometry().MapToClient(canvas.GetGeometry().IconRect(*input));
    canvas.SetHighlightRect(canvas.GetGeometry().IconRect(*input));
    canvas.repaint();
    QApplication::processEvents();
    const QRegion painted = canvas.TakeRepainted();
    ASSERT_FALSE(painted.isEmpty());
    // Each rectangle may grow by 2 pixels on every side. The camera at x 100 and the input at x
    // 300 leave a gap between them, so painting one box around both would fail the test.
    const QRegion allowed = QRegion(ToQRect(oldRect).adjusted(-2, -2, 2, 2)) + ToQRect(newRect).adjusted(-2, -2, 2, 2);
    EXPECT_TRUE(allowed.contains(painted.boundingRect()) || (painted - allowed).isEmpty())
        << painted.boundingRect().x() << "," << painted.boundingRect().width();
    EXPECT_TRUE((painted - allowed).isEmpty());
}

TEST_F(EMapCanvasTest, DraggedIconScrollsSixteenPixelsOutsideAndDropsWhereReleased)
{
    // A wide plan, so the canvas can scroll right.
    auto* far = AddObject(*doc.GetRoot(), 0, kCategorySound, 0);
    far->SetPosition({1500, 100});
    // The far item's sound channel was never marked present, so the editor's view is needed for
    // the item to count.
    canvas.SetDocument(&doc, TRUE);
    canvas.SetMoveMode(TRUE);
    canvas.SetActionMode(FALSE);
    QScrollBar* bar = canvas.horizontalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    const QPoint from = At(camera);
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, from);
    EXPECT_TRUE(canvas.IsDragging());
    EXPECT_TRUE(actions.calls.empty()); // move mode: no action
    const QPoint outside(Viewport()->width() + 10, from.y());
    // Built by hand so that it states the left button as held, which a drag needs, while the
    // button that caused the event is none, as Qt has it for moves.
    QMouseEvent move(QEvent::MouseMove, outside, Viewport()->mapToGlobal(outside), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
    EXPECT_EQ(bar->value(), 16);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, outside);
    EXPECT_FALSE(canvas.IsDragging());
    // The drop counts the 16 pixels the map scrolled under the cursor.
    EXPECT_EQ(camera->GetPosition().x, 100 + (outside.x() - from.x()) + 16);
    EXPECT_EQ(camera->GetPosition().y, 100);
    EXPECT_TRUE(IsRectEmpty(&canvas.GetHighlightRect()));
}

TEST_F(EMapCanvasTest, PanningPageStepAndTips)
{
    auto* far = AddObject(*doc.GetRoot(), 0, kCategorySound, 0);
    far->SetPosition({2000, 1000});
    canvas.SetDocument(&doc, TRUE);
    QScrollBar* h = canvas.horizontalScrollBar();
    QScrollBar* v = canvas.verticalScrollBar();
    // Dragging the background moves the map with the cursor.
    QTest::mousePress(Viewport(), Qt::LeftButton, {}, QPoint(200, 200));
    EXPECT_TRUE(canvas.IsPanning());
    QMouseEvent move(QEvent::MouseMove, QPoint(150, 170), Viewport()->mapToGlobal(QPoint(150, 170)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
    // The cursor went 50 left and 30 up. The map follows it, so the scroll values rise by the same
    // amounts.
    EXPECT_EQ(h->value(), 50);
    EXPECT_EQ(v->value(), 30);
    QTest::mouseRelease(Viewport(), Qt::LeftButton, {}, QPoint(150, 170));
    EXPECT_FALSE(canvas.IsPanning());

    h->setValue(0);
    h->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // A page is a fifth of the map's extent, in whole pixels, and not of the window; a single step
    // is 16. An extent 2064 wide would page to 412 and then step to 428.
    EXPECT_EQ(h->value(), canvas.GetGeometry().ExtentWidth() / 5);
    h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(h->value(), canvas.GetGeometry().ExtentWidth() / 5 + 16);

    // Back to the corner, so that the camera is in view again and (5,5) is bare background.
    h->setValue(0);
    v->setValue(0);
    camera->SetName("Gate");
    camera->SetStatusText("NO SIGNAL");
    EXPECT_EQ(canvas.ToolTipAt(POINT{At(camera).x(), At(camera).y()}), "Gate NO SIGNAL");
    EXPECT_EQ(canvas.ToolTipAt(POINT{5, 5}), "");
}

TEST_F(EMapCanvasTest, EmptyPlanHasTheMinimalExtentAndAPlanChangeResets)
{
    doc.SetCurrent(plan);
    // The extent keeps a margin of 32 around the items and around the map's zero point. The camera
    // gives 60 + 32 = 92 on the right, while the left edge stays at 0 - 32. With no items only the
    // zero point is left, hence -32 to 32 both ways.
    EXPECT_EQ(canvas.GetGeometry().GetExtent().left, -32);
    EXPECT_EQ(canvas.GetGeometry().GetExtent().right, 92); // the camera at x 60
    auto* empty = AddNode(*plan, "Empty");
    doc.SetCurrent(empty);
    const RECT e = canvas.GetGeometry().GetExtent();
    EXPECT_EQ((std::array{e.left, e.top, e.right, e.bottom}), (std::array{-32, -32, 32, 32}));
    EXPECT_EQ(canvas.HitTest(POINT{200, 150}), nullptr);
}

TEST_F(EMapCanvasTest, TreeListsLiveItemsRebuildsAtTheNextTickAndReports)
{
    CEMapTreeCtrl tree;
    tree.Create(nullptr, &files);
    tree.resize(200, 300);
    tree.SetDocument(&doc, FALSE);
    tree.SetNotifyTarget(reports.Hwnd(), WM_APP + 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    ASSERT_NE(tree.EntryOf(doc.GetRoot()), nullptr);
    EXPECT_TRUE(tree.EntryOf(doc.GetRoot())->font(0).bold());
    EXPECT_NE(tree.EntryOf(floorCamera), nullptr);

    // The floor's only camera goes: the floor and its subtree leave at the
    // next tick, not at once.
    model.GetConn(0).SetStateBits(kCategoryCamera, 1, kStatePresent, FALSE);
    // A state change only marks the listing as out of date. The entries stay until the tick
    // rebuilds them, so look an entry up again after each tick instead of keeping its pointer.
    EXPECT_TRUE(tree.IsRebuildPending());
    EXPECT_NE(tree.EntryOf(plan), nullptr);
    tree.OnTimerTick();
    EXPECT_EQ(tree.EntryOf(plan), nullptr);
    EXPECT_EQ(tree.EntryOf(floorCamera), nullptr);
    model.GetConn(0).SetStateBits(kCategoryCamera, 1, kStatePresent, TRUE);
    tree.OnTimerTick();
    EXPECT_NE(tree.EntryOf(floorCamera), nullptr);

    // The editor lists the unavailable input with the error mark.
    model.GetConn(0).SetStateBits(kCategoryInput, 0, kStatePresent, FALSE);
    // Setting the document lists it at once; no tick is needed here.
    tree.SetDocument(&doc, TRUE);
    ASSERT_NE(tree.EntryOf(input), nullptr);
    EXPECT_EQ(tree.IconIndexOf(input), kIconInput + 28);

    // A click reports the item; an alarm blinks in the icon.
    tree.SetDocument(&doc, FALSE);
    // Qt gives no usable rectangle for an entry under a collapsed parent, so the click below needs
    // the tree open.
    tree.expandAll();
    reports.got.clear();
    const QRect r = tree.visualItemRect(tree.EntryOf(camera));
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_FALSE(reports.got.empty());
    EXPECT_EQ(reports.got.back(), (Received{WM_APP + 100, 0, reinterpret_cast<LPARAM>(camera)}));
    model.GetConn(0).SetStateBits(kCategoryCamera, 0, kStateActive, TRUE);
    // The camera blinks, and so does the plan that holds it.
    ASSERT_EQ(tree.GetAlarmList(), (std::vector<CEMapItem*>{camera, doc.GetRoot()}));
    const int a = tree.IconIndexOf(camera);
    tree.OnTimerTick();
    // Compares two neighbouring ticks only, so it does not matter which phase the blinking starts
    // in.
    EXPECT_NE(tree.IconIndexOf(camera), a);
    // This tree is local and dies before TearDown runs, so it is detached while the document is
    // still active.
    tree.SetDocument(nullptr, FALSE);
}

TEST_F(EMapCanvasTest, EnlargingTheWindowMovesTheOriginAndRepaintsAll)
{
    doc.SetCurrent(plan); // a small plan: centred
    canvas.resize(300, 200);
    QApplication::processEvents();
    // A plan smaller than the window is centred, so its origin moves when the window grows. That
    // shifts every pixel, and the whole viewport has to be painted, not just the added strips.
    const POINT before = canvas.GetGeometry().GetOrigin();
    canvas.TakeRepainted();
    canvas.resize(600, 500);
    QApplication::processEvents();
    canvas.repaint();
    const POINT after = canvas.GetGeometry().GetOrigin();
    EXPECT_GT(after.x, before.x);
    EXPECT_GT(after.y, before.y);
    EXPECT_EQ(canvas.TakeRepainted().boundingRect(), canvas.viewport()->rect());
}

TEST_F(EMapCanvasTest, DoubleClickOnAPlanInTheLiveTreeTogglesItAndRunsItsAction)
{
    CEMapTreeCtrl tree;
    tree.Create(nullptr, &files);
    tree.resize(200, 300);
    tree.SetDocument(&doc, FALSE);
    tree.SetNotifyTarget(reports.Hwnd(), WM_APP + 100);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    tree.expandItem(tree.EntryOf(doc.GetRoot()));
    QTreeWidgetItem* entry = tree.EntryOf(plan);
    ASSERT_NE(entry, nullptr);
    const QPoint at = tree.visualItemRect(entry).center();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(tree.currentItem(), entry);
    // The state is saved rather than assumed, so the check holds whether the click before left the
    // plan open or closed.
    const bool expanded = entry->isExpanded();
    reports.got.clear();
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_NE(entry->isExpanded(), expanded);
    EXPECT_EQ(actions.calls.back(), "node2 0 0");
    EXPECT_EQ(reports.got.back(), (Received{WM_APP + 100, 1, reinterpret_cast<LPARAM>(plan)}));
    // The editor's tree runs no actions.
    actions.calls.clear();
    // Only the action switch changes. The tree keeps its live listing, which shows that the switch
    // alone stops the action.
    tree.SetActionMode(FALSE);
    QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, at);
    EXPECT_TRUE(actions.calls.empty());
    tree.SetDocument(nullptr, FALSE);
}
