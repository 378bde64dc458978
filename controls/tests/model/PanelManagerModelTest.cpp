// The pop-up queue and status of the panel strip, without windows: what it
// keeps, what it tells its targets, and adds from several threads while the
// GUI thread reads it on each notice.
#include "controls/PanelManagerModel.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr UINT kMessagesChanged = WM_APP + 100;
constexpr UINT kStatusChanged = WM_APP + 101;

// A message window of the test's thread that counts the notices and reads
// the model on each, as the pop-up window does.
class CReader final : private IMessageHandler {
public:
    explicit CReader(CPanelManagerModel& model) : m_model(model), m_window(this)
    {
        model.GetMessagesNotify()->Add(m_window.GetSafeHwnd(), kMessagesChanged, 0, 0);
        model.GetStatusNotify()->Add(m_window.GetSafeHwnd(), kStatusChanged, 0, 0);
    }
    ~CReader()
    {
        m_model.GetMessagesNotify()->Remove(m_window.GetSafeHwnd(), kMessagesChanged, 0, 0);
        m_model.GetStatusNotify()->Remove(m_window.GetSafeHwnd(), kStatusChanged, 0, 0);
    }

    // Handles what has been posted so far.
    void Drain()
    {
        MSG msg;
        while (PeekMessage(&msg, m_window.GetSafeHwnd(), 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
    }
    // Handles notices until `count` queue notices have come; false on time-out.
    bool WaitForMessageNotices(int count)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (messageNotices < count) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
            Drain();
        }
        return true;
    }

    int messageNotices = 0;
    int statusNotices = 0;
    int largestCount = 0;

private:
    LRESULT OnWindowMessage(HWND, UINT message, WPARAM, LPARAM) override
    {
        if (message == kStatusChanged)
            ++statusNotices;
        if (message != kMessagesChanged)
            return 0;
        ++messageNotices;
        largestCount = std::max(largestCount, m_model.GetCount());
        (void)m_model.GetFirstTitle();
        (void)m_model.GetFirstText();
        return 0;
    }

    CPanelManagerModel& m_model;
    CMessageWindow m_window;
};

TEST(PanelManagerModel, KeepsTheTenNewestMessagesOldestFirst)
{
    CPanelManagerModel model;
    EXPECT_FALSE(model.HasMessages());
    EXPECT_EQ(model.GetFirstTitle(), "");
    EXPECT_EQ(model.GetFirstText(), "");
    EXPECT_EQ(model.GetFirstDisplaySeconds(), 0u);

    for (int i = 1; i <= 11; ++i)
        model.AddMessage(("title " + std::to_string(i)).c_str(), ("text " + std::to_string(i)).c_str(), i);
    EXPECT_EQ(model.GetCount(), 10);
    EXPECT_TRUE(model.HasMessages());
    EXPECT_EQ(model.GetFirstTitle(), "title 2") << "the eleventh drops the oldest";
    EXPECT_EQ(model.GetFirstText(), "text 2");
    EXPECT_EQ(model.GetFirstDisplaySeconds(), 2u);

    ASSERT_TRUE(model.RemoveFirst());
    EXPECT_EQ(model.GetFirstTitle(), "title 3");
    EXPECT_EQ(model.GetCount(), 9);
    ASSERT_TRUE(model.Clear());
    EXPECT_EQ(model.GetCount(), 0);
    EXPECT_EQ(model.GetFirstTitle(), "");
}

TEST(PanelManagerModel, NullTextsAreEmpty)
{
    CPanelManagerModel model;
    model.AddMessage(nullptr, nullptr, 0);
    EXPECT_EQ(model.GetCount(), 1);
    EXPECT_EQ(model.GetFirstTitle(), "");
    model.SetStatus("Connection refused");
    model.SetStatus(nullptr);
    EXPECT_EQ(model.GetStatus(), "");
}

TEST(PanelManagerModel, TellsItsTargetsOfEachChangeAndOnlyOfChanges)
{
    CPanelManagerModel model;
    CReader reader(model);

    EXPECT_FALSE(model.RemoveFirst()) << "nothing to remove";
    EXPECT_FALSE(model.Clear()) << "nothing to clear";
    reader.Drain();
    EXPECT_EQ(reader.messageNotices, 0) << "an empty queue that stays empty tells nobody";

    model.AddMessage("a", "1", 5);
    model.AddMessage("b", "2", 0);
    model.RemoveFirst();
    model.Clear();
    model.SetStatus("Server 1: connection refused");
    model.SetStatus("");
    reader.Drain();
    EXPECT_EQ(reader.messageNotices, 4);
    EXPECT_EQ(reader.statusNotices, 2);
    EXPECT_EQ(model.GetStatus(), "");
}

// Several threads add while the GUI thread reads on every notice: every add
// is told, the queue never grows past ten, and the reads stay whole.
TEST(PanelManagerModel, AddsFromSeveralThreadsWhileTheGuiThreadReads)
{
    CPanelManagerModel model;
    CReader reader(model);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;

    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&model, &go, t] {
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) {
                const std::string n = std::to_string(t) + "." + std::to_string(i);
                model.AddMessage(("t" + n).c_str(), ("x" + n).c_str(), 1 + (i % 3));
                if (i % 50 == 0)
                    model.SetStatus(("status " + n).c_str());
            }
        });
    go = true;
    // The GUI thread dismisses some while the others add.
    int removed = 0;
    for (int i = 0; i < 100; ++i) {
        reader.Drain();
        removed += model.RemoveFirst() ? 1 : 0;
    }
    for (std::thread& t : threads)
        t.join();

    // One notice per add and per removal, none lost and none extra.
    ASSERT_TRUE(reader.WaitForMessageNotices(kThreads * kPerThread + removed));
    reader.Drain();
    EXPECT_EQ(reader.messageNotices, kThreads * kPerThread + removed);
    EXPECT_EQ(reader.statusNotices, kThreads * (kPerThread / 50));
    EXPECT_LE(reader.largestCount, CPanelManagerModel::kMaxMessages);
    EXPECT_LE(model.GetCount(), CPanelManagerModel::kMaxMessages);
    // Each thread's messages stay in the order it added them.
    std::vector<int> last(kThreads, -1);
    while (model.HasMessages()) {
        const std::string title = model.GetFirstTitle();
        ASSERT_EQ(model.GetFirstText(), "x" + title.substr(1));
        const int t = std::stoi(title.substr(1));
        const int i = std::stoi(title.substr(title.find('.') + 1));
        EXPECT_GT(i, last[t]);
        last[t] = i;
        model.RemoveFirst();
    }
}

}  // namespace
