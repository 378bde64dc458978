/*
 * These tests drive a popup window through the message model it listens to and the shown/hidden
 * notices of the strip that owns it, then read back its title, text, place and pixels. A message
 * added to the model reaches the popup as a queued notice, so a test pumps the queue before it
 * looks. The popup shows the oldest message while the strip is visible; a timer, a click or a key
 * removes that one, and the close box removes them all. The fixture builds the strip before the
 * popup and takes them down in the opposite order.
 */
#include "controls/PanelManagerPopup.h"

#include "ControlsFixture.h"

#include <QTest>

namespace {

// Handles what waits in the GUI thread's queue: the model's and the strip's
// notices, and timers that are due.
void Pump()
{
    // PeekMessage returns at once when the queue is empty, so the loop ends there instead of
    // waiting as GetMessage would.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class PanelManagerPopupTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        // Without a frame the strip's geometry is its exact place on the screen, which the
        // position checks count on.
        strip = std::make_unique<QWidget>(nullptr, Qt::FramelessWindowHint);
        strip->setGeometry(100, 500, 800, 60);
        // Runs before Create, so the popup cannot have been a target of this notice. Tests that
        // add a message straight away need it to count the strip as shown anyway.
        ShowStrip(true);
        popup = std::make_unique<CPanelManagerPopup>();
        ASSERT_TRUE(popup->Create(strip.get(), &model, &shown));
        popup->SetStopSound([this] { ++soundsStopped; });
    }
    void TearDown() override
    {
        // The popup goes first: the strip is its Qt parent and would delete it along with itself,
        // and the unique_ptr would then delete it a second time.
        popup.reset();
        strip.reset();
        // Empties the queue, so that notices still waiting do not run into the next test.
        Pump();
        ControlsTest::TearDown();
    }
    // Shows or hides the strip and tells its targets, as the strip does.
    void ShowStrip(bool show)
    {
        strip->setVisible(show);
        shown.NotifyWParam(show ? 1 : 0);
    }
    // The default of 0 seconds starts no timer, so a test that does not care about time cannot
    // lose its message halfway.
    void Add(const char* title, const char* text = "text", UINT seconds = 0)
    {
        model.AddMessage(title, text, seconds);
    }
    // Pumps, then waits for a fade to end in the expected state.
    bool SettlesShown(bool expected)
    {
        // IsPopupShown has to change as soon as the notices are handled, while the widget's own
        // visibility may lag behind by the fade. The first is therefore checked at once and the
        // second gets up to 2 seconds.
        Pump();
        if (popup->IsPopupShown() != expected)
            return false;
        return QTest::qWaitFor([&] { return popup->isVisible() == expected; }, 2000);
    }

    // The popup gets the addresses of the model and the notifier in Create, so both are declared
    // before it and outlive it.
    CPanelManagerModel model;
    CNotifyMessage shown;
    std::unique_ptr<QWidget> strip;
    std::unique_ptr<CPanelManagerPopup> popup;
    int soundsStopped = 0;
};

TEST_F(PanelManagerPopupTest, ShowsTheOldestMessageWithTheCountAboveTheStrip)
{
    EXPECT_TRUE(SettlesShown(false)) << "nothing to show";
    Add("Motion", "Camera 3 - Gate");
    ASSERT_TRUE(SettlesShown(true));
    EXPECT_EQ(popup->GetTitle(), "(1) Motion");
    EXPECT_EQ(popup->GetText(), "Camera 3 - Gate");
    EXPECT_EQ(popup->size(), QSize(190, 110));
    // The strip ends at x = 100 + 800 = 900 and starts at y = 500. A popup of 190 x 110 at (700,
    // 380) thus leaves 10 pixels free to the right and below.
    EXPECT_EQ(popup->pos(), QPoint(900 - 200, 500 - 120)) << "above the strip's top right corner";
    EXPECT_TRUE(popup->isWindow());
    EXPECT_EQ(popup->parentWidget(), strip.get()) << "owned by the strip";

    for (int i = 2; i <= 11; ++i)
        Add(("Alarm " + std::to_string(i)).c_str(), "x");
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(10) Alarm 2") << "the eleventh dropped the oldest";
}

