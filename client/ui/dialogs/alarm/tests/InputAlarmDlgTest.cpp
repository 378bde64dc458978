// The alarm pop-up and the alarm list against a simulated recording server
// over loopback: rows from the server's input alarms, the confirmation the
// pop-up sends and the history the server answers with, the status button,
// the right click, Clear all, the close paths and the stored placement.

#include "client/ui/dialogs/alarm/InputAlarmDlg.h"
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"
#include "client/ui/dialogs/alarm/tests/AlarmDlgTestSupport.h"
#include "client/ui/testing/PhotoUiFixture.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "framework/DateTimeText.h"
#include "framework/RegStorage.h"
#include "platform/ui/QtText.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QTreeWidget>

using zem::sim::Channel;
using zem::sim::Match;

namespace {

// Drives the two dialogs from the far end: a test changes an input on the simulated server, pumps
// the event loop with PumpUntil until the change has crossed the loopback link, and then reads the
// widgets. The dialogs are built before the change they are to show, and a check that something
// did not happen comes after a wait on something that did. Inputs count from 0 in the calls and
// from 1 on screen, so input 1 appears as IN2. Modal boxes are answered by a CModalScript set up
// ahead of the click that opens them.
class InputAlarmDlgTest : public AlarmSimFixture {
protected:
    // A missing row gives a text instead of a null access, so a failed comparison stays readable.
    // That text is not empty: a wait for a non-empty cell means something only once the row is
    // known to exist.
    QString Cell(const QTreeWidget* list, int row, int column)
    {
        const QTreeWidgetItem* item = list->topLevelItem(row);
        return item ? item->text(column) : QStringLiteral("<no row>");
    }
    // The server's contact and alarm of the input, as a real input goes.
    void Activate(int input, bool on)
    {
        // The contact goes on ahead of the alarm because an alarm raised alone leaves the
        // activation time at 0, and its row would then have an empty time cell.
        if (on)
            m_server->SetInputContact(input, true);
        m_server->SetInputAlarm(input, on);
        if (!on)
            m_server->SetInputContact(input, false);
    }
    // Joins the first column for the failure text of the waits on a row count, to show what the
    // list held when the wait gave up.
    static QString Rows(const QTreeWidget* list)
    {
        QStringList texts;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            texts << list->topLevelItem(i)->text(0);
        return texts.join(QStringLiteral(" | "));
    }
};

TEST_F(InputAlarmDlgTest, AlarmsOfTheServerGiveRowsThatTheOffNoticeCompletes)
{
    CInputAlarmListDlg list(nullptr, m_holder.get());
    ASSERT_FALSE(list.isVisible()) << "nothing stored: hidden";
    ASSERT_TRUE(list.AutoPopup()->isChecked());
    QTreeWidget* rows = list.List();
    ASSERT_EQ(rows->columnCount(), 5);
    EXPECT_EQ(rows->headerItem()->text(3), QStringLiteral("INPUT_NAME"));
    EXPECT_EQ(rows->columnWidth(4), 110);

    // The raised alarm has to do both: add the row and show the list, which was hidden until now.
    Activate(1, true);
    ASSERT_TRUE(PumpUntil([&] { return rows->topLevelItemCount() == 1; }));
    EXPECT_TRUE(list.isVisible()) << "auto pop-up";
    // The expected text is built from the client's own activation time, so the comparison does not
    // depend on the clock or on how long delivery took.
    const INT64 stamp = Input(1)->GetState()->GetActivationTime();
    ASSERT_NE(stamp, 0);
    EXPECT_EQ(Cell(rows, 0, 0), AnsiToQString(FormatFileTimeClock(static_cast<ULONGLONG>(stamp))));
    EXPECT_EQ(Cell(rows, 0, 1), QStringLiteral("IN2"));
    EXPECT_EQ(Cell(rows, 0, 2), QStringLiteral("North"));
    EXPECT_EQ(Cell(rows, 0, 3), QStringLiteral("Door"));
    EXPECT_EQ(Cell(rows, 0, 4), QString());
    EXPECT_EQ(GetSelectedListItem(rows), 0) << "the tail is followed";

    // Hidden with Escape, a second input still comes in and shows the window.
    list.reject();
    ASSERT_FALSE(list.isVisible());
    Activate(3, true);
    ASSERT_TRUE(PumpUntil([&] { return rows->topLevelItemCount() == 2; }));
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(Cell(rows, 1, 1), QStringLiteral("IN4"));

    // Row 0 is completed although row 1 is newer, so the off notice must find its row by input and
    // not by taking the last one.
    Activate(1, false);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(rows, 0, 4).isEmpty(); }));
    EXPECT_TRUE(Cell(rows, 0, 4).startsWith(QStringLiteral("OFF "))) << Cell(rows, 0, 4).toStdString();
    // The prefix "OFF " is four characters long, so a longer text means that something follows it.
    EXPECT_GT(Cell(rows, 0, 4).size(), 4);
    EXPECT_EQ(Cell(rows, 1, 4), QString()) << "input 4 is still on";
    // The row carries slot and input as its item data, which ties it to its input independently of
    // the text shown.
    EXPECT_EQ(rows->topLevelItem(1)->data(0, Qt::UserRole).toUInt(), CInputAlarmRows::ItemData(kSlot, 3));

    // Without auto pop-up a hidden list stays hidden.
    list.AutoPopup()->setChecked(false);
    list.hide();
    Activate(0, true);
    // Waits for the row before looking at the window; an earlier look would find it hidden merely
    // because the alarm had not arrived.
    ASSERT_TRUE(PumpUntil([&] { return rows->topLevelItemCount() == 3; }));
    EXPECT_FALSE(list.isVisible());

    // An alarm without a contact has no time to show.
    m_server->SetInputAlarm(2, true);
    ASSERT_TRUE(PumpUntil([&] { return rows->topLevelItemCount() == 4; }));
    // Confirms the premise: only the alarm of input 2 was set, without its contact, so there is no
    // activation time.
    ASSERT_EQ(Input(2)->GetState()->GetActivationTime(), 0);
    EXPECT_EQ(Cell(rows, 3, 0), QString()) << "not midnight";
    EXPECT_EQ(Cell(rows, 3, 1), QStringLiteral("IN3"));
}

