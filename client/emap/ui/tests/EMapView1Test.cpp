// The live view window offscreen: embedded placement posted by the display
// surface, the floating window's kept placement and close-to-hide, clicks
// and double clicks that open plans, level up, the splitter, the automatic
// pop-up and the model's loaded flag.

#include "client/emap/EMapExt.h"
#include "client/emap/tests/EMapTestSupport.h"
#include "client/emap/ui/EMapUi.h"
#include "client/emap/ui/EMapView1.h"
#include "platform/msg/MessageQueue.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace EMAP;
using namespace emaptest;
namespace fs = std::filesystem;

namespace {

// Puts the framework, e-map and view texts into one module and installs it as the program's
// resources. SetUp calls it first, so the texts are in place before any view is built.
void InstallEMapUiTexts()
{
    auto module = std::make_shared<CResourceModule>("emap-ui-tests");
    AddFrameworkTexts(*module);
    AddEMapTexts(*module);
    AddEMapUiTexts(*module);
    SetProgramResources(module);
    SetResourceModule(nullptr);
}

// Gives each test a small site: the root plan "Site" holds a door and the sub-plan "Floor", which
// holds a camera. Both objects are marked present on connection 0 and the model counts as loaded,
// so views start with their parts showing.
class EMapViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallEMapUiTexts();
        m_dir = fs::temp_directory_path() / ("emap-view-" + std::to_string(::getpid()));
        setenv("ZEM_EMAP_DIR", m_dir.c_str(), 1);
        ext = std::make_unique<CEMapExt>(nullptr);
        CEMapDoc& doc = ext->GetDocument();
        // The model and the action sink are attached and the plans filled in before the document
        // is made active.
        doc.SetModel(&ext->GetModel());
        doc.SetActionSink(&actions);
        CEMapItemNode* root = doc.GetRoot();
        root->SetName("Site");
        door = AddObject(*root, 0, kCategoryInput, 0);
        door->SetPosition({100, 100});
        floor = AddNode(*root, "Floor");
        floor->SetPosition({250, 100});
        floorCamera = AddObject(*floor, 0, kCategoryCamera, 1);
        floorCamera->SetPosition({80, 80});
        doc.SetActive(TRUE);
        // The category and index pairs match the door and the floor camera above; the pop-up test
        // uses the same pairs to name its alarms.
        for (auto [category, index] : {std::pair{kCategoryInput, 0}, {kCategoryCamera, 1}})
            ext->GetModel().GetConn(0).SetStateBits(category, index, kStatePresent, TRUE);
        ext->GetModel().SetLoaded(1);
    }
    void TearDown() override
    {
        // The document is deactivated while the model it refers to still exists; only then is the
        // whole extension destroyed.
        ext->GetDocument().SetActive(FALSE);
        ext.reset();
        unsetenv("ZEM_EMAP_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The middle step delivers messages posted through the platform queue. Qt events are run
    // before it, and again after it because handling those messages can cause new ones.
    static void Pump()
    {
        QApplication::processEvents();
        RecordingWindow::Pump();
        QApplication::processEvents();
    }

    fs::path m_dir;
    // Declared before ext and so destroyed after it: the document holds a pointer to this sink.
    RecordingAction actions;
    std::unique_ptr<CEMapExt> ext;
    CEMapItemObject* door = nullptr;
    CEMapItemNode* floor = nullptr;
    CEMapItemObject* floorCamera = nullptr;
};

} // namespace