TEST_F(PanelManagerPopupTest, TheWindowTitleIsTheCountAndTheOldestTitle)
{
    const struct {
        int queued;
        const char* title;
    } cases[] = {{1, "(1) Alarm 1"}, {3, "(3) Alarm 1"}, {12, "(10) Alarm 3"}};
    // With 12 queued, Alarm 1 and Alarm 2 have been dropped by the limit of ten, so Alarm 3 is the
    // oldest. Clear keeps the rounds apart.
    for (const auto& c : cases) {
        model.Clear();
        for (int i = 1; i <= c.queued; ++i)
            Add(("Alarm " + std::to_string(i)).c_str(), "x");
        Pump();
        EXPECT_EQ(popup->windowTitle().toStdString(), c.title);
    }
    // A title in the code page keeps its letters.
    model.Clear();
    // The single byte E9 is not valid UTF-8, so the title must be converted from the code page to
    // arrive as the accented letter.
    Add("Kamera \xE9", "x");
    Pump();
    EXPECT_EQ(popup->windowTitle(), QString::fromUtf8("(1) Kamera \u00e9"));
}

TEST_F(PanelManagerPopupTest, StaysOnTheStripsMonitor)
{
    strip->setGeometry(0, 40, 150, 60);  // the corner would put it off the top left
    Add("Motion");
    ASSERT_TRUE(SettlesShown(true));
    // Unclamped, the corner rule gives x = 150 - 200 = -50 and y = 40 - 120 = -80.
    EXPECT_EQ(popup->pos(), QPoint(0, 0));

    m_fakes.monitors.monitors = {
        MonitorInfo{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true, "ONE"},
        MonitorInfo{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1024}, false, "TWO"},
    };
    // The strip now ends at x = 2030, so the rule gives (1830, -60). That x lies on the first
    // monitor, yet the popup must stay at the left edge of the strip's own.
    strip->setGeometry(1930, 60, 100, 60);
    Add("Motion");
    Pump();
    EXPECT_EQ(popup->pos(), QPoint(1920, 0)) << "kept on the second monitor, not moved to the first";
}

TEST_F(PanelManagerPopupTest, TheDisplayTimeRemovesTheMessageAndZeroStays)
{
    Add("First", "a", 5);
    Add("Second", "b", 0);
    ASSERT_TRUE(SettlesShown(true));
    // The lower bound leaves up to a second for the pumping and the fade since the timer was
    // started.
    const DWORD due = zem::msg::NextTimerDelay();
    EXPECT_GT(due, 4000u);
    EXPECT_LE(due, 5000u) << "display seconds x 1000";

    // Sends the timer message by hand, so the test need not wait five seconds.
    SendMessage(popup->GetSafeHwnd(), WM_TIMER, CPanelManagerPopup::kDisplayTimerId, 0);
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(1) Second");
    EXPECT_EQ(zem::msg::NextTimerDelay(), INFINITE) << "a message of 0 seconds starts no timer";
    EXPECT_TRUE(popup->IsPopupShown());
    EXPECT_EQ(soundsStopped, 0) << "the time running out leaves the sound alone";

    Add("Third", "c", 3);
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(2) Second");
    EXPECT_EQ(zem::msg::NextTimerDelay(), INFINITE) << "the shown message decides";
}

