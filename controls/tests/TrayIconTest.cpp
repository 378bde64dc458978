/*
 * These tests check a notification area icon against a fake tray host that records icons and
 * balloons and plays mouse events back. A click on the fake becomes a queued event for the tray
 * icon's own window; handling it shows or hides the owner, or opens the menu, whose choices go out
 * as WM_COMMAND. Each showing or hiding by the mouse is also posted to a separate target window,
 * where the tests collect it. The helpers therefore pump just the icon's and the owner's messages
 * and leave that target's queue to be read.
 */
#include "controls/TrayIcon.h"

#include "ControlsFixture.h"
#include "platform/ui/TaskbarHint.h"

#include <QMenu>

namespace {

constexpr UINT kIconId = 1000;
constexpr UINT kVisibilityMessage = WM_APP + 115;

// Handles what waits for that window; the other windows' messages stay.
void PumpWindow(HWND hwnd)
{
    MSG msg;
    // The check for a null handle matters: PeekMessage would then take the messages of every
    // window of the thread, including those the tests still want to read.
    while (hwnd && PeekMessage(&msg, hwnd, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class TrayIconTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        owner = std::make_unique<CProbeDialog>();
        tray = std::make_unique<CTrayIcon>();
        tray->SetVisibilityNotify(posted.Hwnd(), kVisibilityMessage);
    }
    void TearDown() override
    {
        // The tray icon was given the owner's address, so it goes before the owner.
        tray.reset();
        owner.reset();
        ControlsTest::TearDown();
    }
    bool AddIcon()
    {
        return tray->Add("ZEM-C", owner.get(), CTrayIcon::kTrayMenuId, SolidIcon(16, qRgb(0, 128, 0)), kIconId);
    }
    // The tray icon's events and the owner's commands.
    void Pump()
    {
        // The icon's events come first, because handling them can send the owner a command, which
        // the second call then picks up in the same round. The tray icon may be gone already when
        // a test has reset it.
        if (tray)
            PumpWindow(tray->GetNotifyHwnd());
        PumpWindow(owner->GetSafeHwnd());
    }
    // A mouse message on the icon, as the tray host reports it, handled.
    void Mouse(UINT message)
    {
        // Fails if the fake host does not accept the click. An ASSERT in a helper leaves only the
        // helper, so the test itself goes on.
        ASSERT_TRUE(m_fakes.tray.Click(kIconId, message));
        Pump();
    }
    // The wParams of the visibility messages posted since the last call.
    std::vector<WPARAM> Visibility()
    {
        // Take hands over what has arrived so far, so each check sees only the messages of the
        // step before it.
        std::vector<WPARAM> out;
        for (const MSG& m : posted.Take())
            if (m.message == kVisibilityMessage)
                out.push_back(m.wParam);
        return out;
    }

    std::unique_ptr<CProbeDialog> owner;
    std::unique_ptr<CTrayIcon> tray;
    CPostedMessages posted;
};

TEST_F(TrayIconTest, AddsTheIconAndKeepsTheOwnerOffTheTaskbarWhileItExists)
{
    ASSERT_TRUE(AddIcon());
    ASSERT_EQ(m_fakes.tray.icons.count(kIconId), 1u);
    EXPECT_EQ(m_fakes.tray.icons[kIconId].tip, "ZEM-C");
    EXPECT_TRUE(IsWindowSkipTaskbar(owner.get()));
    // The second Add is refused while the first icon exists.
    EXPECT_FALSE(AddIcon()) << "one icon per tray icon object";

    tray->Remove();
    EXPECT_EQ(m_fakes.tray.icons.count(kIconId), 0u);
    EXPECT_FALSE(IsWindowSkipTaskbar(owner.get())) << "back on the taskbar";
    EXPECT_FALSE(tray->ShowBalloon("t", "x")) << "no icon, no balloon";

    m_fakes.tray.available = false;
    EXPECT_FALSE(AddIcon()) << "no notification area";
    EXPECT_FALSE(IsWindowSkipTaskbar(owner.get())) << "a window without an icon stays on the taskbar";
    EXPECT_FALSE(tray->Add("x", nullptr, 427, QImage(), kIconId));
}

TEST_F(TrayIconTest, CutsTheTipAndBalloonTextsToTheirLimits)
{
    const std::string longText(400, 'a');
    struct Case {
        size_t length, tip, title, text;
    } cases[] = {
        {0, 0, 0, 0},
        {63, 63, 63, 63},
        {64, 64, 63, 64},
        {127, 127, 63, 127},
        {128, 127, 63, 128},
        {254, 127, 63, 254},
        {255, 127, 63, 254},
        {400, 127, 63, 254},
    };
    // A tip keeps at most 127 characters, a balloon title 63 and a balloon text 254. A length of
    // 128 thus gives 127, 63 and 128, and one of 255 gives 127, 63 and 254.
    for (const Case& c : cases) {
        m_fakes.tray.icons.clear();
        m_fakes.tray.balloons.clear();
        // A new object each round, since one that already has its icon refuses another Add.
        tray = std::make_unique<CTrayIcon>();
        const std::string text = longText.substr(0, c.length);
        ASSERT_TRUE(tray->Add(text, owner.get(), 427, QImage(), kIconId));
        EXPECT_EQ(m_fakes.tray.icons[kIconId].tip.size(), c.tip) << c.length;
        ASSERT_TRUE(tray->ShowBalloon(text, text));
        ASSERT_EQ(m_fakes.tray.balloons.size(), 1u);
        EXPECT_EQ(m_fakes.tray.balloons[0].title.size(), c.title) << c.length;
        EXPECT_EQ(m_fakes.tray.balloons[0].text.size(), c.text) << c.length;
        EXPECT_EQ(m_fakes.tray.balloons[0].timeoutMs, 20000u);
        EXPECT_EQ(m_fakes.tray.balloons[0].icon, NIIF_WARNING);
    }
    // Accented letters of the code page are single bytes: the cut keeps whole characters.
    EXPECT_EQ(CTrayIcon::CutText("Kamera \xE9\xE9\xE9", 9), "Kamera \xE9\xE9");
}

TEST_F(TrayIconTest, AClickShowsTheOwnerAndTellsTheTarget)
{
    ASSERT_TRUE(AddIcon());
    ASSERT_FALSE(owner->isVisible());
    Mouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(owner->isVisible());
    EXPECT_EQ(Visibility(), std::vector<WPARAM>{5});
    Mouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(owner->isVisible()) << "a click never hides";
    // The target is told on each click, even when the window was visible already and nothing
    // changed.
    EXPECT_EQ(Visibility(), std::vector<WPARAM>{5});
}

// A double click comes as a click, then the double click: the pair decides by
// the window as it was before its first click.
TEST_F(TrayIconTest, ADoubleClickHidesAShownWindowOnlyWithATaskbarAndAlwaysShowsAHiddenOne)
{
    struct Case {
        const char* name;
        bool visibleBefore;
        bool taskbar;
        bool clickFirst;
        bool visibleAfter;
        std::vector<WPARAM> posted;
    } cases[] = {
        {"hidden, taskbar", false, true, true, true, {5, 5}},
        {"shown, taskbar", true, true, true, false, {5, 0}},
        {"hidden, no taskbar", false, false, true, true, {5, 5}},
        {"shown, no taskbar: never lost", true, false, true, true, {5, 5}},
        {"hidden, a lone double click", false, true, false, true, {5}},
        {"shown, a lone double click", true, true, false, false, {0}},
    };
    for (const Case& c : cases) {
        // Add needs a notification area, so it is made available here, and the case's own setting
        // follows once the icon exists.
        m_fakes.tray.available = true;
        tray = std::make_unique<CTrayIcon>();
        // The target belongs to the tray icon object, so each new one must be told again.
        tray->SetVisibilityNotify(posted.Hwnd(), kVisibilityMessage);
        ASSERT_TRUE(AddIcon()) << c.name;
        owner->setVisible(c.visibleBefore);
        m_fakes.tray.available = c.taskbar;
        // Without a first click there is no earlier state to go by, and the window's present state
        // decides.
        if (c.clickFirst)
            Mouse(WM_LBUTTONDOWN);
        Mouse(WM_LBUTTONDBLCLK);
        EXPECT_EQ(owner->isVisible(), c.visibleAfter) << c.name;
        EXPECT_EQ(Visibility(), c.posted) << c.name;
        tray.reset();
        m_fakes.tray.icons.clear();
    }
}

TEST_F(TrayIconTest, TheContextMenuSendsItsCommandsToTheOwner)
{
    owner->show();
    ASSERT_TRUE(AddIcon());
    Mouse(WM_RBUTTONDOWN);
    // The menu is open although the mouse event has been handled completely, so opening it does
    // not block until a choice is made.
    QMenu* menu = tray->GetOpenMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Show/Hide");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Exit");
    EXPECT_TRUE(owner->Of(WM_COMMAND).empty()) << "nothing before a choice";

    // The choice is made through the action itself, so no pointer position on the screen is
    // involved.
    actions[2]->trigger();
    menu->close();
    Pump();
    auto commands = owner->Of(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].wParam, 32826u);

