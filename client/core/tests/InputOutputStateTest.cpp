// The input and output states: which notifier fires for which change, the
// latched alarm, and what a connection reset clears.

#include "client/core/InputState.h"
#include "client/core/OutputState.h"
#include "client/core/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Counts from its construction on. Tests create it after the preparation they do not want counted.
struct InputCounters {
    explicit InputCounters(CInputState& s)
        : active(s.GetActiveNotify()), alarm(s.GetAlarmNotify()), change(s.GetChangeNotify()),
          history(s.GetHistoryNotify()), alarmReset(s.GetAlarmResetNotify())
    {
    }
    // The order must match the one noted at Fires. Comparing all five counts at once also catches
    // a notifier that fired when it should have stayed silent.
    std::vector<int> Counts() const
    {
        return {active.Count(), alarm.Count(), change.Count(), history.Count(), alarmReset.Count()};
    }
    CFireCounter active, alarm, change, history, alarmReset;
};

using Fires = std::vector<int>; // active, alarm, change, history, alarm reset

// A repeated activation renews the time stamp but is no change of state, so neither notifier fires
// again.
TEST(InputState, ActiveTwiceStampsTwiceAndFiresOnce)
{
    CInputState s;
    InputCounters n(s);
    s.SetActive(TRUE);
    const INT64 first = s.GetActivationTime();
    EXPECT_NE(first, 0);
    s.SetActive(TRUE);
    // Not strictly greater, because both calls may fall within one tick of the clock.
    EXPECT_GE(s.GetActivationTime(), first);
    EXPECT_EQ(n.Counts(), (Fires{1, 0, 1, 0, 0}));
}

TEST(InputState, LatchedOutlivesTheActivationUntilResetAlarm)
{
    CInputState s;
    s.SetActive(TRUE);
    s.SetActive(FALSE);
    EXPECT_FALSE(s.IsActive());
    EXPECT_TRUE(s.IsLatched());
    // Created after the activation, so the counts below belong to ResetAlarm alone.
    InputCounters n(s);
    s.ResetAlarm();
    EXPECT_FALSE(s.IsLatched());
    EXPECT_EQ(n.Counts(), (Fires{0, 0, 1, 0, 1}));
}

// Unlike the setters, ResetAlarm does not compare with the old state: it notifies even with no
// latch to clear.
TEST(InputState, ResetAlarmFiresEvenWhenNeverActive)
{
    CInputState s;
    InputCounters n(s);
    s.ResetAlarm();
    EXPECT_EQ(n.Counts(), (Fires{0, 0, 1, 0, 1}));
}

TEST(InputState, SettersFireOnlyOnChange)
{
    CInputState s;
    InputCounters n(s);
    s.SetAlarm(TRUE);
    s.SetAlarm(TRUE);
    s.SetAvailable(TRUE);
    s.SetAvailable(TRUE);
    s.SetName("door 3");
    s.SetName("door 3");
    // The change notifier fires once each for the alarm, the availability and the name, which
    // makes 3; the repeated calls add nothing.
    EXPECT_EQ(n.Counts(), (Fires{0, 1, 3, 0, 0}));
    CInputState::History h{};
    // Index 9 is the last valid one; the reads at 10 and -1 below lie just outside on either side.
    h[9] = FILETIME{5, 1};
    s.SetHistory(h);
    s.SetHistory(h);
    EXPECT_EQ(n.history.Count(), 2) << "every history message is news";
    EXPECT_EQ(s.GetHistoryTime(9).dwLowDateTime, 5u);
    EXPECT_EQ(s.GetHistoryTime(10).dwLowDateTime, 0u) << "outside 0..9 reads as zero";
    EXPECT_EQ(s.GetHistoryTime(-1).dwHighDateTime, 0u);
}

// Several fields are cleared at once, yet each notifier concerned fires a single time. The alarm
// reset notifier stays silent although the latch goes too: it belongs to ResetAlarm.
TEST(InputState, ResetClearsEverythingAndFiresWhatChanged)
{
    CInputState s;
    s.SetActive(TRUE);
    s.SetAlarm(TRUE);
    s.SetAvailable(TRUE);
    s.SetName("door 3");
    CInputState::History h{};
    h[0] = FILETIME{1, 0};
    s.SetHistory(h);
    InputCounters n(s);
    s.Reset();
    EXPECT_EQ(n.Counts(), (Fires{1, 1, 1, 1, 0}));
    EXPECT_FALSE(s.IsActive() || s.IsAlarm() || s.IsAvailable() || s.IsLatched());
    EXPECT_TRUE(s.GetName().empty());
    EXPECT_EQ(s.GetActivationTime(), 0);
    EXPECT_EQ(s.GetHistoryTime(0).dwLowDateTime, 0u);

    s.Reset();
    EXPECT_EQ(n.Counts(), (Fires{1, 1, 1, 1, 0})) << "a reset of a clean input is silent";
}

// With the input already inactive, the latch is all that Reset has to clear, and that alone must
// still reach the change notifier.
TEST(InputState, ResetOfOnlyALatchFiresAnyChange)
{
    CInputState s;
    s.SetActive(TRUE);
    s.SetActive(FALSE);
    InputCounters n(s);
    s.Reset();
    EXPECT_EQ(n.Counts(), (Fires{0, 0, 1, 0, 0}));
    EXPECT_FALSE(s.IsLatched());
}

// Changes are split between two notifiers: the state has its own, while availability and name
// share the info notifier.
TEST(OutputState, NotifiersAndReset)
{
    COutputState s;
    CFireCounter state(s.GetStateNotify());
    CFireCounter info(s.GetInfoNotify());
    s.SetState(TRUE);
    s.SetState(TRUE);
    s.SetAvailable(TRUE);
    s.SetName("siren");
    s.SetName("siren");
    EXPECT_EQ(state.Count(), 1);
    EXPECT_EQ(info.Count(), 2);
    s.Reset();
    EXPECT_EQ(state.Count(), 2);
    // Availability and name are both cleared, but the info count rises only from 2 to 3: Reset
    // reports them together.
    EXPECT_EQ(info.Count(), 3);
    EXPECT_FALSE(s.GetState() || s.IsAvailable());
    EXPECT_TRUE(s.GetName().empty());
    // Nothing is left to clear, so the counts must stand still.
    s.Reset();
    EXPECT_EQ(state.Count(), 2);
    EXPECT_EQ(info.Count(), 3);
}

} // namespace
