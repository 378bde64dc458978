/*
 * Checks the message queue and message-only windows through their public calls: posting, filtered
 * peeks, sends within and across threads, quit, the quota, window lifetime, registered names and
 * combined waits. Typically a recording handler sits behind a window, the test posts or sends to
 * it, and the handler's record is compared afterwards; posted messages get there only once a loop
 * such as Pump dispatches them. The tests run one after another on the same thread and share its
 * queue, so a test must take out what it posted, or the leftovers would upset the counts of the
 * next one.
 */
#include "MsgTestUtil.h"

#include "platform/base/Errors.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>

namespace {

// Pinned to the numbers Windows uses, so a changed constant stops the build.
static_assert(WM_QUIT == 0x12 && WM_TIMER == 0x113 && WM_USER == 0x400 && WM_APP == 0x8000);
static_assert(WM_CLOSE == 0x10 && WM_DESTROY == 0x2 && WM_COMMAND == 0x111 && WM_COPYDATA == 0x4A);

// Takes every message the calling thread has now and dispatches it.
int Pump()
{
    MSG msg;
    int n = 0;
    // PeekMessage returns TRUE for WM_QUIT too, so unlike a GetMessage loop this one would count a
    // quit and carry on.
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessage(&msg);
        ++n;
    }
    return n;
}

TEST(PostMessage, PostsFromSeveralThreadsArriveInOrderPerSender)
{
    RecordingHandler handler;
    CMessageWindow window(&handler);
    constexpr int kSenders = 4, kPerSender = 1000;
    std::vector<HANDLE> senders;
    // The sender number is captured by value because the loop variable moves on while the thread
    // runs. The rest is captured by reference and stays alive until the threads have been waited
    // for below.
    for (int s = 0; s < kSenders; ++s)
        senders.push_back(CreateThread([&, s]() -> DWORD {
            for (int i = 0; i < kPerSender; ++i)
                if (!PostMessage(window.GetSafeHwnd(), WM_APP + 1, s, i))
                    return 1;
            return 0;
        }));
    MSG msg;
    size_t total = 0;
    // No quit is posted here, so the loop ends by count, after 4 * 1000 messages.
    while (total < kSenders * kPerSender && GetMessage(&msg, nullptr, 0, 0) > 0) {
        DispatchMessage(&msg);
        ++total;
    }
    ASSERT_EQ(WaitForMultipleObjects(kSenders, senders.data(), TRUE, kLong), WAIT_OBJECT_0);
    for (HANDLE h : senders) {
        DWORD code = 1;
        GetExitCodeThread(h, &code);
        EXPECT_EQ(code, 0u);
        CloseHandle(h);
    }
    // Holds the number expected next from each sender, starting at 0 because the map creates
    // missing entries as zero. Senders may interleave freely, but a lost, repeated or swapped
    // message of one sender breaks its sequence, and a final value of 1000 shows that its last
    // message came too.
    std::map<WPARAM, LPARAM> next;
    for (const auto& r : handler.Got()) {
        EXPECT_EQ(r.lParam, next[r.wParam]) << "sender " << r.wParam;
        next[r.wParam] = r.lParam + 1;
        EXPECT_EQ(r.thread, GetCurrentThreadId()) << "procedure runs on the owner";
    }
    for (int s = 0; s < kSenders; ++s)
        EXPECT_EQ(next[s], kPerSender);
}