TEST_F(InputAlarmDlgTest, OpeningThePopUpConfirmsAndTheServersHistoryFillsIt)
{
    // Three activations of input 1 on the server; input 2 never went on.
    for (int n = 0; n < 3; ++n) {
        // Each on and off pair is one activation, so three passes fill history slots 0 to 2.
        m_server->SetInputAlarm(1, true);
        m_server->SetInputAlarm(1, false);
    }
    const auto times = m_server->InputHistoryTimes(1);
    // A slot of 0 is unused, so a value in slot 2 proves that all three activations were recorded.
    ASSERT_NE(times[2], 0u);
    // Taken before the pop-up exists, so that the wait below accepts only a message logged from
    // here on.
    std::uint64_t mark = m_server->Log().LastSeq();
    {
        CInputAlarmDlg popup(nullptr, Input(1));
        EXPECT_EQ(popup.GetTitle(), "IN2 Door");
        EXPECT_TRUE(popup.HasCaptionIcon());
        EXPECT_EQ(popup.Text()->text(), QStringLiteral("North Last 10 alarms: "));
        ASSERT_EQ(popup.List()->topLevelItemCount(), 1);
        // Read ahead of the first PumpUntil; the server's history later replaces this single row.
        EXPECT_EQ(Cell(popup.List(), 0, 0), QStringLiteral("Loading alarms. Please wait ..."));
        auto confirm = m_server->Log().WaitFor(Match::Msg(Channel::Control, 32), std::chrono::seconds(20), mark);
        ASSERT_TRUE(confirm);
        ASSERT_EQ(confirm->body.size(), 5u);
        // The first body byte is the input number counted from 0, hence 1 for the input titled
        // IN2.
        EXPECT_EQ(confirm->body[0], 1);
        ASSERT_TRUE(PumpUntil([&] { return popup.List()->topLevelItemCount() == 3; })) << Rows(popup.List()).toStdString();
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(Cell(popup.List(), row, 0),
                      AnsiToQString(FormatFileTimeClock(times[row]) + " " + FormatFileTimeDate(times[row])))
                << row;

        // A history with gaps: only the set slots, in slot order.
        std::uint64_t gaps[10] = {};
        // Slots 1 and 4 become rows 0 and 1, so row 1 must show times[2]. The list also shrinks
        // from three rows to two, which shows that a new history replaces the old rows instead of
        // adding to them.
        gaps[1] = times[0];
        gaps[4] = times[2];
        m_server->SendInputHistory(1, gaps);
        ASSERT_TRUE(PumpUntil([&] { return popup.List()->topLevelItemCount() == 2; })) << Rows(popup.List()).toStdString();
        EXPECT_EQ(Cell(popup.List(), 1, 0),
                  AnsiToQString(FormatFileTimeClock(times[2]) + " " + FormatFileTimeDate(times[2])));
    }
    // An input that was never in alarm is confirmed all the same.
    mark = m_server->Log().LastSeq();
    CInputAlarmDlg quiet(nullptr, Input(2));
    // The renewed mark keeps the confirmation of the first pop-up from satisfying this wait.
    auto confirm = m_server->Log().WaitFor(Match::Msg(Channel::Control, 32), std::chrono::seconds(20), mark);
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->body[0], 2);
    // Waits on the text, because the loading row and the "no alarms" row both give a row count of
    // 1.
    ASSERT_TRUE(PumpUntil([&] { return Cell(quiet.List(), 0, 0) == QStringLiteral("No alarms recorded."); }));
    EXPECT_EQ(quiet.List()->topLevelItemCount(), 1);
}

