// The launcher's hot-key classes over the fake key back end; the run on a
// real X server (xdotool under Xvfb) is the probe's.
#include "launcher/ui/ApiHotkey.h"
#include "launcher/ui/HotkeySubclass.h"
#include "launcher/ui/LauncherForms.h"
#include "launcher/ui/VBHotKey.h"

#include "launcher/registry/Variant.h"

#include "platform/base/Errors.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/ui/FakeHotKeys.h"
#include "platform/ui/HotKey.h"
#include "platform/ui/VirtualKeys.h"

#include "../../system/tests/XvfbServer.h"
#include "BuildPaths.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace zem::launcher;

namespace {

// Empties the thread's message queue and returns at once when nothing is left, as PeekMessage does
// not wait. The null window takes messages for every window of the thread. The fake back end's
// Press only leads to a posted WM_HOTKEY, so a test has to call this between a press and the check
// of its counters.
void PumpPosted()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

// The modifier is a bit set: 1 ALT, 2 CONTROL, 4 SHIFT, 8 WIN. The atom name lists the set bits
// from the highest down and pads the key to three digits, so 9 becomes 009 while 1234 stays as it
// is. The unique key holds plain decimals and adds the window, so two windows with the same
// combination share an atom name but not a unique key.
TEST(ApiHotkey, NamesOfTheCombination)
{
    struct Case {
        LONG modifier;
        LONG vkey;
        std::uintptr_t hwnd;
        const char* atomName;
        const char* uniqueKey;
    };
    const Case cases[] = {
        {8, 65, 1234, "WIN+065", "hwnd:1234VK:65Mod:8"},
        {2, 83, 7, "CONTROL+083", "hwnd:7VK:83Mod:2"},
        {15, 65, 1, "WIN+SHIFT+CONTROL+ALT+065", "hwnd:1VK:65Mod:15"},
        {1, 9, 0, "ALT+009", "hwnd:0VK:9Mod:1"},
        {0, 1234, 5, "1234", "hwnd:5VK:1234Mod:0"},
    };
    for (const Case& c : cases) {
        ApiHotkey key;
        key.Modifier = c.modifier;
        key.VKey = c.vkey;
        key.hwnd = reinterpret_cast<HWND>(c.hwnd);
        EXPECT_EQ(key.UniqueAtomName(), c.atomName);
        EXPECT_EQ(key.UniqueKey(), c.uniqueKey);
    }
}

TEST(ApiHotkey, ReadFromAtomAndMatchedKey)
{
    struct Case {
        const char* name;
        LONG modifier;
        LONG vkey; // starts at 0
    };
    // The order of the names in the text does not matter: ALT before SHIFT still gives 1 + 4 = 5.
    // A text without a plus sign leaves both fields at 0.
    const Case cases[] = {
        {"WIN+065", 8, 65},
        {"CONTROL+083", 2, 83},
        {"WIN+SHIFT+CONTROL+ALT+112", 15, 112},
        {"ALT+SHIFT+1x2", 5, 0}, // not a number: the key stays
        {"12", 0, 0},
    };
    for (const Case& c : cases) {
        // Atoms are counted by reference, so each add here is paired with the delete at the end of
        // the loop; a leftover would stay visible to later GlobalFindAtomA checks.
        const ATOM atom = GlobalAddAtomA(c.name);
        ApiHotkey key;
        key.ReadFromAtom(atom);
        EXPECT_EQ(key.Modifier, c.modifier) << c.name;
        EXPECT_EQ(key.VKey, c.vkey) << c.name;
        GlobalDeleteAtom(atom);
    }
    ApiHotkey a, b;
    a.Modifier = b.Modifier = 8;
    a.VKey = b.VKey = 65;
    a.hwnd = reinterpret_cast<HWND>(1); // the window does not take part
    EXPECT_TRUE(a.MatchedKey(b));
    // Flipping one bit of 8 gives 9, 10 and 12, which add a modifier, and then 0, which takes WIN
    // away. A match therefore needs equal modifiers, not just one in common.
    for (LONG bit : {1, 2, 4, 8}) {
        b.Modifier = 8 ^ bit;
        EXPECT_FALSE(a.MatchedKey(b)) << bit;
    }
    // The modifier goes back to 8 so that the key, 66 against 65, is the only difference left.
    b.Modifier = 8;
    b.VKey = 66;
    EXPECT_FALSE(a.MatchedKey(b));
}

// What a form's own procedure saw, to show that messages are passed on.
std::vector<UINT> g_formMessages;
// Stands in for a form's own window procedure. Its record goes to a global because a window
// procedure is a plain function without a context pointer; the fixture clears it before each test.
LRESULT RecordingFormProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_formMessages.push_back(message);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Gives each test a new fake back end that the test and the launcher's hot-key code share, so a
// test can press keys and ask what is held. TearDown demands that no window is still subclassed
// and no control still listed, so a test has to stop or destroy its controls before its body ends.
class VBHotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_formMessages.clear();
        backend = std::make_shared<CFakeHotKeyBackend>();
        SetHotKeyBackend(backend);
    }
    void TearDown() override
    {
        // A message still queued here could otherwise be dispatched by the pump of a later test on
        // the same thread.
        PumpPosted();
        EXPECT_EQ(SubclassedWindowCount(), 0u);
        EXPECT_EQ(HotkeyControlCount(), 0u);
        SetHotKeyBackend(nullptr);
    }
    std::shared_ptr<CFakeHotKeyBackend> backend;
};