// The handler object is deleted right after its window: if a queued message
// still reached it, ASan reports a use after free.
TEST(PostMessage, PostToDestroyedWindowFailsAndQueuedMessagesAreDropped)
{
    auto handler = std::make_unique<RecordingHandler>();
    HWND hwnd = CreateMessageWindow(handler.get());
    ASSERT_TRUE(IsWindow(hwnd));
    // A second thread keeps posting while the window goes away. It stops at
    // its first refusal, which must be for the dead window.
    HANDLE started = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    std::atomic<DWORD> refusal{0};
    HANDLE poster = CreateThread([&]() -> DWORD {
        SetEvent(started);
        for (int i = 0; i < 5000; ++i) {
            if (!PostMessage(hwnd, WM_APP, 0, 0)) {
                refusal = GetLastError();
                break;
            }
        }
        return 0;
    });
    WaitForSingleObject(started, kLong);
    EXPECT_TRUE(PostMessage(hwnd, WM_APP, 1, 1));
    EXPECT_TRUE(SetTimer(hwnd, 5, 10, nullptr));
    EXPECT_TRUE(DestroyWindow(hwnd));
    handler.reset();
    EXPECT_EQ(WaitForSingleObject(poster, kLong), WAIT_OBJECT_0);
    CloseHandle(poster);
    CloseHandle(started);
    // Zero means the poster got through all its posts before the window was destroyed, which is
    // just as valid as being refused.
    EXPECT_TRUE(refusal == 0 || refusal == ERROR_INVALID_WINDOW_HANDLE) << refusal;
    Pump();

    EXPECT_FALSE(IsWindow(hwnd));
    // Cleared so that the error read below must come from the next post and not from an earlier
    // call.
    SetLastError(0);
    EXPECT_FALSE(PostMessage(hwnd, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 0);
    EXPECT_EQ(SetTimer(hwnd, 1, 10, nullptr), 0u);
    EXPECT_FALSE(KillTimer(hwnd, 5));
    EXPECT_FALSE(DestroyWindow(hwnd));
    MSG msg;
    // The error answer is -1, which is not FALSE. That is why the GetMessage loops in these tests
    // compare with > 0: a plain truth test would take the error for a message.
    EXPECT_EQ(GetMessage(&msg, hwnd, 0, 0), -1) << "filter on a dead window";

    // A new window never gets the old handle.
    RecordingHandler other;
    CMessageWindow again(&other);
    EXPECT_NE(again.GetSafeHwnd(), hwnd);
}

TEST(PostMessage, QueueRefusesPostsBeyondItsQuota)
{
    RecordingHandler handler;
    CMessageWindow window(&handler);
    for (size_t i = 0; i < kPostedMessageLimit; ++i)
        ASSERT_TRUE(PostMessage(window.GetSafeHwnd(), WM_APP, i, 0)) << i;
    EXPECT_FALSE(PostMessage(window.GetSafeHwnd(), WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    // The exact count shows that the refused post left nothing in the queue. Once drained, the
    // queue accepts posts again.
    EXPECT_EQ(Pump(), static_cast<int>(kPostedMessageLimit));
    EXPECT_TRUE(PostMessage(window.GetSafeHwnd(), WM_APP, 0, 0));
    Pump();
}

TEST(PostThreadMessage, NewThreadHasItsQueueAtOnceAndLosesItWhenItEnds)
{
    HANDLE go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    DWORD tid = 0;
    HANDLE t = CreateThread([&]() -> DWORD {
        // Holds the thread back until all three messages are posted, so they must have been queued
        // before its first GetMessage.
        WaitForSingleObject(go, INFINITE);
        MSG msg;
        DWORD sum = 0;
        while (GetMessage(&msg, nullptr, 0, 0) > 0) {
            EXPECT_EQ(msg.hwnd, nullptr);
            // Builds a number from the digits in order of arrival: 0 * 10 + 1 = 1, then 1 * 10 + 2
            // = 12. GetMessage fills msg for WM_QUIT as well, so the return below gives 12 * 100 +
            // 7 = 1207; a lost or swapped message would give another number.
            sum = sum * 10 + static_cast<DWORD>(msg.wParam);
        }
        return sum * 100 + static_cast<DWORD>(msg.wParam);
    }, &tid);
    // Posted before the thread has run a single line of its own.
    ASSERT_TRUE(PostThreadMessage(tid, WM_APP, 1, 0));
    ASSERT_TRUE(PostThreadMessage(tid, WM_APP, 2, 0));
    ASSERT_TRUE(PostThreadMessage(tid, WM_QUIT, 7, 0));
    SetEvent(go);
    ASSERT_EQ(WaitForSingleObject(t, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(t, &code);
    EXPECT_EQ(code, 1207u) << "1 then 2, then WM_QUIT with its code";
    EXPECT_FALSE(PostThreadMessage(tid, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
    CloseHandle(t);
    CloseHandle(go);
}

TEST(GetMessage, PostQuitMessageComesAfterPostedMessages)
{
    RecordingHandler handler;
    CMessageWindow window(&handler);
    // Requested before the posts on purpose: GetMessage must still hand out 1 and 2 before it
    // reports the quit.
    PostQuitMessage(3);
    PostMessage(window.GetSafeHwnd(), WM_APP, 1, 0);
    PostMessage(nullptr, WM_APP, 2, 0);
    MSG msg;
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 1u);
    EXPECT_EQ(msg.hwnd, window.GetSafeHwnd());
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), TRUE);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_EQ(msg.hwnd, nullptr) << "a null window posts to the thread";
    ASSERT_EQ(GetMessage(&msg, nullptr, 0, 0), FALSE);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "quit is delivered once";
}

TEST(PeekMessage, NoRemoveAndFilters)
{
    RecordingHandler ha, hb;
    CMessageWindow a(&ha), b(&hb);
    PostMessage(a.GetSafeHwnd(), WM_APP, 1, 0);
    PostMessage(b.GetSafeHwnd(), WM_USER, 2, 0);
    PostMessage(nullptr, WM_APP + 5, 3, 0);
    // As a filter, -1 selects only messages posted to the thread itself, whose window is null. A
    // null filter cannot express that, since it matches everything.
    const HWND threadOnly = reinterpret_cast<HWND>(static_cast<std::intptr_t>(-1));
    // A range of 0, 0 means no limit on the message number. WM_USER to WM_USER + 10 skips message
    // 1, which is WM_APP, and finds 2; a range from WM_APP + 1 skips both window messages and
    // finds 3.
    struct Case {
        const char* what;
        HWND hwnd;
        UINT min, max;
        WPARAM expect;
    } cases[] = {
        {"any", nullptr, 0, 0, 1},
        {"window b", b.GetSafeHwnd(), 0, 0, 2},
        {"thread messages", threadOnly, 0, 0, 3},
        {"range", nullptr, WM_USER, WM_USER + 10, 2},
        {"range above WM_APP", nullptr, WM_APP + 1, 0xFFFF, 3},
    };
    MSG msg;
    // Peeking without removal leaves all three messages queued, so the cases do not affect each
    // other.
    for (const auto& c : cases) {
        ASSERT_TRUE(PeekMessage(&msg, c.hwnd, c.min, c.max, PM_NOREMOVE)) << c.what;
        EXPECT_EQ(msg.wParam, c.expect) << c.what;
    }
    EXPECT_FALSE(PeekMessage(&msg, a.GetSafeHwnd(), WM_USER, WM_USER, PM_NOREMOVE));
    ASSERT_TRUE(PeekMessage(&msg, b.GetSafeHwnd(), 0, 0, PM_REMOVE));
    // Three were posted and one was removed above. Of the two left, the thread message has no
    // window, so only the one for window a reaches a handler.
    EXPECT_EQ(Pump(), 2);
    EXPECT_TRUE(hb.Got().empty()) << "removed by the filtered peek, never dispatched";
    ASSERT_EQ(ha.Got().size(), 1u);
}

TEST(SendMessage, SameThreadIsADirectCall)
{
    RecordingHandler handler;
    handler.answer = [](UINT, WPARAM w, LPARAM l) { return static_cast<LRESULT>(w * l); };
    CMessageWindow window(&handler);
    EXPECT_EQ(SendMessage(window.GetSafeHwnd(), WM_APP, 6, 7), 42);
    EXPECT_EQ(handler.Got().size(), 1u);
    EXPECT_EQ(Pump(), 0) << "nothing was queued";
}

TEST(SendMessage, AcrossThreadsReturnsTheOwnersResult)
{
    RecordingHandler handler;
    // The answer contains the id of the thread that runs the procedure, so the result alone shows
    // where it ran.
    handler.answer = [](UINT, WPARAM w, LPARAM) { return static_cast<LRESULT>(GetCurrentThreadId() + w); };
    WindowThread owner(&handler);
    EXPECT_EQ(SendMessage(owner.Hwnd(), WM_APP, 5, 0), static_cast<LRESULT>(owner.ThreadId() + 5));
    auto got = handler.Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].thread, owner.ThreadId());
}

// The owner, while handling our message, sends one back to us: we must serve
// it during our own wait.
TEST(SendMessage, WaitingSenderServesMessagesSentToIt)
{
    RecordingHandler mine;
    mine.answer = [](UINT, WPARAM w, LPARAM) { return static_cast<LRESULT>(w + 1); };
    CMessageWindow myWindow(&mine);
    RecordingHandler theirs;
    // Sending 4 makes the owner send back 4 * 10 = 40, which this thread answers with 41, and that
    // becomes the result of the outer send. If the outer send waited without serving messages, the
    // two threads would wait for each other forever.
    theirs.answer = [&](UINT, WPARAM w, LPARAM) { return SendMessage(myWindow.GetSafeHwnd(), WM_APP, w * 10, 0); };
    // Declared last so that it is destroyed first: its thread is stopped while both handlers and
    // myWindow still exist.
    WindowThread owner(&theirs);
    EXPECT_EQ(SendMessage(owner.Hwnd(), WM_APP, 4, 0), 41);
    auto got = mine.Got();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].thread, GetCurrentThreadId());
}