TEST_F(PanelManagerPopupTest, AClickOrEnterOrEscShowsTheNextAndStopsTheSound)
{
    Add("One");
    Add("Two");
    Add("Three");
    Add("Four");
    ASSERT_TRUE(SettlesShown(true));
    // The middle of the popup's width, at a height inside the text area, so the click lands on the
    // body and not on the close box.
    QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint(95, 70));
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(3) Two");
    EXPECT_EQ(soundsStopped, 1);

    QTest::keyClick(popup.get(), Qt::Key_Return);
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(2) Three");
    QTest::keyClick(popup.get(), Qt::Key_Escape);
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(1) Four");
    QTest::keyClick(popup.get(), Qt::Key_A);
    Pump();
    EXPECT_EQ(popup->GetTitle(), "(1) Four") << "other keys do nothing";
    // Two keys and one click make three; the A key must not have added to it.
    EXPECT_EQ(soundsStopped, 3);

    QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint(95, 70));
    EXPECT_TRUE(SettlesShown(false)) << "the last one gone";
    EXPECT_EQ(model.GetCount(), 0);
}

TEST_F(PanelManagerPopupTest, TheCloseBoxEmptiesTheQueue)
{
    for (const char* title : {"One", "Two", "Three"})
        Add(title);
    ASSERT_TRUE(SettlesShown(true));
    const RECT box = popup->GetCloseBoxRect();
    QTest::mouseClick(popup.get(), Qt::LeftButton, {}, QPoint((box.left + box.right) / 2, (box.top + box.bottom) / 2));
    EXPECT_TRUE(SettlesShown(false));
    EXPECT_EQ(model.GetCount(), 0);
    // Emptying the queue with the close box leaves the sound alone, unlike going on to the next
    // message.
    EXPECT_EQ(soundsStopped, 0);

    Add("Again");
    ASSERT_TRUE(SettlesShown(true)) << "the window was only hidden";
    popup->close();  // the window manager's close
    EXPECT_TRUE(SettlesShown(false));
    EXPECT_EQ(model.GetCount(), 0);
}

// The model goes on collecting while the strip is hidden; only the display waits. Hiding the strip
// later must not take messages out of the queue either.
TEST_F(PanelManagerPopupTest, MessagesQueuedWhileTheStripIsHiddenShowWhenItShows)
{
    ShowStrip(false);
    Add("First", "oldest");
    Add("Second");
    EXPECT_TRUE(SettlesShown(false));
    ShowStrip(true);
    ASSERT_TRUE(SettlesShown(true));
    EXPECT_EQ(popup->GetTitle(), "(2) First");
    EXPECT_EQ(popup->GetText(), "oldest");

    ShowStrip(false);
    EXPECT_TRUE(SettlesShown(false)) << "hidden with the strip";
    EXPECT_EQ(model.GetCount(), 2) << "and nothing lost";
}

TEST_F(PanelManagerPopupTest, DrawsItsCaptionAndTextInTheThemeColours)
{
    Add("Motion", "Camera 3");
    ASSERT_TRUE(SettlesShown(true));
    const QImage image = Grab(*popup);
    EXPECT_EQ(PixelAt(image, 20, 105), ThemeColor(0)) << "body";
    EXPECT_EQ(PixelAt(image, 150, 2), ThemeColor(24)) << "caption bar";
    EXPECT_EQ(PixelAt(image, 0, 50), ThemeColor(21)) << "frame";
    const RECT box = popup->GetCloseBoxRect();
    EXPECT_EQ(PixelAt(image, box.left, box.top + 5), ThemeColor(23)) << "close box";
    // Counts the pixels in the text area that differ from the body colour. The bound is low
    // because the exact shapes depend on the font.
    int textPixels = 0;
    for (int y = 23; y < 103; ++y)
        for (int x = 7; x < 183; ++x)
            textPixels += PixelAt(image, x, y) != ThemeColor(0);
    EXPECT_GT(textPixels, 20) << "the message text is drawn";
}

TEST_F(PanelManagerPopupTest, StopsListeningWhenDestroyed)
{
    // The handle is read now, because the popup can no longer be asked for it after the reset.
    const HWND hwnd = popup->GetSafeHwnd();
    popup.reset();
    Add("Late");
    Pump();  // the notice to a window that is gone is dropped
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(model.GetCount(), 1);
}

}  // namespace