TEST_F(VBHotKeyTest, HeldKeyRaisesPressedUntilStopped)
{
    CFormWindow window;
    // Has to come before ReadProperties, which puts HotkeyWindowProc in place of the procedure it
    // finds. StopHotkey later brings back that same procedure.
    SetFormWindowProc(window.Handle(), &RecordingFormProc);
    VBHotKey control;
    int pressed = 0, errors = 0;
    QObject::connect(&control, &VBHotKey::HotkeyPressed, [&] { ++pressed; });
    QObject::connect(&control, &VBHotKey::ErrorOccured, [&] { ++errors; });
    // An empty bag yields the defaults, WIN (8) and key 65, the letter A. Reading in run mode is
    // also what takes the key, adds the atom and hooks the window, so the signals are connected
    // beforehand to catch an error raised inside this call.
    control.ReadProperties(PropertyBag(), window.Handle());

    EXPECT_NE(control.hKey(), 0);
    EXPECT_EQ(control.hAtom(), GlobalFindAtomA("WIN+065"));
    EXPECT_EQ(control.UniqueKey(), "hwnd:" + HandleText(window.Handle()) + "VK:65Mod:8");
    EXPECT_TRUE(backend->Holds(MOD_WIN, 'A'));
    EXPECT_EQ(GetFormWindowProc(window.Handle()), &HotkeyWindowProc);

    // Press returns true when somebody holds the combination. The control's signal comes only
    // after the pump has delivered the message.
    EXPECT_TRUE(backend->Press(MOD_WIN, 'A'));
    PumpPosted();
    EXPECT_EQ(pressed, 1);
    EXPECT_EQ(errors, 0);
    // The form's own procedure still gets the message.
    EXPECT_EQ(g_formMessages, std::vector<UINT>{WM_HOTKEY});

    control.StopHotkey();
    EXPECT_EQ(GetFormWindowProc(window.Handle()), &RecordingFormProc);
    EXPECT_FALSE(backend->Press(MOD_WIN, 'A')); // free for the focused window again
    SetLastError(0);
    // An atom of 0 means the name is gone: stopping gave up its reference.
    EXPECT_EQ(GlobalFindAtomA("WIN+065"), 0);
    // The refused press posted nothing, so the count stays at 1 even after another pump.
    PumpPosted();
    EXPECT_EQ(pressed, 1);
}

