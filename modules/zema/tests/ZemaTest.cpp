// The display program's stand-in: what the client's command lines mean to
// it, refusal of bad ones, its window on the window bus (found, closed on
// request, the monitor it takes and gives back), and the built programs.

#include "modules/zema/ZemaCommandLine.h"
#include "modules/zema/ZemaWindow.h"

#include "framework/IpcProcess.h"
#include "platform/sync/Wait.h"
#include "platform/sync/Handle.h"
#include "platform/sys/FileVersion.h"
#include "platform/sys/Process.h"
#include "platform/sys/WindowBus.h"
#include "platform/ui/FakeUiServices.h"
#include "BuildPaths.h"

#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Args = std::vector<std::string>;

// A runtime folder of the test's own, so that windows of other tests that
// run at the same time are neither found nor closed.
class ZemaBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() /
                ("zema-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::permissions(m_dir, fs::perms::owner_all);
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_oldRuntime = old ? old : "";
        m_hadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        m_window.reset();
        m_client.reset();
        m_guard.reset();
        if (m_hadRuntime)
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // One monitor, the client's window on the bus, and the display
    // program's window (-client) published and shown.
    void PublishClientAndWindow()
    {
        m_guard = m_fakes.Install();
        m_fakes.monitors.monitors = {MonitorInfo{{0, 0, 800, 600}, {0, 0, 800, 560}, true, "ONE"}};
        m_client = CWindowEndpoint::Publish(kZemaClientWindowTitle);
        ASSERT_TRUE(m_client);
        CZemaCommandLine c;
        ASSERT_TRUE(c.Parse({"-client"}));
        m_window = std::make_unique<CZemaWindow>(c, false, "ZEM-A");
        ASSERT_TRUE(m_window->Publish());
    }

    fs::path m_dir;
    std::string m_oldRuntime;
    bool m_hadRuntime = false;
    CFakeUiServices m_fakes;
    std::unique_ptr<CScopedUiServices> m_guard;
    std::unique_ptr<CWindowEndpoint> m_client;
    std::unique_ptr<CZemaWindow> m_window;
};

