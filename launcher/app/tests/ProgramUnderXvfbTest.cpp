// ORBIQ_Client_Start itself on an X server of the test's own: it starts the
// network meter and the client, holds the hot key (Win+A) while the client
// runs, and when the client has ended closes the meter's window and gives
// the key back.
#include "../../system/tests/StubFixture.h"
#include "../../system/tests/XvfbServer.h"
#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"
#include "platform/sys/X11Windows.h"
#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

using namespace zem::launcher;

namespace {

// Whether another client holds Win+A: this client's grab is refused.
bool WinATaken(const std::string& display)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_keycode_t a = 0;
    if (auto* map = xcb_get_keyboard_mapping_reply(
            c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), nullptr)) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        for (int k = 0; k < count && !a; ++k)
            if (syms[k * map->keysyms_per_keycode] == 'a')
                a = static_cast<xcb_keycode_t>(setup->min_keycode + k);
        std::free(map);
    }
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 0, root, XCB_MOD_MASK_4, a, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const bool taken = error && error->error_code == 10; // BadAccess
    std::free(error);
    xcb_disconnect(c); // gives back a grab that succeeded
    return taken;
}

class ProgramUnderXvfbTest : public StubFixture {};

TEST_F(ProgramUnderXvfbTest, HotKeyHeldWhileTheClientRunsThenTheMeterIsClosed)
{
    if (!CXvfbServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    CXvfbServer server;
    const std::string display = server.Start();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    SetRegValue(kHKeyCurrentUser, kCommonKey, u"language", LONG{0}, REG_DWORD);
    for (const char16_t* option : {u"chkNetMeterAutomaticStart", u"chkDisableCtrlS"})
        SetRegValue(kHKeyCurrentUser, kOptionsKey, option, std::u16string(u"vbChecked"), REG_SZ);
    RegCloseAllHives(); // the program opens the registry folder itself
    PlaceStub(m_dir + "/app/ZEM-C2");
    PlaceStub(m_dir + "/pf/NetMeter/NetMeter");
    const std::string release = m_dir + "/client-may-end";

    QProcess launcher;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const auto set = [&](const char* name, const std::string& value) {
        env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
    set("DISPLAY", display);
    set("QT_QPA_PLATFORM", "xcb");
    set("ZEM_LAUNCHER_APP_DIR", m_dir + "/app");
    set("ZEM_LAUNCHER_PF_DIR", m_dir + "/pf");
    set("ZEM_LAUNCHER_SYS_DIR", m_dir + "/sys");
    set("ZEM_LAUNCHER_REGASM", m_dir + "/win/RegAsm");
    set("ZEM_STUB_MODE", "exit");
    set("ZEM_STUB_MODE_ZEM-C2", "file");
    set("ZEM_STUB_RELEASE", release);
    set("ZEM_STUB_MODE_NetMeter", "x11window");
    set("ZEM_STUB_TITLE", "NetMeter");
    launcher.setProcessEnvironment(env);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QString::fromUtf8(kLauncherProgram), {});
    ASSERT_TRUE(launcher.waitForStarted(20000));

    // The client runs: the key is the launcher's.
    const auto lines = WaitForLog(2);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ZEM-C2"), lines.end());
    bool taken = false;
    for (QDeadlineTimer deadline(20000); !taken && !deadline.hasExpired();) {
        taken = WinATaken(display);
        if (!taken)
            WaitForSingleObject(m_pause, 20);
    }
    EXPECT_TRUE(taken) << "Win+A was not held while the client ran";
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "NetMeter|closed"), 0);
    // The meter's window is up (a slow meter whose window comes after the
    // client has ended is not closed: the launcher looks once).
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", display.c_str(), 1);
    bool meterUp = false;
    for (QDeadlineTimer deadline(20000); !meterUp && !deadline.hasExpired();) {
        meterUp = FindX11WindowByTitle("NetMeter");
        if (!meterUp)
            WaitForSingleObject(m_pause, 20);
    }
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
    ASSERT_TRUE(meterUp);

    // The client ends: the meter's window is closed on request, the key freed.
    std::ofstream(release) << "go";
    ASSERT_TRUE(launcher.waitForFinished(60000));
    const std::string output = launcher.readAll().toStdString();
    EXPECT_EQ(launcher.exitCode(), 0) << output;
    const auto after = LogLines();
    const auto at = [&](const std::string& line) { return std::find(after.begin(), after.end(), line) - after.begin(); };
    ASSERT_LT(at("NetMeter|closed"), static_cast<long>(after.size())) << output;
    EXPECT_LT(at("ZEM-C2"), at("NetMeter|closed"));
    EXPECT_FALSE(WinATaken(display));
}

} // namespace
