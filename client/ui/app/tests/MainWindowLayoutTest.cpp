/*
 * Drives a CMainWindowLayout against fake window parts and reads back what the layout pushed into
 * them: visibility calls, origins, widget geometry and the rectangles given to the attach
 * function. The fixture wires the layout to an 800x600 window, and the tests then activate it,
 * choose a mode and force a layout, so the expected numbers are plain pixel positions in that
 * window. Other tests go through the settings store, where a second layout object loads what was
 * written. The last two cover when a layout runs at all: requests are gathered until a timer tick,
 * and an inactive layout does none.
 */
#include "client/ui/app/MainWindowLayout.h"

#include "framework/RegStorage.h"
#include "framework/tests/SettingsTestEnv.h"
#include "platform/ui/FakeUiServices.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps each Show call in order, so a test reads the latest state with back(). The origin starts
// at -1, -1, which no test expects, so a box that was never placed fails its check.
class FakeBox final : public IButtonBoxPart {
public:
    void Show(BOOL shown) override { this->shown.push_back(shown); }
    void SetOrigin(POINT p) override { origin = p; }
    std::vector<BOOL> shown;
    POINT origin{-1, -1};
};

class FakeMenu final : public IMainMenuPart {
public:
    void SetShown(BOOL s) override { shown.push_back(s); }
    int GetHeight() override { return height; }
    std::vector<BOOL> shown;
    // Tests set this to stand for a menu bar that takes up room; zero means the furniture is not
    // pushed down.
    int height = 0;
};

// Asks for the same height at any width, and records the width it was asked about. With 50 pixels
// the video's bottom edge goes from 597 to 547 in Normal mode.
class FakeStrip final : public IPanelStripPart {
public:
    explicit FakeStrip(QWidget* parent) : window(parent) {}
    QWidget* GetWindow() override { return &window; }
    int GetPreferredHeight(int width) override
    {
        askedWidth = width;
        return 50;
    }
    void SetWatchViewMode(int mode) override { viewMode = mode; }
    int GetWatchViewMode() override { return viewMode; }
    QWidget window;
    int askedWidth = 0;
    int viewMode = 1;
};

class MainWindowLayoutTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        SelectSettingsRoot(1);
        // The fake services stay installed only while this guard lives, so TearDown drops it
        // before the settings environment goes away.
        m_guard = m_fakes.Install();
        window.resize(800, 600);
        layout.SetMainWindow(&window);
        layout.SetParts(&menu, &panel2, &tools, &inputs, &outputs, &division);
        layout.SetCornerButton(&corner);
        layout.SetMainPanel(&panel);
        // Reports success for a non-empty rectangle only, and keeps every rectangle, so
        // attached.back() is the one from the latest layout.
        layout.SetAttachFunction([this](const RECT& r) {
            attached.push_back(r);
            return !IsRectEmpty(&r);
        });
    }
    void TearDown() override
    {
        m_guard.reset();
        SettingsTest::TearDown();
    }
    // Lays out at the window's current size.
    void Layout()
    {
        // A mode change can alter the window's state, as Normal maximizes it, so the size is set
        // again before each layout; the expected pixel values hold for 800x600 only.
        window.resize(800, 600);
        layout.UpdateNow();
    }

    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_guard;
    QWidget window;
    // These are children of the window but also members, so they must be declared after it: they
    // are then destroyed first and leave its child list before it would delete them.
    QWidget panel{&window}, panel2{&window}, corner{&window};
    FakeBox tools, inputs, outputs, division;
    FakeMenu menu;
    CMainWindowLayout layout;
    std::vector<RECT> attached;
};