TEST_F(InputAlarmDlgTest, StatusButtonFollowsActiveLatchedAndIdle)
{
    // Only the contact is switched here. Its going off leaves the status latched, and it takes the
    // reset on the client's state to make it idle.
    CInputAlarmDlg popup(nullptr, Input(0));
    EXPECT_EQ(popup.GetStatus(), CInputAlarmDlg::Status::Idle);
    m_server->SetInputContact(0, true);
    ASSERT_TRUE(PumpUntil([&] { return popup.GetStatus() == CInputAlarmDlg::Status::Active; }));
    m_server->SetInputContact(0, false);
    ASSERT_TRUE(PumpUntil([&] { return popup.GetStatus() == CInputAlarmDlg::Status::Latched; }));
    Input(0)->GetState()->ResetAlarm();
    ASSERT_TRUE(PumpUntil([&] { return popup.GetStatus() == CInputAlarmDlg::Status::Idle; }));
}

TEST_F(InputAlarmDlgTest, RightClickResetsTheRowsLatchAndAlwaysStopsTheSound)
{
    CInputAlarmListDlg list(nullptr, m_holder.get());
    int stopped = 0;
    list.SetStopSound([&] { ++stopped; });
    Activate(2, true);
    ASSERT_TRUE(PumpUntil([&] { return list.List()->topLevelItemCount() == 1; }));
    // The row alone does not prove the latch. Without this wait the final check for a reset latch
    // could pass on an input that had never latched.
    ASSERT_TRUE(PumpUntil([&] { return Input(2)->GetState()->IsLatched() != FALSE; }));

    // Goes to the viewport, where Qt's scroll areas receive their context menu events. No mouse
    // press is sent, so the selection stays as the test set it, and sendEvent returns after
    // handling, so the results can be checked at once.
    auto rightClick = [&] {
        QWidget* viewport = list.List()->viewport();
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(viewport, &event);
    };
    // Tail follow selects an arriving row, so the selection has to be removed for the case without
    // one.
    SelectListItem(list.List(), -1);
    ASSERT_EQ(GetSelectedListItem(list.List()), -1);
    rightClick();
    EXPECT_EQ(stopped, 1);
    EXPECT_TRUE(Input(2)->GetState()->IsLatched()) << "no row selected: only the sound";

    SelectListItem(list.List(), 0);
    rightClick();
    EXPECT_EQ(stopped, 2);
    EXPECT_FALSE(Input(2)->GetState()->IsLatched());
}

