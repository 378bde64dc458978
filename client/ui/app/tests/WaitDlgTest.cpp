/*
 * Shows a CWaitDlg with different kinds, messages and hide delays, and checks its buttons, its
 * timer and the answer it posts. An answer travels from a click or key through the message queue
 * to a Receiver, whose record the tests read through Posts(), since nothing arrives until the
 * queues have run. The dialog is used again for several Show calls within a test, so what one call
 * leaves behind for the next is checked too.
 */
#include "client/ui/app/WaitDlg.h"

#include "client/ui/resources/ClientResources.h"
#include "controls/Theme.h"
#include "framework/ThemeColors.h"
#include "framework/NotifyWnd.h"
#include "platform/msg/qt/QtMessagePump.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

constexpr UINT kAnswer = WM_APP + 113;

// Receives what the wait dialog posts.
class Receiver final : public CNotifyTarget2 {
public:
    Receiver() : window(this) {}
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        posts.push_back({message, wParam, lParam});
        return 0;
    }
    struct Post {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    // Declared before the window that delivers into it, so it exists before the first message can
    // come and outlives the window.
    std::vector<Post> posts;
    CNotifyWnd2 window;
};

// The program's texts and theme, before any window is made.
struct ProgramLook {
    ProgramLook()
    {
        RegisterClientResources();
        InitThemeColors();
        ThemeColorTable table{};
        // The colours are read back after InitThemeColors has filled them, so the order of these
        // calls matters.
        std::copy(GetThemeColors().begin(), GetThemeColors().end(), table.begin());
        SetThemeColorTable(table);
    }
};

class WaitDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dlg.Create(nullptr);
    }
    // The posted answers, once delivered.
    const std::vector<Receiver::Post>& Posts()
    {
        // Posting only queues the message. Qt's events and then the pump are run here, so that
        // OnMessage has been called before the record is read.
        QCoreApplication::processEvents();
        m_pump.Drain();
        return receiver.posts;
    }
    // Members are built in this order, so texts, theme and pump are ready before the dialog, which
    // is also the first to be destroyed.
    ProgramLook m_look;
    CQtMessagePump m_pump;
    Receiver receiver;
    CWaitDlg dlg;
};

TEST_F(WaitDlgTest, ButtonsByKind)
{
    struct Case {
        int kind;
        UINT message;
        bool yes, no, cancel;
        QString cancelText;
    };
    // The yes/no case must stay last: the check after the loop relies on its buttons still
    // showing. A message of 0 leaves even the Cancel kind without a button, as there is no answer
    // to send.
    const Case cases[] = {
        {CWaitDlg::kKindCancel, kAnswer, false, false, true, "Cancel"},
        {CWaitDlg::kKindClose, kAnswer, false, false, true, "Close"},
        {CWaitDlg::kKindCancel, 0, false, false, false, ""},
        {CWaitDlg::kKindYesNo, kAnswer, true, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        dlg.Show("Dialling ...", receiver.window.GetSafeHwnd(), c.message, 7, c.kind, 0);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dlg.TextLabel()->text(), "Dialling ...");
        EXPECT_EQ(dlg.YesButton()->isVisibleTo(&dlg), c.yes);
        EXPECT_EQ(dlg.NoButton()->isVisibleTo(&dlg), c.no);
        EXPECT_EQ(dlg.CancelButton()->isVisibleTo(&dlg), c.cancel);
        if (c.cancel)
            EXPECT_EQ(dlg.CancelButton()->text(), c.cancelText);
        // For a look at the window: ZEM_WAITDLG_SCREENSHOT=file.png.
        if (const char* path = std::getenv("ZEM_WAITDLG_SCREENSHOT"); path && c.kind == CWaitDlg::kKindCancel && c.message)
            dlg.grab().save(QString::fromLocal8Bit(path));
    }
    // Another kind leaves the buttons as they are.
    dlg.Show("x", nullptr, 0, 0, 9, 0);
    EXPECT_TRUE(dlg.YesButton()->isVisibleTo(&dlg));
}