// Runs the modes one after another on the same layout, so each case also checks that nothing of
// the previous mode is left over. Only Normal makes room for the furniture and the strip; the
// other two give the video the whole 800x600 even with a strip set.
TEST_F(MainWindowLayoutTest, RelayoutPerMode)
{
    struct Case {
        int mode;
        bool strip;
        RECT video;
        bool furniture;
    };
    const Case cases[] = {
        {CMainWindowLayout::kNormal, false, {38, 8, 730, 597}, true},
        {CMainWindowLayout::kNormal, true, {38, 8, 730, 547}, true},
        {CMainWindowLayout::kFullscreen, true, {0, 0, 800, 600}, false},
        {CMainWindowLayout::kPreview, true, {0, 0, 800, 600}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " strip " << c.strip);
        FakeStrip strip(&window);
        layout.SetPanelStrip(c.strip ? &strip : nullptr);
        layout.SetActive(TRUE);
        layout.SetMode(c.mode);
        Layout();
        const RECT video = layout.GetVideoRect();
        EXPECT_TRUE(EqualRect(&video, &c.video)) << video.left << "," << video.top << "," << video.right << ","
                                                  << video.bottom;
        ASSERT_FALSE(attached.empty());
        EXPECT_TRUE(EqualRect(&attached.back(), &c.video));
        EXPECT_TRUE(layout.IsSurfaceAttached());
        if (c.strip && c.mode == CMainWindowLayout::kNormal) {
            // The strip is asked about the video's width, 730 - 38 = 692, but is placed two pixels
            // wider on either side: from 36, with a width of 696, directly under the video's
            // bottom at 547.
            EXPECT_EQ(strip.askedWidth, 692);
            EXPECT_EQ(strip.window.geometry(), QRect(36, 547, 696, 50));
        }
        EXPECT_EQ(tools.shown.back(), c.furniture ? TRUE : FALSE);
        // The window itself is never shown here, so isVisible() would be false in every mode;
        // isVisibleTo() tells whether the panel would show along with its parent.
        EXPECT_EQ(panel.isVisibleTo(&window), c.furniture);
        // The furniture's places do not depend on the mode.
        EXPECT_EQ(corner.geometry(), QRect(760, 560, 40, 40));
        EXPECT_EQ(inputs.origin.x, 737);
        EXPECT_EQ(inputs.origin.y, 407);
        EXPECT_EQ(outputs.origin.y, 187);
        EXPECT_EQ(panel.pos(), QPoint(737, 3));
        EXPECT_EQ(layout.GetLastMode(), c.mode);
        // The strip dies at the end of this pass, so the layout must let go of it first.
        layout.SetPanelStrip(nullptr);
    }
}

// The menu's height moves the furniture down by the same amount and leaves the horizontal places
// alone: with 22 the tools box goes from y 10 to 32 and the panel from 3 to 25.
TEST_F(MainWindowLayoutTest, FurnitureStandsBelowTheMenuBar)
{
    for (int height : {0, 22}) {
        SCOPED_TRACE(height);
        menu.height = height;
        layout.SetActive(TRUE);
        layout.SetMode(CMainWindowLayout::kNormal);
        Layout();
        EXPECT_EQ(tools.origin.x, 6);
        EXPECT_EQ(tools.origin.y, 10 + height);
        EXPECT_EQ(division.origin.x, 11);
        EXPECT_EQ(division.origin.y, 275 + height);
        EXPECT_EQ(outputs.origin.y, 187 + height);
        EXPECT_EQ(inputs.origin.y, 407 + height);
        EXPECT_EQ(panel.pos(), QPoint(737, 3 + height));
    }
}

TEST_F(MainWindowLayoutTest, ModesSetTheWindowFlagsAndTheMenu)
{
    layout.SetActive(TRUE);
    layout.SetOnTop(TRUE);
    // Stay on top acts in Preview only.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // The request made in Normal was remembered, so entering Preview applies it without a second
    // SetOnTop call.
    layout.SetMode(CMainWindowLayout::kPreview);
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(menu.shown.back(), FALSE);
    layout.SetMode(CMainWindowLayout::kNormal);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(menu.shown.back(), TRUE);
}

// An unknown stored mode falls back to 0, and Preview, mode 2, needs the tray: without it the mode
// becomes 1, Fullscreen. Each case loads a fresh layout, so no earlier mode can hide a wrong
// result.
TEST_F(MainWindowLayoutTest, StoredModesAreCheckedOnLoad)
{
    struct Case {
        DWORD stored;
        bool taskbar;
        int mode;
    };
    const Case cases[] = {{7, true, 0}, {2, true, 2}, {2, false, 1}, {1, false, 1}, {0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " taskbar " << c.taskbar);
        m_fakes.tray.available = c.taskbar;
        CRegStorage("window").WriteDword("mode", c.stored);
        CMainWindowLayout fresh;
        fresh.Load();
        EXPECT_EQ(fresh.GetMode(), c.mode);
    }
    // SetMode follows the same rule as Load, so Preview cannot be entered at run time either while
    // there is no tray.
    m_fakes.tray.available = false;
    layout.SetMode(CMainWindowLayout::kPreview);
    EXPECT_EQ(layout.GetMode(), CMainWindowLayout::kFullscreen);
}