std::string ReadCommandLine(DWORD pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// Whatever the client's controller writes, the program reads back field by
// field; a folder beginning with a slash or a dash, or holding blanks and a
// trailing backslash, stays the folder.
TEST(ZemaCommandLine, ReadsWhatTheClientWrites)
{
    CIpcProcessZema zema;
    zema.SetMonitor(2);
    zema.SetDisplayMode(1);
    ASSERT_TRUE(zema.SetLanguage("pl"));
    zema.SetDateFormat(1);
    zema.SetTimeFormat(0);
    zema.SetCamera(33);
    zema.SetPosition(0x123456789LL);
    zema.SetPlateFolder("/var/qnt dir");
    zema.SetPlateDatabase("plates.db");

    CZemaCommandLine c;
    ASSERT_TRUE(c.Parse(zema.ClientOptions())) << c.GetError();
    EXPECT_EQ(c.GetMode(), CZemaCommandLine::Mode::Client);
    EXPECT_EQ(c.GetMonitor(), 2);
    EXPECT_EQ(c.GetDisplayMode(), 1);
    EXPECT_EQ(c.GetLanguage(), "pl");
    EXPECT_EQ(c.GetDateFormat(), 1);
    EXPECT_EQ(c.GetTimeFormat(), 0);
    EXPECT_EQ(c.GetCamera(), 33);
    EXPECT_EQ(c.GetPosition(), 0x123456789LL);
    EXPECT_EQ(c.GetPlateFolder(), "/var/qnt dir");
    EXPECT_EQ(c.GetPlateDatabase(), "plates.db");
    EXPECT_EQ(c.DescribeSource(), "Client archive");

    for (const std::string folder : {"/home/op/archive", "-odd", "C:\\Archive dir\\", "/a \"quoted\" b/"}) {
        SCOPED_TRACE(folder);
        ASSERT_TRUE(c.Parse(zema.PathOptions(folder))) << c.GetError();
        EXPECT_EQ(c.GetMode(), CZemaCommandLine::Mode::Path);
        EXPECT_EQ(c.GetFolder(), folder);
        EXPECT_EQ(c.GetMonitor(), 2);
    }

    ASSERT_TRUE(c.Parse(zema.RemoteOptions("op", "never-here", "10.0.0.5", 7001, true, 4, 63))) << c.GetError();
    EXPECT_EQ(c.GetMode(), CZemaCommandLine::Mode::Remote);
    EXPECT_EQ(c.GetAddress(), "10.0.0.5");
    EXPECT_EQ(c.GetPort(), 7001);
    EXPECT_EQ(c.GetLogin(), "op");
    EXPECT_TRUE(c.IsFast());
    EXPECT_EQ(c.GetGroupNumber(), 4);
    EXPECT_EQ(c.GetConnection(), 63);
    EXPECT_EQ(c.GetCamera(), 33);
    EXPECT_EQ(c.DescribeSource(), "Server archive: 10.0.0.5:7001 as \"op\", fast link, connection 63 of group 4");

    // Nothing set: only the mode.
    CIpcProcessZema bare;
    ASSERT_TRUE(c.Parse(bare.ClientOptions()));
    EXPECT_FALSE(c.GetMonitor().has_value());
    EXPECT_FALSE(c.GetPosition().has_value());
    EXPECT_TRUE(c.GetLanguage().empty());
}

// Bad starts are refused with the reason, and nothing of them is kept.
TEST(ZemaCommandLine, BadStartsAreRefusedWithTheReason)
{
    const struct {
        Args args;
        const char* error;
    } cases[] = {
        {{}, "one of -client, -path and -remote must be given"},
        {{"-monitor", "1"}, "one of -client, -path and -remote must be given"},
        {{"-client", "-remote", "-address", "h", "-port", "1"}, "only one of"},
        {{"-client", "-path", "/x"}, "only one of"},
        {{"-client", "-client"}, "-client is given twice"},
        {{"-client", "-lang", "pl", "-lang", "de"}, "-lang is given twice"},
        {{"-client", "-verbose"}, "unknown option \"-verbose\""},
        {{"-client", "stray"}, "unknown option \"stray\""},
        {{"-client", "-monitor"}, "-monitor needs a value"},
        {{"-client", "-monitor", "two"}, "bad value \"two\" for -monitor"},
        {{"-client", "-monitor", "-1"}, "bad value \"-1\" for -monitor"},
        {{"-client", "-monitor", "1x"}, "bad value \"1x\" for -monitor"},
        {{"-client", "-camera", "99999999999"}, "bad value"},
        {{"-client", "-position", "12e3"}, "bad value"},
        {{"-client", "-lang", ""}, "bad value"},
        {{"-client", "-lang", std::string(64, 'x')}, "bad value"},
        {{"-path", ""}, "-path needs a folder"},
        {{"-remote", "-address", "h"}, "-remote needs -address and -port"},
        {{"-remote", "-address", "h", "-port", "0"}, "bad value \"0\" for -port"},
        {{"-remote", "-address", "h", "-port", "65536"}, "bad value"},
        {{"-remote", "-address", "h", "-port", "1", "-fast", "maybe"}, "bad value \"maybe\" for -fast"},
        {{"-remote", "-address", "h", "-port", "1", "-c", "64"}, "bad value \"64\" for -c"},
        {{"-remote", "-address", "", "-port", "1"}, "bad value"},
        {{"-client", "-address", "h"}, "-address belongs to a -remote start"},
        {{"-remote", "-address", "h", "-port", "1", "-passw", "secret"}, "-passw is not accepted"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += a + " ";
        SCOPED_TRACE(joined);
        CZemaCommandLine line;
        EXPECT_FALSE(line.Parse(c.args));
        EXPECT_NE(line.GetError().find(c.error), std::string::npos) << line.GetError();
        EXPECT_EQ(line.GetMode(), CZemaCommandLine::Mode::None);
        EXPECT_TRUE(line.GetAddress().empty());
        EXPECT_EQ(line.GetError().find("secret"), std::string::npos) << "a refused password is never repeated";
    }
}

TEST(ZemaWindowTest, ShowsItsModeAndSource)
{
    CZemaCommandLine c;
    ASSERT_TRUE(c.Parse({"-remote", "-address", "cam.local", "-port", "7000", "-login", "op", "-fast", "no", "-s",
                         "2", "-c", "5", "-monitor", "1", "-lang", "en", "-camera", "3"}));
    CZemaWindow window(c, true, "ZEM-A-QNT");
    EXPECT_EQ(window.windowTitle(), "VIDEO-SERVER-A");
    EXPECT_EQ(window.GetModeText(), "ZEM-A-QNT: remote mode");
    EXPECT_EQ(window.GetSourceText(), "Server archive: cam.local:7000 as \"op\", connection 5 of group 2");
    // With ZEM_ZEMA_SCREENSHOT_DIR set, the window is saved there (zema-window.png).
    if (const char* dir = std::getenv("ZEM_ZEMA_SCREENSHOT_DIR")) {
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_TRUE(window.grab().save(QString::fromUtf8(dir) + "/zema-window.png"));
    }
}

TEST(ZemaWindowTest, DisplayParamPacksMonitorAndTaking)
{
    EXPECT_EQ(CZemaWindow::MakeDisplayParam(0, false), 0);
    EXPECT_EQ(CZemaWindow::MakeDisplayParam(2, true), 0x10002);
    EXPECT_EQ(CZemaWindow::MakeDisplayParam(0xFFFF, true), 0x1FFFF);
}

// Full screen takes the monitor under the window, leaving it gives the same
// number back, and so does closing while full screen.
TEST(ZemaWindowTest, FullScreenTakesAndGivesBackTheMonitor)
{
    CFakeUiServices fakes;
    auto guard = fakes.Install();
    // The offscreen platform's screen is 800 x 600 at the origin: it is the
    // second monitor of this list.
    fakes.monitors.monitors = {MonitorInfo{{-1920, 0, 0, 1080}, {-1920, 0, 0, 1040}, true, "LEFT"},
                               MonitorInfo{{0, 0, 800, 600}, {0, 0, 800, 560}, false, "RIGHT"}};
    CZemaCommandLine c;
    ASSERT_TRUE(c.Parse({"-client"}));
    std::vector<std::pair<WPARAM, LPARAM>> sent;
    CZemaWindow window(c, false, "ZEM-A");
    window.SetSender([&](WPARAM w, LPARAM l) { sent.emplace_back(w, l); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_TRUE(sent.empty());

    window.SetFullScreen(true);
    QTRY_COMPARE(sent.size(), size_t{1});
    EXPECT_EQ(sent[0].first, static_cast<WPARAM>(GetCurrentProcessId()));
    EXPECT_EQ(sent[0].second, 0x10001);
    EXPECT_EQ(window.GetTakenMonitor(), 1);
    window.SetFullScreen(true); // already: nothing more
    EXPECT_EQ(sent.size(), 1u);

    window.SetFullScreen(false);
    QTRY_COMPARE(sent.size(), size_t{2});
    EXPECT_EQ(sent[1].second, 0x00001);
    EXPECT_EQ(window.GetTakenMonitor(), -1);

    QTest::keyClick(&window, Qt::Key_F11);
    QTRY_COMPARE(sent.size(), size_t{3});
    EXPECT_EQ(sent[2].second, 0x10001);
    window.close();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[3].second, 0x00001) << "closing while full screen gives the monitor back";
}

// On the bus: the window is found under its title as this process's, the
// display message reaches the client's window by name, and a close request
// closes the window.
TEST_F(ZemaBusTest, TheClientFindsHearsAndClosesTheWindow)
{
    ASSERT_NO_FATAL_FAILURE(PublishClientAndWindow());
    CZemaWindow& window = *m_window;
    CWindowEndpoint* client = m_client.get();
    DWORD owner = 0;
    ASSERT_TRUE(FindWindowByTitle("VIDEO-SERVER-A", &owner));
    EXPECT_EQ(owner, GetCurrentProcessId());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    window.SetFullScreen(true);
    ASSERT_TRUE(client->WaitForRequest(30000));
    std::vector<WindowRequest> got;
    client->Pump([&](const WindowRequest& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].messageName, "KESTRO ZEM-A DISPLAY");
    EXPECT_EQ(got[0].message, RegisterDisplayProgramMessage());
    EXPECT_EQ(got[0].lParam, 0x10000);
    EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(GetCurrentProcessId()));

    ASSERT_TRUE(CloseWindowByTitle("VIDEO-SERVER-A"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    ASSERT_TRUE(client->WaitForRequest(30000));
    got.clear();
    client->Pump([&](const WindowRequest& r) { got.push_back(r); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lParam, 0x00000) << "closed while full screen: the monitor is given back";
}

// The client's side of the bus on a thread of its own, as a program that
// waits for its requests off the GUI thread: it hears the window take the
// monitor, asks it to close, and hears the monitor given back, while the
// window runs on the GUI thread (ThreadSanitizer runs this too).
TEST_F(ZemaBusTest, AClientThreadHearsAndClosesTheWindowOfTheGuiThread)
{
    ASSERT_NO_FATAL_FAILURE(PublishClientAndWindow());
    CZemaWindow& window = *m_window;
    CWindowEndpoint* client = m_client.get();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    std::vector<LPARAM> heard;
    std::atomic<bool> closeAsked{false};
    std::thread clientThread([&] {
        while (heard.size() < 2 && client->WaitForRequest(30000)) {
            client->Pump([&](const WindowRequest& r) { heard.push_back(r.lParam); });
            if (heard.size() == 1 && !closeAsked)
                closeAsked = CloseWindowByTitle("VIDEO-SERVER-A");
        }
    });
    window.SetFullScreen(true);
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 30000);
    clientThread.join();
    EXPECT_TRUE(closeAsked);
    EXPECT_EQ(heard, (std::vector<LPARAM>{0x10000, 0x00000}));
}

// Both programs are built, carry their version note, take the password
// only from the pipe (never visible in their command line), publish their
// window and end when it is asked to close; a bad command line ends with
// status 2 and shows nothing.
TEST_F(ZemaBusTest, TheProgramsStartPublishAndCloseOnRequest)
{
    for (const char* name : {"ZEM-A", "ZEM-A-QNT"}) {
        SCOPED_TRACE(name);
        const std::string program = std::string(kBinFolder) + "/" + name;
        EXPECT_EQ(GetFileVersionText(program), "1.0.0.0");

        ProcessStartInfo info;
        info.program = program;
        info.arguments = {"-remote", "-address", "127.0.0.1", "-port", "7000", "-login", "op", "-fast", "no", "-s",
                          "1", "-c", "0"};
        info.secret = "pipe-only-Secret-41";
        PROCESS_INFORMATION pi{};
        ASSERT_EQ(StartProcess(info, &pi), 0u);
        DWORD owner = 0;
        QTRY_VERIFY_WITH_TIMEOUT(FindWindowByTitle("VIDEO-SERVER-A", &owner) && owner == pi.dwProcessId, 30000);
        const std::string cmdline = ReadCommandLine(pi.dwProcessId);
        EXPECT_NE(cmdline.find("127.0.0.1"), std::string::npos);
        EXPECT_EQ(cmdline.find("pipe-only-Secret-41"), std::string::npos);
        ASSERT_TRUE(CloseWindowByTitle("VIDEO-SERVER-A"));
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        DWORD code = 99;
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
        EXPECT_FALSE(FindWindowByTitle("VIDEO-SERVER-A"));

        info.arguments = {"-client", "-monitor", "x"};
        info.secret.clear();
        ASSERT_EQ(StartProcess(info, &pi), 0u);
        ASSERT_EQ(WaitForSingleObject(pi.hProcess, 30000), WAIT_OBJECT_0);
        GetExitCodeProcess(pi.hProcess, &code);
        EXPECT_EQ(code, 2u);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
}