TEST_F(InputAlarmDlgTest, ClearAllAskedYesEmptiesTheListAndALaterOffWritesNothing)
{
    CInputAlarmListDlg list(nullptr, m_holder.get());
    Activate(0, true);
    Activate(1, true);
    ASSERT_TRUE(PumpUntil([&] { return list.List()->topLevelItemCount() == 2; }));

    {
        // The script must be waiting before the click, since a modal box holds up click() until it
        // is closed.
        CModalScript no;
        no.Then<CMessageBox>([](CMessageBox* box) {
            EXPECT_EQ(box->TextLabel()->text(),
                      QStringLiteral("Are you sure you want to remove selected elements ?"));
            box->NoButton()->click();
        });
        list.ClearButton()->click();
        ASSERT_TRUE(no.Done());
        EXPECT_EQ(list.List()->topLevelItemCount(), 2) << "answered No";
    }
    {
        CModalScript yes;
        yes.Then<CMessageBox>([](CMessageBox* box) { box->accept(); });
        list.ClearButton()->click();
        ASSERT_TRUE(yes.Done());
        EXPECT_TRUE(yes.unexpected.empty());
        EXPECT_EQ(list.List()->topLevelItemCount(), 0);
    }

    Activate(3, true);
    ASSERT_TRUE(PumpUntil([&] { return list.List()->topLevelItemCount() == 1; }));
    // The off of the cleared input is sent first. Once the later off has filled its row, the
    // earlier one has had its turn, and the row count below is meaningful.
    Activate(0, false);
    Activate(3, false);
    ASSERT_TRUE(PumpUntil([&] { return !Cell(list.List(), 0, 4).isEmpty(); }));
    EXPECT_EQ(list.List()->topLevelItemCount(), 1) << "the off of input 1 wrote no row";
    EXPECT_EQ(Cell(list.List(), 0, 1), QStringLiteral("IN4"));
}

TEST_F(InputAlarmDlgTest, DoubleClickOpensThePopUpOfTheRowsInput)
{
    CInputAlarmListDlg list(nullptr, m_holder.get());
    Activate(3, true);
    ASSERT_TRUE(PumpUntil([&] { return list.List()->topLevelItemCount() == 1; }));
    std::string title;
    CModalScript script;
    script.Then<CInputAlarmDlg>([&](CInputAlarmDlg* popup) {
        // Copied out while the pop-up is open, because the pointer is not to be used after the
        // close.
        title = popup->GetTitle();
        EXPECT_EQ(popup->parentWidget(), &list);
        popup->CloseButton()->click();
    });
    // Emits the view's own signal, which spares the test from finding the row's pixel position.
    emit list.List()->itemDoubleClicked(list.List()->topLevelItem(0), 0);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(title, "IN4 Fence");
}

TEST_F(InputAlarmDlgTest, PlacementRoundTripsAndTheCloseBoxOnlyHides)
{
    const QRect where(120, 140, 500, 320);
    {
        CInputAlarmListDlg list(nullptr, m_holder.get());
        list.setGeometry(where);
        list.show();
        list.AutoPopup()->setChecked(false);
        list.close();
        EXPECT_FALSE(list.isVisible()) << "the close box hides";
        // Shown again so that the destructor, and not the close box, decides the stored
        // visibility.
        list.show();
        // Destroyed while shown: stored as visible.
    }
    CRegStorage store(CInputAlarmListDlg::kPlacementKey);
    // Each start value differs from the one expected below, so a read that leaves its variable
    // alone cannot pass.
    DWORD left = 0, right = 0, visible = 0, autoPopup = 1;
    EXPECT_TRUE(store.ReadDword("left", &left));
    EXPECT_TRUE(store.ReadDword("right", &right));
    EXPECT_TRUE(store.ReadDword("visible", &visible));
    EXPECT_TRUE(store.ReadDword("autopopup", &autoPopup));
    EXPECT_EQ(left, 120u);
    // Left plus width, 120 + 500 = 620; QRect::right() would give 619.
    EXPECT_EQ(right, 620u);
    EXPECT_EQ(visible, 1u);
    EXPECT_EQ(autoPopup, 0u);
    {
        CInputAlarmListDlg list(nullptr, m_holder.get());
        EXPECT_TRUE(list.isVisible());
        EXPECT_EQ(list.geometry(), where);
        EXPECT_FALSE(list.AutoPopup()->isChecked());
        // Escape hides and saves at once.
        list.reject();
        // Read while the list still exists, so the 0 can come only from the Escape and not from
        // the destructor.
        DWORD now = 1;
        EXPECT_TRUE(CRegStorage(CInputAlarmListDlg::kPlacementKey).ReadDword("visible", &now));
        EXPECT_EQ(now, 0u);
    }
    CInputAlarmListDlg hidden(nullptr, m_holder.get());
    EXPECT_FALSE(hidden.isVisible());
    EXPECT_EQ(hidden.geometry().size(), where.size());
}

} // namespace