// Nothing is written before Load, so these are the built-in values. The menu's visibility is kept
// per mode, and only mode 0 starts with it shown.
TEST_F(MainWindowLayoutTest, MissingValuesKeepTheDefaults)
{
    CMainWindowLayout fresh;
    fresh.Load();
    EXPECT_EQ(fresh.IsMenuShown(0), TRUE);
    EXPECT_EQ(fresh.IsMenuShown(1), FALSE);
    EXPECT_EQ(fresh.IsMenuShown(2), FALSE);
    EXPECT_EQ(fresh.GetMode(), 0);
    EXPECT_EQ(fresh.GetButtonsMode(), 1);
    const RECT r = fresh.GetWindowRect();
    const RECT expected{200, 200, 600, 500};
    EXPECT_TRUE(EqualRect(&r, &expected));
}

TEST_F(MainWindowLayoutTest, SaveAndLoadRoundTrip)
{
    FakeStrip strip(&window);
    strip.viewMode = 2;
    layout.SetPanelStrip(&strip);
    layout.SetActive(TRUE);
    // The mode comes first because SetMenuShown acts on the current mode; the loaded layout is
    // asked about index 2 below.
    layout.SetMode(CMainWindowLayout::kPreview);
    layout.SetOnTop(TRUE);
    layout.SetMenuShown(TRUE);
    window.setGeometry(100, 120, 640, 480);
    layout.Save();

    // A second window and strip with values of their own, so that a match can only come from the
    // store.
    QWidget other;
    FakeStrip otherStrip(&other);
    CMainWindowLayout loaded;
    loaded.SetMainWindow(&other);
    loaded.SetPanelStrip(&otherStrip);
    loaded.Load();
    EXPECT_EQ(loaded.GetMode(), CMainWindowLayout::kPreview);
    EXPECT_EQ(loaded.GetOnTop(), TRUE);
    EXPECT_EQ(loaded.IsMenuShown(2), TRUE);
    EXPECT_EQ(otherStrip.viewMode, 2);
    const RECT r = loaded.GetWindowRect();
    // Right and bottom are exclusive edges: 100 + 640 = 740 and 120 + 480 = 600.
    const RECT expected{100, 120, 740, 600};
    EXPECT_TRUE(EqualRect(&r, &expected));
}

// The stored rectangle starts at x 2500, past the right edge of 1920 checked below. Its size of
// 400x300 must survive the move back; the exact place is left open.
TEST_F(MainWindowLayoutTest, ARectangleOnAMonitorThatIsGoneComesBackWithItsSize)
{
    CRegStorage store("window");
    store.WriteInt("left", 2500);
    store.WriteInt("top", 100);
    store.WriteInt("right", 2900);
    store.WriteInt("bottom", 400);
    CMainWindowLayout fresh;
    fresh.Load();
    const RECT r = fresh.GetWindowRect();
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
    EXPECT_LE(r.right, 1920);
    EXPECT_GE(r.left, 0);
}

TEST_F(MainWindowLayoutTest, SeveralSizeChangesBetweenTicksGiveOneLayout)
{
    layout.SetActive(TRUE);
    // Takes care of any request left from the set-up, so that the count below starts from a
    // settled layout.
    layout.UpdateNow();
    const int before = layout.GetLayoutCount();
    layout.Invalidate();
    layout.Invalidate();
    layout.Invalidate();
    EXPECT_EQ(layout.GetLayoutCount(), before);
    // The first tick does the one pending layout; the next two find nothing to do, so the count
    // rises by one and not by three.
    layout.OnTimerTick();
    layout.OnTimerTick();
    layout.OnTimerTick();
    EXPECT_EQ(layout.GetLayoutCount(), before + 1);
    EXPECT_TRUE(layout.IsLayoutValid());
}

// SetActive is not called here, so both the tick and the direct UpdateNow must leave the count at
// zero and attach no surface.
TEST_F(MainWindowLayoutTest, NothingIsLaidOutBeforeTheLayoutIsActive)
{
    layout.Invalidate();
    layout.OnTimerTick();
    layout.UpdateNow();
    EXPECT_EQ(layout.GetLayoutCount(), 0);
    EXPECT_TRUE(attached.empty());
    // The tick still takes the request away.
    EXPECT_TRUE(layout.IsLayoutValid());
}

} // namespace
