// The main window's notices as decisions: a fake tree in, the recorded
// actions out. Each action is one line, so a table row states exactly what
// the operator gets (pop-up text, sound, cell call) and nothing else.

#include "client/ui/app/MainNotify.h"

#include "client/net/NetworkEventList.h"
#include "client/ui/resources/ClientResources.h"
#include "framework/DateTimeText.h"
#include "framework/SystemUtil.h"

#include "platform/ui/ResourceModule.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using Actions = std::vector<std::string>;

// Drives CMainNotify with a scripted model and compares the calls it makes with lists of text
// lines. A test sets fields of the fake model, calls a notification method and takes the lines the
// sink has recorded, which empties the record for the next step. Whole lists are compared, so an
// extra, missing or reordered action fails like a wrong one. Some sink methods also return values
// set by the test, which steer what the notifier does next. Camera ids are connection * 32 +
// camera, both counted from zero: connection 1, camera 2 is id 34 and is shown as C3.
class CFakeModel final : public INotifyModel {
public:
    bool GetCamera(int connection, int camera, NotifyCamera& out) override
    {
        // find() is used instead of the index operator, which would create an empty camera for an
        // unknown key and make it look present. A miss leaves the output untouched.
        auto it = cameras.find({connection, camera});
        if (it == cameras.end())
            return false;
        out = it->second;
        return true;
    }
    bool GetConnection(int connection, NotifyConnection& out) override
    {
        auto it = connections.find(connection);
        if (it == connections.end())
            return false;
        out = it->second;
        return true;
    }
    int GetGroupState() override { return groupState; }
    bool IsSpotMonitorEnabled() override { return spotEnabled; }
    // Passes on only what the list still counts as new, so repeated notifications do not deliver
    // an event twice.
    void FetchEvents(std::vector<CNetworkEventRecord>& out) override { events.FetchNew(out); }
    EventReactions GetEventReactions() override { return reactions; }
    // Slots are found by the sender's address alone; -1 tells the notifier that no connection
    // serves it.
    int FindConnection(const CNetworkEventRecord& event) override
    {
        auto it = servers.find(event.senderAddress);
        return it == servers.end() ? -1 : it->second;
    }
    bool IsSelectedCamera(int id) override { return id == selectedCamera; }
    ULONGLONG Now() override { return now; }
    std::string GetDialErrorText() override { return dialError; }
    // Only connection 3 has a value other than zero, so a recorded "prompt 77" also shows that the
    // right connection was asked.
    DWORD GetUserStateValue(int connection) override { return connection == 3 ? 77 : 0; }
    int GetLanguageSetting() override { return languageSetting; }

    std::map<std::pair<int, int>, NotifyCamera> cameras;
    std::map<int, NotifyConnection> connections;
    int groupState = 2;
    bool spotEnabled = true;
    CNetworkEventList events;
    EventReactions reactions;
    std::map<std::string, int> servers;
    int selectedCamera = -1;
    // A fixed clock, so that the time in a pop-up can be worked out by the test's Clock().
    ULONGLONG now = MakeFileTime(2026, 3, 14, 9, 26, 53, 0);
    std::string dialError = "The modem did not answer.";
    int languageSetting = 0;
};

