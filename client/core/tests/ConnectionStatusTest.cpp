// The connection status: the state machine as a table of (state, event) ->
// (state, error, state notifications), and the status's other rules.

#include "client/core/ConnectionStatus.h"
#include "client/core/NetworkModel.h"
#include "client/core/tests/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace {

// SecondLogin is the control channel's login and RepeatLogin the video channel's, because Prepare
// has already logged in video.
enum class Event { Reset, BeginConnecting, SecondLogin, RepeatLogin, Error5, ErrorZero };

const char* Name(Event e)
{
    switch (e) {
    case Event::Reset: return "Reset";
    case Event::BeginConnecting: return "BeginConnecting";
    case Event::SecondLogin: return "SecondLogin";
    case Event::RepeatLogin: return "RepeatLogin";
    case Event::Error5: return "SetError(5)";
    case Event::ErrorZero: return "SetError(0)";
    }
    // Reached only by a value outside the enumeration, as every enumerator returns above.
    return "?";
}

// Brings a fresh status into a state. Every state but 3 has the video
// channel logged in already, so that the control login is the second one.
void Prepare(CConnectionStatus& s, int state)
{
    // States 2, 3 and 4 all pass through connecting. For state 1 this is skipped, and the video
    // login that follows leaves the status idle.
    if (state >= 2)
        s.BeginConnecting();
    s.SetLoggedIn(CConnectionStatus::kChannelVideo);
    if (state == 3)
        s.SetLoggedIn(CConnectionStatus::kChannelControl);
    // This error differs from the 5 that Apply sets, so a row can tell whether a failed status
    // kept its first error or took the new one.
    if (state == 4)
        s.SetError(10061);
}

void Apply(CConnectionStatus& s, Event e)
{
    switch (e) {
    case Event::Reset: s.Reset(); break;
    case Event::BeginConnecting: s.BeginConnecting(); break;
    case Event::SecondLogin: s.SetLoggedIn(CConnectionStatus::kChannelControl); break;
    case Event::RepeatLogin: s.SetLoggedIn(CConnectionStatus::kChannelVideo); break;
    case Event::Error5: s.SetError(5); break;
    case Event::ErrorZero: s.SetError(0); break;
    }
}

// The codes in notified are the new states in the order they were fired; an empty list means that
// the event must stay silent.
struct Row {
    int from;
    Event event;
    int to;
    int error;
    std::vector<UINT64> notified;
};

} // namespace

TEST(ConnectionStatus, StateMachineTable)
{
    // BeginConnecting on a status that is not idle goes back through idle, hence {1, 2}; from idle
    // only the 2 is fired. An error counts only while connecting or connected: idle ignores it, a
    // failed status keeps its first one (10061, not 5), and error 0 changes nothing. Logging in
    // the same channel twice does not make up for the other one.
    const Row rows[] = {
        {1, Event::Reset, 1, 0, {}},
        {2, Event::Reset, 1, 0, {1}},
        {3, Event::Reset, 1, 0, {1}},
        {4, Event::Reset, 1, 0, {1}},
        {1, Event::BeginConnecting, 2, 0, {2}},
        {2, Event::BeginConnecting, 2, 0, {1, 2}},
        {3, Event::BeginConnecting, 2, 0, {1, 2}},
        {4, Event::BeginConnecting, 2, 0, {1, 2}},
        // Only a link being set up becomes connected.
        {1, Event::SecondLogin, 1, 0, {}},
        {2, Event::SecondLogin, 3, 0, {3}},
        {3, Event::SecondLogin, 3, 0, {}},
        {4, Event::SecondLogin, 4, 10061, {}},
        {2, Event::RepeatLogin, 2, 0, {}},
        {1, Event::Error5, 1, 0, {}},
        {2, Event::Error5, 4, 5, {4}},
        {3, Event::Error5, 4, 5, {4}},
        {4, Event::Error5, 4, 10061, {}},
        {2, Event::ErrorZero, 2, 0, {}},
        {3, Event::ErrorZero, 3, 0, {}},
    };
    for (const Row& row : rows) {
        CConnectionStatus status;
        Prepare(status, row.from);
        // A wrong starting state would make the row's other checks meaningless, so the test stops
        // here.
        ASSERT_EQ(status.GetState(), row.from) << row.from;
        // The counter is attached after Prepare, so it records only what the row's own event
        // fires.
        CFireCounter fires(status.GetStateNotify());
        Apply(status, row.event);
        const std::string what = std::to_string(row.from) + " + " + Name(row.event);
        EXPECT_EQ(status.GetState(), row.to) << what;
        EXPECT_EQ(status.GetError(), row.error) << what;
        EXPECT_EQ(fires.Codes(), row.notified) << what;
        EXPECT_EQ(status.IsConnected(), row.to == 3 ? TRUE : FALSE) << what;
    }
}

TEST(ConnectionStatus, FailedSlotReconnectsOnlyThroughReset)
{
    CConnectionStatus status;
    status.BeginConnecting();
    status.SetError(10054);
    // Logins that arrive after the failure, even on both channels, neither revive the link nor
    // clear its error.
    status.SetLoggedIn(CConnectionStatus::kChannelVideo);
    status.SetLoggedIn(CConnectionStatus::kChannelControl);
    EXPECT_EQ(status.GetState(), 4);
    EXPECT_EQ(status.GetError(), 10054);
    // Starting again drops the error and the old logins. If the video login survived, the control
    // login alone would make the new link connected.
    status.BeginConnecting();
    EXPECT_EQ(status.GetError(), 0);
    EXPECT_FALSE(status.IsLoggedIn(CConnectionStatus::kChannelVideo));
    // The channels log in here in the opposite order to the other tests: either may come first.
    status.SetLoggedIn(CConnectionStatus::kChannelControl);
    status.SetLoggedIn(CConnectionStatus::kChannelVideo);
    EXPECT_EQ(status.GetState(), 3);
    EXPECT_EQ(status.GetError(), 0);
}

