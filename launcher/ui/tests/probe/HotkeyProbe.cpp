// Plays the launcher's global key on a real X server: run under xvfb-run by
// launcher_ui_tests, with xdotool on the path. Exits 0 when every step held,
// else 1 with the failed step on stderr.
//
//  1. frmDisableCtrlS holds Win+A: xdotool's Win+A raises HotkeyPressed and
//     the focused window does not see the A; also with Num Lock on.
//  2. After StopHotkey the A reaches the focused window and no press is
//     raised.
//  3. A key another client holds raises ErrorOccured with the system's text.
#include "launcher/ui/LauncherForms.h"

#include "platform/msg/qt/QtMessagePump.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <poll.h>
#include <string>
#include <vector>

using namespace zem::launcher;

namespace {

int Fail(const std::string& step)
{
    std::fprintf(stderr, "hotkey probe: %s\n", step.c_str());
    return 1;
}

bool Xdotool(const QStringList& keys)
{
    QStringList args{QStringLiteral("key")};
    args += keys;
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// Runs the event loop until done() or 20 s have passed.
bool WaitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return true;
}

// A plain window of another client that has the keyboard focus and records
// the keys it is sent.
class CFocusedWindow {
public:
    CFocusedWindow()
    {
        m_c = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_c);
        const uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 200, 100, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
        xcb_map_window(m_c, m_window);
        xcb_set_input_focus(m_c, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        Sync();
        m_keyA = KeycodeOf('a');
    }
    ~CFocusedWindow() { xcb_disconnect(m_c); }
    bool Ok() const { return !xcb_connection_has_error(m_c) && m_keyA != 0; }

    // Presses of A that have arrived so far (a round trip first, so that what
    // the server sent before now is in).
    int PressesOfA()
    {
        Sync();
        Collect();
        return m_pressesOfA;
    }
    // Waits up to 20 s for a press of A.
    bool WaitForA()
    {
        QDeadlineTimer deadline(20000);
        while (PressesOfA() == 0) {
            if (deadline.hasExpired())
                return false;
            pollfd fd{xcb_get_file_descriptor(m_c), POLLIN, 0};
            ::poll(&fd, 1, 100);
        }
        return true;
    }
    // Takes Win+B for this client, as another program would.
    bool GrabWinB()
    {
        const xcb_keycode_t b = KeycodeOf('b');
        xcb_generic_error_t* error = xcb_request_check(
            m_c, xcb_grab_key_checked(m_c, 0, m_root, XCB_MOD_MASK_4, b, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return b != 0 && error == nullptr;
    }

private:
    void Sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    void Collect()
    {
        while (xcb_generic_event_t* e = xcb_poll_for_event(m_c)) {
            if ((e->response_type & 0x7f) == XCB_KEY_PRESS &&
                reinterpret_cast<xcb_key_press_event_t*>(e)->detail == m_keyA)
                ++m_pressesOfA;
            std::free(e);
        }
    }
    xcb_keycode_t KeycodeOf(uint32_t keysym)
    {
        const xcb_setup_t* setup = xcb_get_setup(m_c);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        auto* reply = xcb_get_keyboard_mapping_reply(
            m_c, xcb_get_keyboard_mapping(m_c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        xcb_keycode_t found = 0;
        for (int k = 0; k < count && !found; ++k)
            if (syms[k * reply->keysyms_per_keycode] == keysym)
                found = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_c;
    xcb_window_t m_root;
    xcb_window_t m_window;
    xcb_keycode_t m_keyA = 0;
    int m_pressesOfA = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The keys go through a connection of their own: Qt's platform does not matter.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    CQtMessagePump pump;

    CFocusedWindow focused;
    if (!focused.Ok())
        return Fail("no X display or no A key");

    int pressed = 0;
    auto form = std::make_unique<CDisableCtrlSForm>();
    QObject::connect(&form->HotKey(), &VBHotKey::HotkeyPressed, [&] { ++pressed; });
    if (form->HotKey().hKey() == 0)
        return Fail("Win+A was not registered");

    if (!Xdotool({QStringLiteral("super+a")}) || !WaitFor([&] { return pressed == 1; }))
        return Fail("Win+A did not raise HotkeyPressed");
    if (focused.PressesOfA() != 0)
        return Fail("the focused window saw the held key");

    if (!Xdotool({QStringLiteral("Num_Lock"), QStringLiteral("super+a"), QStringLiteral("Num_Lock")}) ||
        !WaitFor([&] { return pressed == 2; }))
        return Fail("Win+A with Num Lock on did not raise HotkeyPressed");
    if (focused.PressesOfA() != 0)
        return Fail("the focused window saw the held key with Num Lock on");

    form->HotKey().StopHotkey();
    if (!Xdotool({QStringLiteral("super+a")}) || !focused.WaitForA())
        return Fail("after StopHotkey the A did not reach the focused window");
    QCoreApplication::processEvents();
    if (pressed != 2)
        return Fail("a press was raised after StopHotkey");
    form.reset();

    if (!focused.GrabWinB())
        return Fail("the other client could not take Win+B");
    CFormWindow window;
    VBHotKey taken;
    QString description, source;
    QObject::connect(&taken, &VBHotKey::ErrorOccured, [&](const QString& d, const QString& s) {
        description = d;
        source = s;
    });
    PropertyBag bag;
    bag.WriteProperty(u"VKey", u"66");
    taken.ReadProperties(bag, window.Handle());
    if (taken.hKey() != 0 || description != QStringLiteral("Hot key is already registered.") ||
        source != QStringLiteral("ApiHotkey:Register"))
        return Fail("a taken key gave \"" + description.toStdString() + "\" from \"" + source.toStdString() + "\"");
    taken.StopHotkey();

    std::puts("hotkey probe: all steps held");
    return 0;
}