TEST(SendMessage, OwnerThreadEndingReleasesTheSender)
{
    RecordingHandler handler;
    HANDLE release = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HANDLE created = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    HWND hwnd = nullptr;
    // This owner never pumps: it only waits, then ends with the message unread.
    HANDLE t = CreateThread([&]() -> DWORD {
        hwnd = CreateMessageWindow(&handler);
        SetEvent(created);
        WaitForSingleObject(release, INFINITE);
        return 0;
    });
    WaitForSingleObject(created, kLong);
    // Started only after the created event, when hwnd has been written. The added 100 tells a send
    // that returned 0 (exit code 100) from the initial value of code.
    HANDLE sender = CreateThread([&]() -> DWORD { return static_cast<DWORD>(SendMessage(hwnd, WM_APP, 1, 0) + 100); });
    EXPECT_EQ(WaitForSingleObject(sender, 50), WAIT_TIMEOUT) << "still waiting for the owner";
    SetEvent(release);
    ASSERT_EQ(WaitForSingleObject(sender, kLong), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(sender, &code);
    EXPECT_EQ(code, 100u) << "SendMessage gave 0";
    EXPECT_TRUE(handler.Got().empty());
    EXPECT_FALSE(IsWindow(hwnd)) << "the thread's windows went with it";
    for (HANDLE h : {t, sender, release, created})
        CloseHandle(h);
}

TEST(Window, ProcedureAndDestroyRunOnlyOnTheOwner)
{
    struct Log {
        std::vector<UINT> messages;
    };
    // Static so that the lambda can use it without a capture; only a captureless lambda converts
    // to a WNDPROC. It outlives the test, so it is cleared before use.
    static Log log;
    log.messages.clear();
    auto proc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        log.messages.push_back(m);
        return m == WM_APP ? GetWindowLongPtr(h, GWLP_USERDATA) : DefWindowProc(h, m, w, l);
    };
    HWND hwnd = CreateMessageWindow(proc, 77);
    ASSERT_NE(hwnd, nullptr);
    EXPECT_EQ(SendMessage(hwnd, WM_APP, 0, 0), 77);
    EXPECT_EQ(SetWindowLongPtr(hwnd, GWLP_USERDATA, 5), 77);
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());

    BOOL destroyed = TRUE;
    DWORD error = 0;
    LRESULT dispatched = -1;
    HANDLE t = CreateThread([&]() -> DWORD {
        destroyed = DestroyWindow(hwnd);
        error = GetLastError();
        // Built by hand to try running the procedure on the wrong thread. Had it run, it would
        // have returned 5, the user data set above, and logged a second WM_APP.
        MSG foreign{hwnd, WM_APP, 0, 0, 0};
        dispatched = DispatchMessage(&foreign);
        return 0;
    });
    WaitForSingleObject(t, kLong);
    CloseHandle(t);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_EQ(dispatched, 0);

    // WM_CLOSE through DefWindowProc destroys the window.
    EXPECT_EQ(SendMessage(hwnd, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(hwnd));
    // The single WM_APP is the send from the owner. The refused DestroyWindow left no WM_DESTROY
    // of its own, and the close is logged before the destruction it causes.
    std::vector<UINT> expected{WM_CREATE, WM_APP, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(log.messages, expected) << "nothing ran on the other thread";
}

TEST(Window, CreateRefusedByProcedure)
{
    auto refuse = [](HWND, UINT m, WPARAM, LPARAM) -> LRESULT { return m == WM_CREATE ? -1 : 0; };
    EXPECT_EQ(CreateMessageWindow(refuse), nullptr);
    // The cast picks the handler overload; a bare nullptr would fit both overloads and not
    // compile.
    EXPECT_EQ(CreateMessageWindow(static_cast<IMessageHandler*>(nullptr)), nullptr);
}

TEST(RegisterWindowMessage, SameNameSameNumberIgnoringCase)
{
    UINT a = RegisterWindowMessage("ZureTestMessage");
    UINT b = RegisterWindowMessageA("zuretestMESSAGE");
    UINT w = RegisterWindowMessageW(u"ZURETESTMESSAGE");
    UINT other = RegisterWindowMessage("ZureOtherMessage");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_LE(a, kLastRegisteredMessage);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, w);
    EXPECT_NE(a, other);
    EXPECT_GE(other, kFirstRegisteredMessage);
    // Byte C4 is a capital A umlaut in Latin-1 and U+00E4 is the small one, so the numbers match
    // only if the narrow name is read as Latin-1 and case folding goes beyond ASCII.
    EXPECT_EQ(RegisterWindowMessage("\xC4rger"), RegisterWindowMessageW(u"\u00E4RGER")) << "Latin-1 letters fold";
    EXPECT_EQ(RegisterWindowMessage(""), 0u);
    EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
}

TEST(MsgWaitForMultipleObjects, ObjectsMessagesAndTimeOut)
{
    HANDLE ev = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 20, QS_ALLINPUT), WAIT_TIMEOUT);

    DWORD me = GetCurrentThreadId();
    HANDLE t = CreateThread([&] { return DWORD(PostThreadMessage(me, WM_APP, 0, 0)); });
    // With one object, WAIT_OBJECT_0 stands for the object and WAIT_OBJECT_0 + 1, the index after
    // the last object, for a waiting message.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, kLong, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
    WaitForSingleObject(t, kLong);
    CloseHandle(t);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0 + 1)
        << "still there: the wait does not take the message";

    SetEvent(ev);
    // Event and message are both ready here, and the object's index is the one reported.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), WAIT_OBJECT_0) << "objects first";
    EXPECT_EQ(Pump(), 1);
    // With no objects a waiting message would give WAIT_OBJECT_0 itself, so the time-out confirms
    // that Pump left the queue empty.
    EXPECT_EQ(MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT), WAIT_TIMEOUT);
    CloseHandle(ev);
}

} // namespace
