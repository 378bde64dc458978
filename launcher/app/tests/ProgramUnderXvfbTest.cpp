// ORBIQ_Client_Start itself on an X server of the test's own: it starts the
// network meter and the client, holds the hot key (Win+A) while the client
// runs, and when the client has ended closes the meter's window and gives
// the key back.
#include "../../system/tests/StubFixture.h"
#include "../../system/tests/XvfbServer.h"
#include "launcher/app/StartupPass.h"
#include "launcher/registry/Registry.h"
#include "platform/sys/X11Windows.h"
#include "platform/sys/testing/OtherUser.h"
#include "BuildPaths.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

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

// Looks for a top-level window of the given title on the display.
bool WaitForWindow(const std::string& display, const std::string& title, int ms)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string keep = saved ? saved : "";
    setenv("DISPLAY", display.c_str(), 1);
    bool up = false;
    for (QDeadlineTimer deadline(ms); !up && !deadline.hasExpired();) {
        up = FindX11WindowByTitle(title);
        if (!up)
            usleep(20000);
    }
    if (saved)
        setenv("DISPLAY", keep.c_str(), 1);
    else
        unsetenv("DISPLAY");
    return up;
}

class ProgramUnderXvfbTest : public StubFixture {
protected:
    // The launcher's surroundings: the test's display, its program folders,
    // stubs that end at once unless told otherwise.
    QProcessEnvironment LauncherEnvironment(const std::string& display) const
    {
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
        return env;
    }
};

// An administrator set the start-up password in the machine hive; a real
// ordinary user (another uid) starting the launcher reads it there and is
// asked for it before anything starts.
TEST_F(ProgramUnderXvfbTest, AnotherUserIsAskedForTheStartUpPassword)
{
    if (!CXvfbServer::Available())
        GTEST_SKIP() << "Xvfb is not installed";
    const std::string reason = zem::testing::OtherUserSkipReason(kLauncherProgram);
    if (!reason.empty())
        GTEST_SKIP() << reason;
    CXvfbServer server;
    const std::string display = server.Start();
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    // The administrator's side: the machine hive on its own, this process's
    // user hive apart from the other user's.
    ASSERT_EQ(chmod(m_dir.c_str(), 0755), 0);
    unsetenv("ZEM_REGISTRY_DIR");
    setenv("ZEM_MACHINE_REGISTRY_DIR", (m_dir + "/machine").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (m_dir + "/admin-config").c_str(), 1);
    RegCloseAllHives();
    SetRegValue(kHKeyLocalMachine, kOptionsKey, u"chkNuvrelClientPassword", std::u16string(u"vbChecked"), REG_SZ);
    SetRegValue(kHKeyLocalMachine, kPasswordKey, u"c", std::u16string(u"78"), REG_SZ);
    RegCloseAllHives();
    PlaceStub(m_dir + "/app/ZEM-C2");
    const std::string userHome = m_dir + "/user";
    std::filesystem::create_directories(userHome);
    ASSERT_EQ(chown(userHome.c_str(), 65534, 65534), 0);
    std::ofstream(m_log).flush();
    ASSERT_EQ(chmod(m_log.c_str(), 0666), 0);

    QProcess launcher;
    QProcessEnvironment env = LauncherEnvironment(display);
    env.remove(QStringLiteral("ZEM_REGISTRY_DIR"));
    for (const char* name : {"HOME", "XDG_RUNTIME_DIR"})
        env.insert(QString::fromLatin1(name), QString::fromStdString(userHome));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(userHome + "/.config"));
    launcher.setProcessEnvironment(env);
    launcher.setProcessChannelMode(QProcess::MergedChannels);
    launcher.start(QStringLiteral("setpriv"), {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                                               QStringLiteral("--clear-groups"), QStringLiteral("--"),
                                               QString::fromUtf8(kLauncherProgram)});
    ASSERT_TRUE(launcher.waitForStarted(20000));
    const bool asked = WaitForWindow(display, "Nuvrel Client Password", 30000);
    const bool running = launcher.state() == QProcess::Running;
    launcher.kill();
    launcher.waitForFinished(20000);
    EXPECT_TRUE(asked) << "no password dialog; the launcher said: " << launcher.readAll().toStdString();
    EXPECT_TRUE(running);
    EXPECT_TRUE(LogLines().empty()) << "nothing starts before the password";
    unsetenv("ZEM_MACHINE_REGISTRY_DIR");
    unsetenv("XDG_CONFIG_HOME");
}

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
    QProcessEnvironment env = LauncherEnvironment(display);
    const auto set = [&](const char* name, const std::string& value) {
        env.insert(QString::fromLatin1(name), QString::fromStdString(value));
    };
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
    ASSERT_TRUE(WaitForWindow(display, "NetMeter", 20000));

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