    Mouse(WM_RBUTTONDOWN);
    ASSERT_NE(tray->GetOpenMenu(), nullptr) << "opens again";
    tray->GetOpenMenu()->actions()[0]->trigger();
    Pump();
    commands = owner->Of(WM_COMMAND);
    // The owner keeps all the commands it has received, so the second choice is found at index 1.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].wParam, 32825u);
    // The choice only sends a command; whether to show or hide is then up to the window that
    // receives it.
    EXPECT_TRUE(Visibility().empty()) << "the menu itself shows or hides nothing";
}

TEST_F(TrayIconTest, TheMenuCommandsGoToTheCommandWindowWhenOneIsNamed)
{
    // An owner that is not one of the library's dialogs names the window
    // that takes its commands.
    QWidget plain;
    CPostedMessages commandWindow;
    // Named before Add, so the icon never exists without its command window.
    tray->SetCommandWindow(commandWindow.Hwnd());
    ASSERT_TRUE(tray->Add("ZEM-C", &plain, CTrayIcon::kTrayMenuId, SolidIcon(16, qRgb(0, 128, 0)), kIconId));
    Mouse(WM_RBUTTONDOWN);
    ASSERT_NE(tray->GetOpenMenu(), nullptr);
    tray->GetOpenMenu()->actions()[0]->trigger();
    // Read straight from the window's queue; Pump serves only the tray icon and the fixture's
    // owner.
    const std::vector<MSG> got = commandWindow.Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(got[0].wParam, 32825u);
    // The tray icon belongs to the fixture and would outlive the two local windows it refers to,
    // so its icon is removed while they still exist.
    tray->Remove();
}