TEST(ConnectionStatus, ResetClearsEverythingAndRearmsTheWatchdog)
{
    CConnectionStatus status;
    CAddress1 record;
    record.m_name = "Srv";
    record.m_host = "10.1.1.1";
    status.SetServer(record, 1);
    status.BeginConnecting();
    status.SetVersions(7, 40);
    status.SetChallengeValue(99);
    status.SetLastStateTime(1234);
    status.SetRemoteText("remote");
    status.SetVideoAlive(FALSE);
    status.SetControlAlive(FALSE);
    EXPECT_FALSE(status.BothAlive());
    // Attached after both flags were set to FALSE, so the count holds only the reset's own fires:
    // two, one for each channel going back to alive.
    CFireCounter watchdog(status.GetWatchdogNotify());
    status.Reset();
    EXPECT_EQ(watchdog.Count(), 2);
    EXPECT_TRUE(status.BothAlive());
    EXPECT_EQ(status.GetServerName(), "");
    EXPECT_EQ(status.GetMode(), 0);
    EXPECT_EQ(status.GetProtocolVersion(), 0u);
    EXPECT_EQ(status.GetChallengeValue(), 0u);
    EXPECT_EQ(status.GetLastStateTime(), 0u);
    EXPECT_EQ(status.GetRemoteText(), "");
    EXPECT_EQ(status.GetConnectTime(), 0);
    // The flag is already TRUE after the reset, so setting it again fires nothing and the count
    // stays at 2.
    status.SetVideoAlive(TRUE);
    EXPECT_EQ(watchdog.Count(), 2);
}

TEST(ConnectionStatus, TimeLeftNeverBelowZeroAndTimeLimitAlwaysFires)
{
    CConnectionStatus status;
    status.SetServer(CAddress1(), 0);
    CFireCounter fires(status.GetTimeLimitNotify());
    status.SetTimeLimit(60);
    // The same limit again still fires, unlike the setters that notify only on a change.
    status.SetTimeLimit(60);
    EXPECT_EQ(fires.Count(), 2);
    const INT64 start = status.GetConnectTime();
    // Times count 10000000 units to the second and the limit is in seconds: 10 s after the start
    // leaves 60 - 10 = 50. At 61 s the difference would be -1, which is cut to 0.
    EXPECT_EQ(status.GetTimeLeft(start + 10 * 10000000LL), 50);
    EXPECT_EQ(status.GetTimeLeft(start + 61 * 10000000LL), 0);
    EXPECT_EQ(status.GetTimeLeft(start + 6000 * 10000000LL), 0);
}

TEST(ConnectionStatus, IsLinkToComparesHostTextAndPortNumber)
{
    CConnectionStatus status;
    CAddress1 record;
    record.m_host = "cam.site";
    record.m_port = "09000";
    status.SetServer(record, 0);
    EXPECT_FALSE(status.IsLinkTo("cam.site", 9000)); // idle
    status.BeginConnecting();
    // The record is given again after BeginConnecting, because going through a reset forgets the
    // server.
    status.SetServer(record, 0);
    // The port text "09000" matches 9000 because it is compared as a number, whereas the host is
    // compared as text, including its case.
    EXPECT_TRUE(status.IsLinkTo("cam.site", 9000));
    EXPECT_FALSE(status.IsLinkTo("CAM.site", 9000));
    EXPECT_FALSE(status.IsLinkTo("cam.site", 9001));
}

TEST(NetworkModel, NotifiesOnlyOnChange)
{
    CNetworkModel model;
    EXPECT_EQ(model.GetState(), CNetworkModel::kStateNoGroup);
    EXPECT_EQ(model.GetSelectedSlot(), -1);
    EXPECT_EQ(model.GetToggleOption(), 1);
    CFireCounter state(model.GetStateNotify());
    CFireCounter selection(model.GetSelectionNotify());
    CFireCounter slot(model.GetSlotNotify());

    model.SetSelection(1, 3, 7);
    // The repeat carries the same values, so the selection fires once for the two calls.
    model.SetSelection(1, 3, 7);
    EXPECT_EQ(selection.Count(), 1);
    CAddressGroup group;
    group.SetName("Night");
    model.SetGroup(group, std::vector<CAddress1>(64));
    model.SetGroup(group, std::vector<CAddress1>(64));
    EXPECT_EQ(state.Count(), 1);
    EXPECT_EQ(model.GetGroupName(), "Night");
    model.SetSelectedSlot(4);
    // The reset drops the group and its addresses and fires the state a second time. The selected
    // slot is not part of it: it stays 4, and its single fire came from SetSelectedSlot above.
    model.Reset();
    EXPECT_EQ(state.Count(), 2);
    EXPECT_EQ(selection.Count(), 1); // reset of the selection is silent
    EXPECT_EQ(model.GetSelectionSlot(), 0);
    EXPECT_EQ(model.GetSelectedSlot(), 4);
    EXPECT_EQ(slot.Count(), 1);
    EXPECT_TRUE(model.GetAddresses().empty());
}
