// Global hot keys over the fake back end, the atom table, and the X11 back
// end without a display. The X11 grabs themselves are exercised under Xvfb
// by the launcher's hot-key tests.
#include "platform/ui/HotKey.h"

#include "platform/base/Errors.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/ui/FakeHotKeys.h"
#include "platform/ui/VirtualKeys.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// RecordingProc appends here while messages are dispatched and SetUp empties it, so a test finds
// only its own hot keys, in the order they were delivered.
std::vector<MSG> g_received;

// Both windows of the fixture share this procedure, so the stored hwnd is what tells their
// messages apart.
LRESULT RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_HOTKEY)
        g_received.push_back({hwnd, message, wParam, lParam, 0});
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A press only posts its message, so g_received stays empty until this runs. The null window takes
// the messages of both windows, and PM_REMOVE is needed for the loop to end. It returns as soon as
// the queue is empty and waits for nothing.
void PumpPosted()
{
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessage(&msg);
}

class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_received.clear();
        backend = std::make_shared<CFakeHotKeyBackend>();
        // The fake goes in before any key is registered, and the fixture keeps its own pointer so
        // that tests can press keys on it.
        SetHotKeyBackend(backend);
        window = CreateMessageWindow(&RecordingProc);
        other = CreateMessageWindow(&RecordingProc);
    }
    void TearDown() override
    {
        // The windows go while the fake is still installed. The pump then drains what they left in
        // the queue, so that nothing reaches the next test, and the back end is taken out last.
        DestroyWindow(window);
        DestroyWindow(other);
        PumpPosted();
        SetHotKeyBackend(nullptr);
    }
    std::shared_ptr<CFakeHotKeyBackend> backend;
    HWND window = nullptr;
    HWND other = nullptr;
};

// The keys are pressed in the reverse order of their registration, which shows that delivery
// follows the presses. The low word of lParam holds the modifiers and the high word the key: Win+A
// gives 0x00410008.
TEST_F(HotKeyTest, PressPostsHotKeyMessageWithIdAndKey)
{
    ASSERT_TRUE(RegisterHotKey(window, 0xC001, MOD_WIN, 'A'));
    ASSERT_TRUE(RegisterHotKey(other, 7, MOD_CONTROL | MOD_SHIFT, (VK_F1 + 4)));
    EXPECT_TRUE(backend->Press(MOD_CONTROL | MOD_SHIFT, (VK_F1 + 4)));
    EXPECT_TRUE(backend->Press(MOD_WIN, 'A'));
    PumpPosted();
    ASSERT_EQ(g_received.size(), 2u);
    EXPECT_EQ(g_received[0].hwnd, other);
    EXPECT_EQ(g_received[0].wParam, 7u);
    EXPECT_EQ(g_received[0].lParam, MAKELPARAM(MOD_CONTROL | MOD_SHIFT, (VK_F1 + 4)));
    EXPECT_EQ(g_received[1].hwnd, window);
    EXPECT_EQ(g_received[1].wParam, 0xC001u);
    EXPECT_EQ(g_received[1].lParam, MAKELPARAM(MOD_WIN, 'A'));
}

TEST_F(HotKeyTest, UnregisterFreesTheKeyForOthers)
{
    ASSERT_TRUE(RegisterHotKey(window, 1, MOD_WIN, 'A'));
    ASSERT_TRUE(UnregisterHotKey(window, 1));
    EXPECT_FALSE(backend->Holds(MOD_WIN, 'A'));
    EXPECT_FALSE(backend->Press(MOD_WIN, 'A')); // goes on to the focused window
    PumpPosted();
    EXPECT_TRUE(g_received.empty());
    // Free again for this process too.
    EXPECT_TRUE(RegisterHotKey(other, 1, MOD_WIN, 'A'));
}