TEST_F(EMapViewTest, EmbeddedViewIsPlacedByThePostedSurfaceCall)
{
    QWidget host;
    host.resize(800, 600);
    host.show();
    auto view = CreateEMapView(*ext, &host, TRUE);
    auto* widget = dynamic_cast<CEMapView1*>(view.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE(view->IsChild());
    EXPECT_FALSE(widget->isVisible()); // until placed
    CDisplaySurface::EmbeddedWindow place = view->GetEmbeddedWindow();
    // The surface calls it on its own thread.
    std::thread([&] { place(true, RECT{200, 100, 700, 500}); }).join();
    // The thread has been joined, so the call has returned, yet nothing has moved: the placement
    // is only queued until the GUI thread pumps.
    EXPECT_FALSE(widget->isVisible());
    Pump();
    EXPECT_TRUE(widget->isVisible());
    // The right and bottom of a RECT are exclusive: 700 - 200 = 500 wide and 500 - 100 = 400 high.
    EXPECT_EQ(widget->geometry(), QRect(200, 100, 500, 400));
    // A hide takes the same queued path, even when called on the GUI thread, and its rectangle can
    // be empty.
    place(false, RECT{});
    Pump();
    EXPECT_FALSE(widget->isVisible());
    // A placement still queued when the view goes reaches nothing.
    place(true, RECT{0, 0, 10, 10});
    // The callback outlives the view here, so running the queued call must find the view gone
    // instead of touching a destroyed widget.
    view.reset();
    Pump();

    // Made before there is a main window: never shown on its own.
    auto orphan = CreateEMapView(*ext, nullptr, TRUE);
    orphan->GetEmbeddedWindow()(true, RECT{200, 100, 700, 500});
    Pump();
    EXPECT_FALSE(orphan->IsVisible());
}

TEST_F(EMapViewTest, FloatingViewKeepsItsPlacementAndClosingOnlyHides)
{
    ext->GetSettings().SetRect(RECT{50, 60, 650, 560});
    ext->GetSettings().SetVisible(TRUE);
    auto view = CreateEMapView(*ext, nullptr, FALSE);
    auto* widget = dynamic_cast<CEMapView1*>(view.get());
    ASSERT_NE(widget, nullptr);
    EXPECT_FALSE(view->IsChild());
    // No show call was made: the stored visible flag alone brings the window up.
    EXPECT_TRUE(widget->isVisible());
    EXPECT_TRUE(widget->windowFlags() & Qt::Tool);
    EXPECT_EQ(widget->size(), QSize(600, 500));
    EXPECT_EQ(widget->windowTitle().toStdString(), "E-map");

    // The resize by itself must update the stored rectangle; nothing here asks for a save.
    widget->resize(700, 520);
    RECT stored{};
    ext->GetSettings().GetRect(stored);
    EXPECT_EQ(stored.right - stored.left, 700);
    EXPECT_EQ(stored.bottom - stored.top, 520);

    // QWidget::close returns false when the close event is ignored. The view hides itself and
    // clears the stored visible flag, but the object lives on, so Restore can bring it back below.
    EXPECT_FALSE(widget->close()); // refused: hidden instead
    EXPECT_FALSE(widget->isVisible());
    EXPECT_FALSE(ext->GetSettings().GetVisible());
    // A view made later from these settings starts hidden.
    auto later = CreateEMapView(*ext, nullptr, FALSE);
    EXPECT_FALSE(later->IsVisible());
    view->Restore();
    EXPECT_TRUE(view->IsVisible());
}

TEST_F(EMapViewTest, DoubleClickOpensASubMapLevelUpReturnsAndClicksSelect)
{
    auto view = CreateEMapView(*ext, nullptr, FALSE);
    auto* widget = static_cast<CEMapView1*>(view.get());
    widget->resize(800, 500);
    widget->show();
    // Clicks are aimed by widget geometry, which is settled only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_EQ(widget->Caption().text().toStdString(), "Site");
    CEMapCtrl& canvas = widget->Canvas();
    // Items are placed in plan coordinates, so each click point is mapped through the canvas
    // geometry at the moment of the click.
    auto at = [&](const CEMapItem* item) {
        const POINT p = canvas.GetGeometry().MapToClient(item->GetPosition());
        return QPoint(p.x, p.y);
    };
    // A single click only selects the plan in the tree.
    QTest::mouseClick(canvas.viewport(), Qt::LeftButton, {}, at(floor));
    EXPECT_EQ(ext->GetDocument().GetCurrent(), ext->GetDocument().GetRoot());
    EXPECT_EQ(widget->Tree().GetSelectedItem(), floor);
    QTest::mouseDClick(canvas.viewport(), Qt::LeftButton, {}, at(floor));
    EXPECT_EQ(ext->GetDocument().GetCurrent(), floor);
    EXPECT_EQ(widget->Caption().text().toStdString(), "Floor");
    widget->OnLevelUp();
    EXPECT_EQ(ext->GetDocument().GetCurrent(), ext->GetDocument().GetRoot());
    widget->OnLevelUp(); // the root has no parent
    EXPECT_EQ(ext->GetDocument().GetCurrent(), ext->GetDocument().GetRoot());

    // A click on an object in the tree opens its plan and highlights it.
    widget->Tree().expandAll();
    // A row inside a collapsed branch has no rectangle to click, hence the expandAll. The
    // rectangle is in viewport coordinates, so the click goes to the viewport and not to the tree
    // widget.
    const QRect r = widget->Tree().visualItemRect(widget->Tree().EntryOf(floorCamera));
    QTest::mouseClick(widget->Tree().viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(ext->GetDocument().GetCurrent(), floor);
    // A tree click gives a short highlight of 2; the pop-up test below expects 10 for an alarm.
    EXPECT_EQ(canvas.GetHighlightCountdown(), 2);
}

TEST_F(EMapViewTest, SplitterClampsAndIsStoredOnRelease)
{
    auto view = CreateEMapView(*ext, nullptr, FALSE);
    auto* widget = static_cast<CEMapView1*>(view.get());
    // 810 leaves 800 for the two panes beside a splitter 10 wide, which keeps the percentages
    // below easy to check.
    widget->resize(810, 500);
    widget->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(widget));
    EXPECT_EQ(widget->GetSplitPercent(), 25);
    const RECT bar = widget->GetLayout().splitter;
    const QPoint on((bar.left + bar.right) / 2, 200);
    QTest::mousePress(widget, Qt::LeftButton, {}, on);
    // Built by hand so the event carries the left button as held, as in a real drag. The x of 5000
    // lies far beyond the window and must clamp to 100 percent.
    QMouseEvent move(QEvent::MouseMove, QPoint(5000, 200), widget->mapToGlobal(QPoint(5000, 200)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    EXPECT_EQ(widget->GetSplitPercent(), 100);
    EXPECT_EQ(ext->GetSettings().GetSplit(), 25); // not yet
    QTest::mouseRelease(widget, Qt::LeftButton, {}, QPoint(400, 200));
    // That is 403 x 100 / 800 = 50.375, cut to 50. Without the added 8 it would be 49.375 and give
    // 49.
    EXPECT_EQ(widget->GetSplitPercent(), 50); // (400 - 5 + 8) x 100 / 800
    EXPECT_EQ(ext->GetSettings().GetSplit(), 50);
    // QRect::right is one less than the true edge, hence the + 1; half of 800 puts the edge at
    // 400.
    EXPECT_EQ(widget->Tree().geometry().right() + 1, 400);
}

TEST_F(EMapViewTest, PopupShowsOneAlarmPerTickAndLoadedFlagShowsTheParts)
{
    auto view = CreateEMapView(*ext, nullptr, FALSE);
    auto* widget = static_cast<CEMapView1*>(view.get());
    widget->resize(800, 500);
    widget->show();
    EXPECT_FALSE(widget->PopupButton().IsChecked());
    QTest::mouseClick(&widget->PopupButton(), Qt::LeftButton);
    EXPECT_TRUE(ext->GetPopupList().IsEnabled());
    // The camera is added first, so the first tick opens its plan and the second goes back to the
    // root for the door: one alarm for each tick, in the order added.
    ext->GetPopupList().Add(0, kCategoryCamera, 1);
    ext->GetPopupList().Add(0, kCategoryInput, 0);
    widget->OnPopupTick();
    EXPECT_EQ(ext->GetDocument().GetCurrent(), floor);
    EXPECT_EQ(widget->Canvas().GetHighlightCountdown(), 10);
    widget->OnPopupTick();
    EXPECT_EQ(ext->GetDocument().GetCurrent(), ext->GetDocument().GetRoot());
    EXPECT_EQ(widget->Tree().GetSelectedItem(), door);

    // The flag reaches the view through the queue, so the parts change only after Pump.
    ext->GetModel().SetLoaded(0);
    Pump();
    EXPECT_FALSE(widget->Canvas().isVisible());
    EXPECT_FALSE(widget->Tree().isVisible());
    ext->GetModel().SetLoaded(1);
    Pump();
    EXPECT_TRUE(widget->Canvas().isVisible());
    EXPECT_TRUE(widget->LevelUpButton().isVisible());
}