TEST_F(VBHotKeyTest, HotKeyMessageReachesOnlyTheMatchingControl)
{
    CFormWindow first, second;
    VBHotKey one, two;
    int pressedOne = 0, pressedTwo = 0;
    QString error;
    QObject::connect(&one, &VBHotKey::HotkeyPressed, [&] { ++pressedOne; });
    QObject::connect(&two, &VBHotKey::HotkeyPressed, [&] { ++pressedTwo; });
    QObject::connect(&two, &VBHotKey::ErrorOccured, [&](const QString& d, const QString&) { error = d; });
    // The order matters: the first control takes WIN+A, so the second is the one refused.
    one.ReadProperties(PropertyBag(), first.Handle());
    two.ReadProperties(PropertyBag(), second.Handle());
    // One holder per key in the process; the second control is listed all the same.
    EXPECT_EQ(error, QStringLiteral("Hot key is already registered."));
    EXPECT_NE(one.UniqueKey(), two.UniqueKey());
    EXPECT_EQ(HotkeyControlCount(), 2u);

    // WM_HOTKEY carries the modifiers in the low word and the key in the high word, here 8 and 65,
    // which makes 0x00410008.
    const LPARAM winA = MAKELPARAM(MOD_WIN, 'A');
    struct Case {
        HWND to;
        LPARAM lParam;
        int one, two;
    };
    // The expected numbers are running totals, so the rows depend on their order. The first row
    // raises only the second control's count, the next only the first's, and the last two leave
    // both at 1.
    const Case cases[] = {
        {second.Handle(), winA, 0, 1},
        {first.Handle(), winA, 1, 1},
        {first.Handle(), MAKELPARAM(MOD_WIN | MOD_SHIFT, 'A'), 1, 1}, // another key: no control
        {first.Handle(), MAKELPARAM(MOD_WIN, 'B'), 1, 1},
    };
    for (const Case& c : cases) {
        // SendMessage runs the window procedure before it returns, so no pump is needed. The
        // second control answers although its registration was refused, because the match goes by
        // window, modifiers and key among the listed controls.
        SendMessage(c.to, WM_HOTKEY, 0, c.lParam);
        EXPECT_EQ(pressedOne, c.one);
        EXPECT_EQ(pressedTwo, c.two);
    }
    one.StopHotkey();
    two.StopHotkey();
}

TEST_F(VBHotKeyTest, RefusedKeyRaisesErrorOccuredAndStaysListed)
{
    struct Case {
        const char* what;
        bool noDisplay;
        const char* text;
    };
    const Case cases[] = {
        {"held by another program", false, "Hot key is already registered."},
        {"no X display", true, "This operation requires an interactive window station."},
    };
    for (const Case& c : cases) {
        // Replaces the fixture's back end as well, so the test and the launcher keep looking at
        // the same object, and the taken key and display setting of one case do not reach the
        // next.
        backend = std::make_shared<CFakeHotKeyBackend>();
        SetHotKeyBackend(backend);
        // The key is taken in both cases, so the second row also shows that a missing display is
        // reported ahead of a key held elsewhere.
        backend->TakeByOther(MOD_WIN, 'A');
        backend->SetNoDisplay(c.noDisplay);
        CFormWindow window;
        VBHotKey control;
        QString description, source;
        QObject::connect(&control, &VBHotKey::ErrorOccured, [&](const QString& d, const QString& s) {
            description = d;
            source = s;
        });
        control.ReadProperties(PropertyBag(), window.Handle());
        EXPECT_EQ(description, QString::fromLatin1(c.text)) << c.what;
        EXPECT_EQ(source, QStringLiteral("ApiHotkey:Register")) << c.what;
        EXPECT_EQ(control.hKey(), 0) << c.what;
        // A refusal leaves the window hooked and the control listed while hKey is 0. StopHotkey is
        // therefore still needed, or TearDown's counts would not be zero.
        EXPECT_EQ(SubclassedWindowCount(), 1u) << c.what;
        EXPECT_EQ(HotkeyControlCount(), 1u) << c.what;
        control.StopHotkey();
    }
}

TEST_F(VBHotKeyTest, DesignTimeControlHoldsNothingAndSettingsRoundTrip)
{
    CFormWindow window;
    VBHotKey control;
    EXPECT_FALSE(control.AltKey() || control.ShiftKey() || control.CtrlKey());
    EXPECT_TRUE(control.WinKey());
    EXPECT_EQ(control.VKey(), 65);

    // Design mode loads the settings but takes no key, adds no atom and hooks no window. The
    // setters below work only because of this.
    control.ReadProperties(PropertyBag(), window.Handle(), /*userMode=*/false);
    EXPECT_EQ(backend->HeldCount(), 0u);
    EXPECT_EQ(SubclassedWindowCount(), 0u);
    EXPECT_EQ(control.hAtom(), 0);

    PropertyBag defaults;
    control.WriteProperties(defaults);
    EXPECT_EQ(defaults.Count(), 0u); // defaults are not stored

    // CONTROL 2 plus SHIFT 4 gives the modifier 6 expected below. Four settings now differ from
    // their defaults, WinKey among them since its default is true, so four are stored.
    control.SetCtrlKey(true);
    control.SetShiftKey(true);
    control.SetWinKey(false);
    control.SetVKey(83);
    EXPECT_TRUE(control.PropertyChanged());
    PropertyBag saved;
    control.WriteProperties(saved);
    EXPECT_EQ(saved.Count(), 4u);

    VBHotKey loaded;
    loaded.ReadProperties(saved, window.Handle());
    EXPECT_TRUE(backend->Holds(MOD_CONTROL | MOD_SHIFT, 'S'));
    EXPECT_EQ(loaded.UniqueKey(), "hwnd:" + HandleText(window.Handle()) + "VK:83Mod:6");
    // Each call asks for a value other than the loaded one, so none could pass as a set without
    // change.
    for (const auto& set : std::vector<std::function<void()>>{
             [&] { loaded.SetAltKey(true); }, [&] { loaded.SetShiftKey(false); }, [&] { loaded.SetCtrlKey(false); },
             [&] { loaded.SetVKey(1); }, [&] { loaded.SetWinKey(true); }}) {
        try {
            set();
            ADD_FAILURE() << "a run-time set went through";
        } catch (const RaisedError& e) {
            EXPECT_EQ(e.Number(), 393);
        }
    }
    // The refusal comes before the assignment: CONTROL is still on after SetCtrlKey(false) raised
    // its error.
    EXPECT_TRUE(loaded.CtrlKey());
    loaded.StopHotkey();
    EXPECT_EQ(backend->HeldCount(), 0u);
}