// Turns the notifier's calls into lines in the order they arrive. Reading or setting the language
// index is the exception: it leaves no line, so a test has to look at the language field itself.
class CRecordingSink final : public INotifySink {
public:
    void ShowPopup(const std::string& text) override { Add("popup " + text); }
    void AddMessage(const std::string& title, const std::string& text, UINT seconds) override
    {
        Add("message [" + title + "] " + text + " /" + std::to_string(seconds));
    }
    void ClearMessages() override { Add("clear messages"); }
    void SetStatus(const std::string& text) override { Add("status " + text); }
    void PlaySound(const std::string& path, BOOL loop) override
    {
        Add(std::string(loop ? "loop " : "play ") + path);
    }
    void Beep() override { Add("beep"); }
    void SetCameraAlarm(int id, BOOL active) override { Add("alarm " + Id(id, active)); }
    void SpotCameraEvent(int id, BOOL active) override { Add("spot " + Id(id, active)); }
    void SetInputAlarm(int id, BOOL active) override { Add("input alarm " + Id(id, active)); }
    void MaximizeCamera(int id) override { Add("maximize " + std::to_string(id)); }
    void RestoreLayout() override { Add("restore layout"); }
    void ShowWindow() override { Add("show window"); }
    // Returns the slot the test has chosen; with the default of -1 the connection attempt gives no
    // slot.
    int ConnectEventServer(const CNetworkEventRecord& event) override
    {
        Add("connect " + event.senderAddress);
        return connectSlot;
    }
    // The result decides whether the notifier goes on to show the server's event cameras: true
    // means an input box has taken the alarm.
    bool InputBoxAlarm(int connection, int input) override
    {
        Add("input box " + std::to_string(connection) + ":" + std::to_string(input));
        return inputBoxTakes;
    }
    void ShowServerEventCameras(int connection) override { Add("event cameras " + std::to_string(connection)); }
    void ShowServerCameras(int connection) override { Add("server cameras " + std::to_string(connection)); }
    void RebuildMenu() override { Add("menu"); }
    void InvalidateLayout() override { Add("invalidate"); }
    void UpdateLayoutNow() override { Add("layout now"); }
    void UpdateGroupCaption() override { Add("caption"); }
    void StartBoxRefreshTimers() override { Add("box timers"); }
    void ClearWatchItemStates() override { Add("watch clear"); }
    void EnableWaitDialog() override { Add("wait enabled"); }
    void ShowWait(const std::string& text, bool cancel) override
    {
        Add("wait " + text + (cancel ? " [cancel]" : ""));
    }
    void HideWait() override { Add("hide wait"); }
    void ResetDialer() override { Add("reset dialer"); }
    void ConnectKeptGroup() override { Add("connect group"); }
    int GetLanguageIndex() override { return language; }
    void SetLanguageIndex(int index) override { language = index; }
    // Succeeds when the current index is a key of the libraries map. With the keys 0 and 1, index
    // 4 fails, but the attempt is recorded all the same.
    bool LoadLanguage() override
    {
        Add("load " + std::to_string(language));
        return libraries.count(language) != 0;
    }
    void RefreshLanguageTexts() override { Add("texts"); }
    BOOL PromptUser(DWORD value) override
    {
        Add("prompt " + std::to_string(value));
        return promptAnswer;
    }
    void SendUserCommand(int connection, DWORD command, DWORD value) override
    {
        Add("user command " + std::to_string(connection) + " " + std::to_string(command) + " " +
            std::to_string(value));
    }
    void BlankDisplay(bool blank) override { Add(blank ? "blank" : "unblank"); }

    // Swapping hands over the lines and leaves the record empty, so each expectation covers only
    // what happened since the previous Take().
    Actions Take()
    {
        Actions out;
        out.swap(actions);
        return out;
    }

    Actions actions;
    int connectSlot = -1;
    bool inputBoxTakes = true;
    int language = 0;
    std::map<int, bool> libraries{{0, true}, {1, true}};
    BOOL promptAnswer = TRUE;

private:
    static std::string Id(int id, BOOL active) { return std::to_string(id) + (active ? " on" : " off"); }
    void Add(std::string line) { actions.push_back(std::move(line)); }
};

class MainNotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterClientResources();
        NotifyCamera gate;
        gate.name = "Gate";
        gate.serverName = "North";
        gate.motionPath = "motion.wav";
        gate.nosignalPath = "lost.wav";
        model.cameras[{1, 2}] = gate;
    }
    // A reference into the model's map, so a change is seen by the notifier at its next GetCamera
    // call.
    NotifyCamera& Gate() { return model.cameras[{1, 2}]; }
    std::string Clock() const { return FormatFileTimeText(model.now); }

    CFakeModel model;
    CRecordingSink sink;
    // Must stay below the model and the sink: members are constructed in the order of declaration,
    // and this one is built from both.
    CMainNotify notify{model, sink};
};