TEST_F(HotKeyTest, RefusalsCarryTheirErrorNumbers)
{
    ASSERT_TRUE(RegisterHotKey(window, 1, MOD_WIN, 'A'));
    // Alt+S now belongs to somebody else, while Win+A is held by this process. Both clashes must
    // give the same error number.
    backend->TakeByOther(MOD_ALT, 'S');
    struct Case {
        const char* what;
        HWND hwnd;
        int id;
        UINT modifiers;
        UINT vk;
        DWORD error;
    };
    // A clash can come from either side. The first row has a fresh id but a key in use, the second
    // a free key but a window and id pair in use.
    const Case cases[] = {
        {"same key, other window", other, 2, MOD_WIN, 'A', ERROR_HOTKEY_ALREADY_REGISTERED},
        {"same window and id, other key", window, 1, MOD_WIN, 'B', ERROR_HOTKEY_ALREADY_REGISTERED},
        {"held by another program", window, 3, MOD_ALT, 'S', ERROR_HOTKEY_ALREADY_REGISTERED},
        {"no such window", reinterpret_cast<HWND>(static_cast<intptr_t>(0x7fff0000)), 4, MOD_WIN, 'C',
         ERROR_INVALID_WINDOW_HANDLE},
        {"unknown modifier bit", window, 5, 0x4000, 'C', ERROR_INVALID_PARAMETER},
        {"no key", window, 6, MOD_WIN, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        // Cleared each time, so that the number checked below comes from this call and not from
        // the row before.
        SetLastError(0);
        EXPECT_FALSE(RegisterHotKey(c.hwnd, c.id, c.modifiers, c.vk)) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // A refused registration holds nothing.
    EXPECT_EQ(backend->HeldCount(), 1u);
    SetLastError(0);
    // Id 99 was never registered for this window, which has an error number of its own.
    EXPECT_FALSE(UnregisterHotKey(window, 99));
    EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
}

// Win+A is valid and free here, so the missing display alone causes the refusal.
TEST_F(HotKeyTest, NoDisplayRefusesEveryKey)
{
    backend->SetNoDisplay(true);
    SetLastError(0);
    EXPECT_FALSE(RegisterHotKey(window, 1, MOD_WIN, 'A'));
    EXPECT_EQ(GetLastError(), ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION);
}

TEST(HotKeyX11, WithoutDisplayGrabFailsAndSaysWhy)
{
    const char* saved = std::getenv("DISPLAY");
    // A copy is needed because the pointer from getenv may no longer be valid once the loop
    // changes the variable.
    const std::string keep = saved ? saved : "";
    // Three ways to have no display: the variable unset, empty, or naming a server that does not
    // run. The back end is built anew in each round, after the environment has changed.
    for (const char* display : {static_cast<const char*>(nullptr), "", ":987654"}) {
        if (display)
            setenv("DISPLAY", display, 1);
        else
            unsetenv("DISPLAY");
        CX11HotKeyBackend backend;
        EXPECT_EQ(backend.Grab(MOD_WIN, 'A'), ERROR_REQUIRES_INTERACTIVE_WINDOWSTATION)
            << (display ? display : "unset");
    }
    // Here saved is only compared with null, to tell an unset variable from an empty one; the
    // value itself comes from the copy.
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
}

// Letters give the keysym of the small letter. Function keys run on from F1, so F12 is 0xffbe + 11
// = 0xffc9. A key without a keysym gives 0.
TEST(HotKeyX11, KeysymsOfVirtualKeys)
{
    const std::pair<UINT, UINT> cases[] = {
        {'A', 'a'}, {'Z', 'z'}, {'0', '0'},          {VK_F1, 0xffbe},     {(VK_F1 + 11), 0xffc9},
        {VK_SPACE, ' '}, {VK_RETURN, 0xff0d}, {(VK_NUMPAD0 + 7), 0xffb7}, {VK_OEM_COMMA, ','}, {0xFF, 0},
    };
    for (const auto& [vk, keysym] : cases)
        EXPECT_EQ(KeysymFromVirtualKey(vk), keysym) << vk;
}

TEST(Atoms, NamesAreCountedAndFoldCase)
{
    // The reference count of this name goes to 2 with the next add and back to 0 with the two
    // deletes below; finding the name does not change it.
    const ATOM a = GlobalAddAtomA("WIN+065");
    ASSERT_GE(a, 0xC000);
    EXPECT_EQ(GlobalAddAtomA("win+065"), a); // same name, another reference
    EXPECT_EQ(GlobalFindAtomA("Win+065"), a);
    const ATOM b = GlobalAddAtomA("CONTROL+083");
    EXPECT_NE(b, a);

    char name[256];
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 7u);
    EXPECT_STREQ(name, "WIN+065"); // the first spelling is kept
    // A buffer of 4 takes three characters and the ending null; the returned length leaves out the
    // null.
    EXPECT_EQ(GlobalGetAtomNameA(a, name, 4), 3u);
    EXPECT_STREQ(name, "WIN");

    // Zero means success here, whether or not references remain.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("WIN+065"), a); // one reference left
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    SetLastError(0);
    EXPECT_EQ(GlobalFindAtomA("WIN+065"), 0);
    EXPECT_EQ(GlobalGetAtomNameA(a, name, sizeof name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // On failure the call hands back the atom it was given instead of 0.
    EXPECT_EQ(GlobalDeleteAtom(a), a); // names nothing any more
    EXPECT_EQ(GlobalDeleteAtom(b), 0);
}

TEST(Atoms, BadNamesAreRefused)
{
    // One character over the limit: 255 are accepted below, 256 are not.
    const std::string tooLong(256, 'x');
    for (const char* name : {static_cast<const char*>(nullptr), "", tooLong.c_str()}) {
        SetLastError(0);
        EXPECT_EQ(GlobalAddAtomA(name), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    const std::string longest(255, 'y');
    const ATOM a = GlobalAddAtomA(longest.c_str());
    EXPECT_NE(a, 0);
    GlobalDeleteAtom(a);
}

} // namespace