TEST_F(VBHotKeyTest, EndOfTheControlGivesEverythingBack)
{
    CFormWindow window;
    {
        // The inner scope ends the control while its window lives on, without StopHotkey, so the
        // destructor alone has to release the key and put the old procedure back.
        VBHotKey control;
        control.ReadProperties(PropertyBag(), window.Handle());
        ASSERT_TRUE(backend->Holds(MOD_WIN, 'A'));
    }
    EXPECT_EQ(backend->HeldCount(), 0u);
    // The window's messages go to the procedure it had before.
    EXPECT_NE(GetFormWindowProc(window.Handle()), &HotkeyWindowProc);
    // A press posted before the end reaches no control and harms nothing.
    SendMessage(window.Handle(), WM_HOTKEY, 0, MAKELPARAM(MOD_WIN, 'A'));
}

TEST_F(VBHotKeyTest, DisableCtrlSFormHoldsWinA)
{
    {
        CDisableCtrlSForm form;
        EXPECT_TRUE(backend->Holds(MOD_WIN, 'A'));
        int pressed = 0;
        QObject::connect(&form.HotKey(), &VBHotKey::HotkeyPressed, [&] { ++pressed; });
        // The pump has to run while the form exists, since its control raises the signal. The end
        // of the scope then gives the key back.
        backend->Press(MOD_WIN, 'A');
        PumpPosted();
        EXPECT_EQ(pressed, 1);
    }
    EXPECT_EQ(backend->HeldCount(), 0u);
}

TEST(HotkeyOnX11, ServerGoneRefusesNewKeys)
{
    if (!CXvfbServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    CXvfbServer server;
    const std::string display = server.Start();
    ASSERT_FALSE(display.empty());
    const char* saved = std::getenv("DISPLAY");
    // A copy is kept because setenv may invalidate the pointer that getenv returned.
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", display.c_str(), 1);
    {
        CX11HotKeyBackend backend;
        // Grab returns an error code, with 0 for success.
        EXPECT_EQ(backend.Grab(MOD_WIN, 'A'), 0u);
        EXPECT_EQ(backend.Grab(MOD_CONTROL | MOD_ALT, VK_F1), 0u);
        server.Stop();
        QCoreApplication::processEvents(); // the connection sees its end
        // Not a success: there is no server to hold the key.
        EXPECT_EQ(backend.Grab(MOD_WIN, 'B'), ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
        // This key was grabbed while the server ran, so the release meets a connection that has
        // already ended.
        backend.Ungrab(MOD_WIN, 'A'); // harmless
    }
    // A variable that was absent is removed again rather than left as an empty text.
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

TEST(HotkeyOnX11, XdotoolPressesUnderXvfb)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfb.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "xvfb-run or xdotool is not installed";
    QProcess probe;
    // Error output is merged in so that the failure message below shows it too.
    probe.setProcessChannelMode(QProcess::MergedChannels);
    // The option -a lets xvfb-run pick a free display number, so a display already in use does not
    // get in the way.
    probe.start(xvfb, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 640x480x24"),
                       QString::fromUtf8(kHotkeyProbe)});
    // Allows four minutes. False also comes back when the probe could not be started.
    ASSERT_TRUE(probe.waitForFinished(240000));
    const QString output = QString::fromLocal8Bit(probe.readAll());
    // Checked apart from the exit code, which means something only after a normal exit.
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0) << output.toStdString();
}

} // namespace