// The icon acts as the button goes down; the releases and the other mouse
// messages of the icon do nothing.
TEST_F(TrayIconTest, OnlyThePressesAndTheDoubleClickAct)
{
    ASSERT_TRUE(AddIcon());
    for (UINT message : {WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEMOVE, WM_MBUTTONDOWN, WM_MBUTTONUP}) {
        Mouse(message);
        EXPECT_FALSE(owner->isVisible()) << message;
        EXPECT_EQ(tray->GetOpenMenu(), nullptr) << message;
    }
    EXPECT_TRUE(Visibility().empty());
    // Shows that the icon was live all along, so the silence in the loop came from the messages
    // and not from a dead icon.
    Mouse(WM_LBUTTONDOWN);
    EXPECT_TRUE(owner->isVisible());
    Mouse(WM_RBUTTONDOWN);
    EXPECT_NE(tray->GetOpenMenu(), nullptr);
    // Closes the menu so that it does not stay open into the teardown.
    tray->GetOpenMenu()->close();
}

TEST_F(TrayIconTest, IgnoresOtherIconsAndEventsAfterRemove)
{
    ASSERT_TRUE(AddIcon());
    // Calls the handler directly, because the fake host has no icon with this number to click on.
    tray->OnNotifyEvent(kIconId + 1, WM_LBUTTONDOWN);
    tray->OnNotifyEvent(kIconId, NIN_BALLOONUSERCLICK);
    EXPECT_FALSE(owner->isVisible());
    // An event still queued when the icon goes does nothing.
    m_fakes.tray.Click(kIconId, WM_LBUTTONDOWN);
    // The order is the point here: the click is queued while the icon exists, and handled only
    // after it has been removed.
    tray->Remove();
    Pump();
    EXPECT_FALSE(owner->isVisible());
    EXPECT_TRUE(Visibility().empty());
}

}  // namespace