// Yes posts 1 in wParam; No, Cancel and Escape post 0. The 7 given to Show comes back in lParam,
// so the target can tell which question was answered.
TEST_F(WaitDlgTest, AnswersArePostedToTheTarget)
{
    struct Case {
        const char* name;
        int kind;
        void (*click)(CWaitDlg&);
        WPARAM answer;
    };
    const Case cases[] = {
        {"yes", CWaitDlg::kKindYesNo, [](CWaitDlg& d) { QTest::mouseClick(d.YesButton(), Qt::LeftButton); }, 1},
        {"no", CWaitDlg::kKindYesNo, [](CWaitDlg& d) { QTest::mouseClick(d.NoButton(), Qt::LeftButton); }, 0},
        {"cancel", CWaitDlg::kKindCancel, [](CWaitDlg& d) { QTest::mouseClick(d.CancelButton(), Qt::LeftButton); }, 0},
        {"escape", CWaitDlg::kKindCancel, [](CWaitDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The receiver serves all cases, so old posts must go or the count of exactly one would
        // fail from the second case on.
        receiver.posts.clear();
        // Three seconds are given so that a hide timer is running, and the check below proves that
        // answering stops it.
        dlg.Show("Dialling ...", receiver.window.GetSafeHwnd(), kAnswer, 7, c.kind, 3);
        c.click(dlg);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.IsHideTimerActive());
        // This call also delivers the post; the lines below then read the record directly, and the
        // assertion keeps them from indexing an empty one.
        ASSERT_EQ(Posts().size(), 1u);
        EXPECT_EQ(receiver.posts[0].message, kAnswer);
        EXPECT_EQ(receiver.posts[0].wParam, c.answer);
        EXPECT_EQ(receiver.posts[0].lParam, 7);
    }
}

// The target is valid here, so it is the message of 0 alone that keeps Escape from posting; the
// window still closes.
TEST_F(WaitDlgTest, WithoutAMessageNothingIsPosted)
{
    dlg.Show("Please wait ...", receiver.window.GetSafeHwnd(), 0, 0, CWaitDlg::kKindCancel, 0);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(Posts().empty());
}

TEST_F(WaitDlgTest, SecondsHideTheWindowOneSecondLater)
{
    dlg.Show("Connected", nullptr, 0, 0, CWaitDlg::kKindClose, 3);
    EXPECT_TRUE(dlg.IsHideTimerActive());
    // The delay is one second more than asked: (3 + 1) * 1000 = 4000 ms. The handler is called
    // directly next, so the test need not wait for it.
    EXPECT_EQ(dlg.GetHideTimerInterval(), 4000);
    dlg.OnHideTimer();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.IsHideTimerActive());
    EXPECT_TRUE(Posts().empty());
}

TEST_F(WaitDlgTest, ANewShowStopsTheTimerOfTheOneBefore)
{
    dlg.Show("Connected", nullptr, 0, 0, CWaitDlg::kKindClose, 3);
    // Zero seconds starts no timer, but the one from the first call must still be stopped, or it
    // would hide this new question after four seconds.
    dlg.Show("Dialling ...", receiver.window.GetSafeHwnd(), kAnswer, 0, CWaitDlg::kKindCancel, 0);
    EXPECT_FALSE(dlg.IsHideTimerActive());
    EXPECT_TRUE(dlg.isVisible());
}

TEST_F(WaitDlgTest, WhileDisabledShowChangesNothing)
{
    dlg.Show("first", receiver.window.GetSafeHwnd(), kAnswer, 1, CWaitDlg::kKindCancel, 0);
    dlg.SetEnabled(FALSE);
    EXPECT_FALSE(dlg.isVisible());
    // Every argument differs from the first call, so any value that slipped through while disabled
    // would show in the checks below.
    dlg.Show("second", nullptr, kAnswer + 1, 2, CWaitDlg::kKindYesNo, 5);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.GetTarget(), receiver.window.GetSafeHwnd());
    EXPECT_EQ(dlg.GetMessage(), kAnswer);
    EXPECT_EQ(dlg.TextLabel()->text(), "first");
    dlg.SetEnabled(TRUE);
    dlg.Show("third", nullptr, 0, 0, CWaitDlg::kKindCancel, 0);
    EXPECT_TRUE(dlg.isVisible());
}

} // namespace
