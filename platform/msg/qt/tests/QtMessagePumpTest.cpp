/*
 * Runs real Qt event loops on the test thread and checks that window messages still flow inside
 * them: timer ticks, posts and sends from a worker, and quit. The fixture gives each test its own
 * pump, handler and window on top of one application object shared by the suite. A test sets the
 * handler's function and starts its traffic, then enters exec(), and the handler ends that loop
 * from inside. A safety timer ends it with a different result, so messages that never arrive show
 * up as a failed check instead of a hang.
 */
#include "platform/msg/qt/QtMessagePump.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/sync/Event.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr int kSafetyMs = 10000; // ends a loop that the pump failed to drive

// A hidden window whose handler is a function, for the test at hand.
class FunctionHandler : public IMessageHandler {
public:
    // Empty while the fixture creates the window, so WM_CREATE is answered with 0, which accepts
    // it.
    std::function<LRESULT(UINT, WPARAM, LPARAM)> onMessage;
    LRESULT OnWindowMessage(HWND, UINT m, WPARAM w, LPARAM l) override { return onMessage ? onMessage(m, w, l) : 0; }
};

class QtMessagePumpTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "platform_msg_qt_tests";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QApplication>(argc, argv);
    }
    static void TearDownTestSuite() { s_app.reset(); }

    static inline std::unique_ptr<QApplication> s_app;
    // Order matters: members are destroyed bottom up, so the window goes before the handler it
    // points to, and the pump goes last.
    CQtMessagePump pump;
    FunctionHandler handler;
    CMessageWindow window{&handler};
};

TEST_F(QtMessagePumpTest, ModalDialogKeepsAHiddenWindowsTimerFiring)
{
    QDialog dialog;
    int ticks = 0;
    handler.onMessage = [&](UINT m, WPARAM id, LPARAM) {
        if (m == WM_TIMER && id == 5 && ++ticks == 3)
            dialog.accept();
        return LRESULT{0};
    };
    SetTimer(window.GetSafeHwnd(), 5, 20, nullptr);
    QTimer::singleShot(kSafetyMs, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ticks, 3);
    KillTimer(window.GetSafeHwnd(), 5);
}

TEST_F(QtMessagePumpTest, PostsAndSendsFromAWorkerReachTheGuiThreadInsideAModalLoop)
{
    QDialog dialog;
    const DWORD gui = GetCurrentThreadId();
    std::vector<WPARAM> posted;
    handler.onMessage = [&](UINT m, WPARAM w, LPARAM) -> LRESULT {
        if (GetCurrentThreadId() != gui)
            return -1;
        if (m == WM_APP)
            posted.push_back(w);
        if (m == WM_APP + 1)
            return static_cast<LRESULT>(w * 2);
        if (m == WM_APP + 2)
            dialog.accept();
        return 0;
    };
    HWND hwnd = window.GetSafeHwnd();
    LRESULT sent = 0;
    HANDLE worker = CreateThread([&]() -> DWORD {
        for (WPARAM i = 0; i < 100; ++i)
            PostMessage(hwnd, WM_APP, i, 0);
        // Blocks until the modal loop has served it (21 * 2 = 42). The closing post follows only
        // then, so the dialog cannot be accepted before the answer is back.
        sent = SendMessage(hwnd, WM_APP + 1, 21, 0);
        PostMessage(hwnd, WM_APP + 2, 0, 0);
        return 0;
    });
    QTimer::singleShot(kSafetyMs, &dialog, &QDialog::reject);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(WaitForSingleObject(worker, kSafetyMs), WAIT_OBJECT_0);
    CloseHandle(worker);
    EXPECT_EQ(sent, 42);
    ASSERT_EQ(posted.size(), 100u);
    for (WPARAM i = 0; i < 100; ++i)
        EXPECT_EQ(posted[i], i);
}

TEST_F(QtMessagePumpTest, QuitMessageEndsTheEventLoopWithItsCode)
{
    handler.onMessage = [](UINT m, WPARAM, LPARAM) {
        if (m == WM_APP)
            PostQuitMessage(7);
        return LRESULT{0};
    };
    // Waits in the queue until exec() runs. Handling it posts the quit, which the pump turns into
    // exit(7).
    PostMessage(window.GetSafeHwnd(), WM_APP, 0, 0);
    QTimer::singleShot(kSafetyMs, [] { QCoreApplication::exit(-1); });
    EXPECT_EQ(QApplication::exec(), 7);
}

} // namespace