TEST_F(MainNotifyTest, MotionReactsByTheCamerasFlags)
{
    // Camera 3 of connection 1 is camera id 34.
    const std::string popup = "popup " + Clock() + " : Motion detected on camera C3 \r\n 'Gate' North";
    struct Row {
        BOOL motion, sound, notify, show;
        bool spot;
        Actions expected;
    };
    // Sound and pop-up follow their own flags and come only with the start of motion. The show
    // flag governs the cell alarm and the spot monitor together, and with the spot monitor
    // disabled neither is called. When motion ends, the show flag alone decides: the alarm and the
    // spot go off without sound or pop-up.
    const Row rows[] = {
        {TRUE, TRUE, TRUE, TRUE, true, {"play motion.wav", popup, "alarm 34 on", "spot 34 on"}},
        {TRUE, FALSE, TRUE, FALSE, true, {popup}},
        {TRUE, TRUE, FALSE, FALSE, true, {"play motion.wav"}},
        {TRUE, FALSE, FALSE, TRUE, false, {}},
        {FALSE, TRUE, TRUE, TRUE, true, {"alarm 34 off", "spot 34 off"}},
        {FALSE, TRUE, TRUE, FALSE, true, {}},
    };
    for (const Row& row : rows) {
        Gate().motion = row.motion;
        Gate().motionSound = row.sound;
        Gate().motionNotify = row.notify;
        Gate().motionShow = row.show;
        model.spotEnabled = row.spot;
        notify.OnMotion(1, 2);
        EXPECT_EQ(sink.Take(), row.expected) << "motion " << row.motion << " sound " << row.sound << " notify "
                                             << row.notify << " show " << row.show << " spot " << row.spot;
    }
}

TEST_F(MainNotifyTest, LossOfSignalLoopsItsSoundAndEnlargesTheCell)
{
    // All three reactions are on, which also fixes their order: sound, pop-up, enlarged cell.
    // Unlike the motion sound, this one is looped.
    Gate().nosignalSound = TRUE;
    Gate().nosignalNotify = TRUE;
    Gate().nosignalShow = TRUE;
    Gate().signal = FALSE;
    notify.OnVideoSignal(1, 2);
    EXPECT_EQ(sink.Take(),
              (Actions{"loop lost.wav", "popup " + Clock() + ": Video signal lost C3 'Gate' North", "maximize 34"}));

    // The signal returns: the sound keeps looping; the layout comes back only
    // while the enlarged cell is still the selected one.
    Gate().signal = TRUE;
    // The sink only records "maximize 34" and selects nothing in the model, so the test sets the
    // selected camera itself; 35 stands for an operator who has moved to another cell.
    model.selectedCamera = 35;
    notify.OnVideoSignal(1, 2);
    EXPECT_EQ(sink.Take(), Actions{});
    model.selectedCamera = 34;
    notify.OnVideoSignal(1, 2);
    EXPECT_EQ(sink.Take(), Actions{"restore layout"});
    // Camera 34 is still selected here, so the missing show flag is the only thing that holds back
    // the layout call.
    Gate().nosignalShow = FALSE;
    notify.OnVideoSignal(1, 2);
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST_F(MainNotifyTest, CamerasThatDoNotExistOrAreOutOfRangeDoNothing)
{
    Gate().motion = TRUE;
    Gate().motionNotify = TRUE;
    Gate().motionShow = TRUE;
    // The model holds only camera 1:2. The out-of-range pairs matter because an id could collide:
    // 1:32 would give 1 * 32 + 32 = 64, which is also the id of camera 0 on connection 2.
    const std::pair<int, int> cases[] = {{1, 3}, {0, 2}, {-1, 2}, {1, -1}, {1, 32}, {64, 2}};
    for (auto [connection, camera] : cases) {
        notify.OnMotion(connection, camera);
        notify.OnVideoSignal(connection, camera);
        notify.OnAnalytics(connection, camera, 1, {"a", "b", "c", "d"});
        EXPECT_EQ(sink.Take(), Actions{}) << connection << ":" << camera;
    }
}

TEST_F(MainNotifyTest, AnalyticsValueZeroNeverPopsUp)
{
    Gate().analyticsNotify = TRUE;
    Gate().analyticsShow = TRUE;
    // Four different texts make the order visible: the pop-up shows the second, the fourth and
    // then the first, and the third does not appear.
    notify.OnAnalytics(1, 2, 5, {"first", "second", "third", "fourth"});
    EXPECT_EQ(sink.Take(), (Actions{"popup second\r\nfourth\r\nfirst\r\n'C3 Gate North", "alarm 34 on", "spot 34 on"}));
    notify.OnAnalytics(1, 2, 0, {"first", "second", "third", "fourth"});
    EXPECT_EQ(sink.Take(), (Actions{"alarm 34 off", "spot 34 off"}));
    // A negative value acts like zero: the alarm and the spot are switched off and nothing pops
    // up, although the notify flag is still set.
    notify.OnAnalytics(1, 2, -3, {"first", "second", "third", "fourth"});
    EXPECT_EQ(sink.Take(), (Actions{"alarm 34 off", "spot 34 off"}));
    Gate().analyticsShow = FALSE;
    notify.OnAnalytics(1, 2, 0, {"first", "second", "third", "fourth"});
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST_F(MainNotifyTest, TimeLimitShowsHoursMinutesAndSeconds)
{
    model.connections[4].remoteText = "North 10.0.0.4";
    // 3725 seconds are 1 * 3600 + 2 * 60 + 5, shown as 1h 02m 05s, with minutes and seconds padded
    // to two digits.
    model.connections[4].timeLimit = 3725;
    notify.OnTimeLimit(4);
    EXPECT_EQ(sink.Take(), (Actions{"message [North 10.0.0.4] This server has a connection time limit set. "
                                    "Connection will expire in :\r\n1h 02m 05s /15",
                                    "server cameras 4"}));
    // A limit of zero gives no notice. Slot 5 has no connection in the model, and -1 is no slot;
    // both must be quiet as well.
    model.connections[4].timeLimit = 0;
    notify.OnTimeLimit(4);
    notify.OnTimeLimit(5);
    notify.OnTimeLimit(-1);
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST_F(MainNotifyTest, BlankingBeepsAndQueuesItsNotice)
{
    notify.OnDisplayBlanking(true);
    EXPECT_EQ(sink.Take(), (Actions{"beep", "message [] Display was turned off. Double click to restore. /9999"}));
    notify.OnDisplayBlanking(false);
    // The earlier notice is cleared before the new one is queued; in the other order the clearing
    // would remove the new notice too.
    EXPECT_EQ(sink.Take(), (Actions{"beep", "clear messages", "message [] Display restored. /9999"}));
}

// Builds a record with a fixed source, so every pop-up made from it starts with "Access : " and
// only the text varies.
CNetworkEventRecord Event(const std::string& server, WORD kind, WORD parameter, const std::string& text = "door")
{
    CNetworkEventRecord event;
    event.source = "Access";
    event.senderAddress = server;
    event.eventText = text;
    event.actionKind = kind;
    event.actionParameter = parameter;
    return event;
}

TEST_F(MainNotifyTest, PushedEventReactionsComeInOrder)
{
    model.servers["north"] = 1;
    // The last flag asks for a connection to the sender and is off here, so the slot comes from
    // the model's server map. The window, pop-up and sound reactions run before the action that
    // belongs to the event's kind.
    model.reactions = {TRUE, TRUE, TRUE, "ring.wav", FALSE};
    notify.OnPushedEvent(Event("north", 2, 0));
    EXPECT_EQ(sink.Take(), (Actions{"show window", "popup Access : door", "loop ring.wav", "event cameras 1"}));

    // Connect: the slot it gives replaces the one found.
    model.reactions = {FALSE, FALSE, FALSE, "", TRUE};
    sink.connectSlot = 6;
    notify.OnPushedEvent(Event("south", 5, 0));
    EXPECT_EQ(sink.Take(), (Actions{"connect south", "event cameras 6"}));
    // The server is asked for again, but without a slot there is nothing to show cameras of, so
    // the list ends after the connection attempt.
    sink.connectSlot = -1;
    notify.OnPushedEvent(Event("south", 5, 0));
    EXPECT_EQ(sink.Take(), (Actions{"connect south"}));
}

TEST_F(MainNotifyTest, PushedEventKindsActOnTheServersCamerasAndInputs)
{
    model.servers["north"] = 1;
    Gate().motion = TRUE;
    Gate().motionSound = TRUE;
    Gate().motionShow = TRUE;
    struct Row {
        WORD kind, parameter;
        bool boxTakes;
        Actions expected;
    };
    // Kind 1 takes the parameter as a camera index and kind 3 as an input index. A camera that
    // does not exist, such as 31, still brings up the event cameras; for an input they appear only
    // when no box takes the alarm or the index is out of range. Kinds 0 and 6 do nothing. 0xFFFF
    // would become -1 in a signed 16-bit value, so it checks the range at the far end.
    const Row rows[] = {
        // Kind 1 with show and notify off still runs the camera's motion
        // reactions.
        {1, 2, true, {"play motion.wav", "alarm 34 on", "spot 34 on", "event cameras 1"}},
        {1, 31, true, {"event cameras 1"}},
        {2, 9, true, {"event cameras 1"}},
        {3, 4, true, {"input box 1:4"}},
        {3, 4, false, {"input box 1:4", "event cameras 1"}},
        {4, 0, true, {"event cameras 1"}},
        {5, 0, true, {"event cameras 1"}},
        {0, 0, true, {}},
        {6, 2, true, {}},
        // The 16-bit parameter names nothing beyond 31.
        {1, 32, true, {"event cameras 1"}},
        {1, 0xFFFF, true, {"event cameras 1"}},
        {3, 32, true, {"event cameras 1"}},
    };
    for (const Row& row : rows) {
        sink.inputBoxTakes = row.boxTakes;
        notify.OnPushedEvent(Event("north", row.kind, row.parameter));
        EXPECT_EQ(sink.Take(), row.expected) << "kind " << row.kind << " parameter " << row.parameter;
    }
    // No slot serves the sender: nothing beyond the reactions.
    notify.OnPushedEvent(Event("west", 1, 2));
    // Address "west" is not in the server map, so even kind 1 with the existing camera index 2
    // must not reach the camera of connection 1.
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST_F(MainNotifyTest, TwentyTwoEventsInABurstAreEachHandledOnceInOrder)
{
    // Every event of a burst is in the list (and notified) before the first
    // notification is handled.
    model.reactions = {FALSE, TRUE, FALSE, "", FALSE};
    for (int i = 0; i < 22; ++i)
        model.events.Add(Event("north", 0, 0, "event " + std::to_string(i)));
    // As many notifications as events, though one may already fetch several. The check is on the
    // whole record, so it does not matter which call delivers an event, only that none is lost,
    // doubled or out of order.
    for (int i = 0; i < 22; ++i)
        notify.OnPushedEvents();
    Actions expected;
    for (int i = 0; i < 22; ++i)
        expected.push_back("popup Access : event " + std::to_string(i));
    EXPECT_EQ(sink.Take(), expected);
}

TEST_F(MainNotifyTest, ConnectionStatesGiveTheStatusLine)
{
    NotifyConnection& c = model.connections[2];
    c.name = "North";
    c.user = "operator";
    c.host = "10.0.0.4";
    c.port = "9000";
    c.remoteText = "North 10.0.0.4";
    std::string refused;
    // The expected text is made by the same formatter, so the test does not depend on how an error
    // is worded on the system it runs on.
    FormatErrorText(refused, 5);
    std::string expired;
    FormatErrorText(expired, 1931);
    struct Row {
        int state;
        int error;
        std::string user;
        Actions expected;
    };
    // An error counts only in state 4: the last row has the expiry error in state 5 and gives
    // nothing. States 1 and 3 also rebuild the menu and redraw the layout, while state 2 changes
    // the status line alone.
    const Row rows[] = {
        {1, 0, "operator", {"menu", "invalidate"}},
        {2, 0, "operator", {"status Connecting to operator@10.0.0.4:9000"}},
        // An empty user leaves nothing before the "@".
        {2, 0, "", {"status Connecting to @10.0.0.4:9000"}},
        {3, 0, "operator", {"status Connected\r\nNorth", "menu", "invalidate"}},
        {4, 5, "operator", {"status North\r\n" + refused}},
        // Only the expiry pops up.
        {4, 1931, "operator",
         {"status North\r\n" + expired,
          "message [North 10.0.0.4] Connection has expired ! You may connect again after 60 secs. /15"}},
        {0, 0, "operator", {}},
        {5, 1931, "operator", {}},
    };
    for (const Row& row : rows) {
        c.error = row.error;
        c.user = row.user;
        notify.OnConnectionState(row.state, 2);
        EXPECT_EQ(sink.Take(), row.expected) << "state " << row.state << " error " << row.error;
    }
    // Slot 9 has no connection in the model and 64 lies outside the slots; neither may produce a
    // status line.
    notify.OnConnectionState(3, 9);
    notify.OnConnectionState(3, 64);
    EXPECT_EQ(sink.Take(), Actions{});

    // A translation with a conversion more than the values leaves it as
    // written; nothing is read that was not given.
    auto library = std::make_shared<CResourceModule>("de");
    // Four conversions for three values: user, host and port fill the first three, and the last
    // "%s" has to come out unchanged.
    library->AddString(130, "Verbinde %s@%s:%s (%s)");
    SetResourceModule(library);
    c.user = "operator";
    notify.OnConnectionState(2, 2);
    // The resource module is shared by the whole process, so it is taken back before the
    // comparison and later tests get the usual texts.
    SetResourceModule(nullptr);
    EXPECT_EQ(sink.Take(), Actions{"status Verbinde operator@10.0.0.4:9000 (%s)"});
}

TEST_F(MainNotifyTest, GroupStates)
{
    // State 1 and state 2 both renew the caption and the box timers first. Then state 1 enables
    // the wait dialog, while state 2 clears the watch items and updates the layout at once.
    model.groupState = 1;
    notify.OnGroupState();
    EXPECT_EQ(sink.Take(), (Actions{"caption", "box timers", "wait enabled"}));
    model.groupState = 2;
    notify.OnGroupState();
    EXPECT_EQ(sink.Take(), (Actions{"caption", "box timers", "watch clear", "layout now"}));
    model.groupState = 0;
    notify.OnGroupState();
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST_F(MainNotifyTest, DialCodes)
{
    // Codes 1 to 4 are progress and keep a wait box that can be cancelled. Code 6 shows the
    // model's error text in the same box instead of closing it, and only 5 and 7 hide it. The
    // codes on either side of the range, 0 and 8, do nothing.
    const std::pair<int, Actions> rows[] = {
        {1, {"wait Dial-up connecting... [cancel]"}},
        {2, {"wait Dial-up opening port... [cancel]"}},
        {3, {"wait Dial-up dialing... [cancel]"}},
        {4, {"wait Dial-up authenticating... [cancel]"}},
        {5, {"hide wait", "connect group"}},
        {6, {"wait The modem did not answer. [cancel]"}},
        {7, {"hide wait", "reset dialer"}},
        {0, {}},
        {8, {}},
    };
    for (const auto& [code, expected] : rows) {
        notify.OnDialProgress(code);
        EXPECT_EQ(sink.Take(), expected) << "code " << code;
    }
    // A cancel by the operator resets the dialer before the box is hidden, the reverse of the
    // order for code 7.
    notify.OnDialCancel();
    EXPECT_EQ(sink.Take(), (Actions{"reset dialer", "hide wait"}));
}

TEST_F(MainNotifyTest, AMissingLanguageLibraryKeepsTextsAndIndex)
{
    sink.language = 1;
    // Index 4 has no library in the sink. The index has to be set before loading, so after the
    // failure it must be put back to 1 and that library loaded again; the missing "texts" line
    // shows that the window's texts were not refreshed.
    model.languageSetting = 4;
    notify.OnLanguageChanged();
    // The failed load is followed by the old language's library again.
    EXPECT_EQ(sink.Take(), (Actions{"load 4", "load 1"}));
    EXPECT_EQ(sink.language, 1);

    model.languageSetting = 0;
    notify.OnLanguageChanged();
    EXPECT_EQ(sink.Take(), (Actions{"load 0", "texts"}));
    EXPECT_EQ(sink.language, 0);
}

TEST_F(MainNotifyTest, UserPromptAnswersAsUserCommands)
{
    struct Row {
        int code;
        BOOL answer;
        Actions expected;
    };
    // The two codes carry the answer differently. For code 1 it selects the command: 0 for yes, 2
    // for no, with value 0 both times. For code 2 the command stays 0 and the answer is the value,
    // 1 or 0.
    const Row rows[] = {
        {1, TRUE, {"prompt 77", "user command 3 0 0"}},
        {1, FALSE, {"prompt 77", "user command 3 2 0"}},
        {2, TRUE, {"prompt 77", "user command 3 0 1"}},
        {2, FALSE, {"prompt 77", "user command 3 0 0"}},
        {0, TRUE, {}},
        {3, TRUE, {}},
    };
    for (const Row& row : rows) {
        sink.promptAnswer = row.answer;
        notify.OnUserPrompt(row.code, 3);
        EXPECT_EQ(sink.Take(), row.expected) << "code " << row.code << " answer " << row.answer;
    }
    // Connection 64 is out of range, so the user is not even asked.
    notify.OnUserPrompt(1, 64);
    EXPECT_EQ(sink.Take(), Actions{});
}

TEST(MainNotifyDisplayProgram, OnlyTheRunningProgramOnTheMainWindowsMonitorActs)
{
    DisplayProgramCheck base;
    base.programRunning = true;
    base.programProcessId = 4242;
    base.senderProcessId = 4242;
    base.videoWindows = 1;
    base.nearestMonitor = 1;
    // The low word is the monitor number and the high word tells blanking (1) from giving back
    // (0): 0x10001 blanks monitor 1, and plain 1 gives it back.
    base.lParam = 1 | (1 << 16);
    struct Row {
        const char* what;
        void (*change)(DisplayProgramCheck&);
        bool acts;
    };
    // Each row changes one condition of a passing check, so a wrong result points to that
    // condition. Two rows guard against a match of empty values: process ids that are both 0, and
    // a monitor of -1 against a low word of 0xFFFF.
    const Row rows[] = {
        {"the program on the window's monitor", [](DisplayProgramCheck&) {}, true},
        {"giving the monitor back", [](DisplayProgramCheck& c) { c.lParam = 1; }, true},
        {"another monitor", [](DisplayProgramCheck& c) { c.lParam = 2 | (1 << 16); }, false},
        {"a further video window", [](DisplayProgramCheck& c) { c.videoWindows = 2; }, false},
        {"no video window", [](DisplayProgramCheck& c) { c.videoWindows = 0; }, false},
        {"a foreign sender", [](DisplayProgramCheck& c) { c.senderProcessId = 4243; }, false},
        {"the program not running", [](DisplayProgramCheck& c) { c.programRunning = false; }, false},
        {"no program id", [](DisplayProgramCheck& c) { c.programProcessId = c.senderProcessId = 0; }, false},
        {"no monitor", [](DisplayProgramCheck& c) { c.nearestMonitor = -1; c.lParam = 0xFFFF; }, false},
    };
    for (const Row& row : rows) {
        // A fresh copy for each row, so that one row's change does not carry over to the next.
        DisplayProgramCheck check = base;
        row.change(check);
        EXPECT_EQ(CMainNotify::DisplayProgramActs(check), row.acts) << row.what;
    }
}

TEST_F(MainNotifyTest, TheDisplayProgramBlanksAndRestores)
{
    DisplayProgramCheck check;
    // The number of video windows is not set, so the test relies on the structure's default
    // passing the check.
    check.programRunning = true;
    check.programProcessId = check.senderProcessId = 99;
    check.nearestMonitor = 0;
    check.lParam = 0x10000;
    notify.OnDisplayProgram(check);
    check.lParam = 0;
    notify.OnDisplayProgram(check);
    // The sender no longer matches program id 99. Three calls are made but only two lines
    // expected, so this last one must be ignored.
    check.senderProcessId = 98;
    notify.OnDisplayProgram(check);
    EXPECT_EQ(sink.Take(), (Actions{"blank", "unblank"}));
}

} // namespace
