// The dome device against a recording sender: the command record of every
// operation, the speeds' priority, the command table, the status bits and
// their notifications, and the reset. The camera node's side (message 24,
// pending counts, the server's messages) is tested against the simulator in
// the client core's tests.

#include "client/dome/DomeControl.h"
#include "client/dome/tests/DomeTestSupport.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <thread>

namespace {

// The device gets pointers to the sender and the state, so both are declared before it: they are
// built first and destroyed last.
class DomeControlTest : public ::testing::Test {
protected:
    CRecordingSender sender;
    CDomeState state;
    CDomeControl dome{&sender, &state};
};

// Checks the whole record: the code, the two arguments and zeros in the other four parameters, so
// a stray value in an unused place fails too.
void ExpectRecord(const DomeCommandRecord& r, DWORD code, double p0, double p1, const std::string& what)
{
    EXPECT_EQ(r.code, code) << what;
    EXPECT_EQ(r.param[0], p0) << what;
    EXPECT_EQ(r.param[1], p1) << what;
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(r.param[i], 0.0) << what << " p" << i;
}

// The name and kind GetCommandInfo gives for a code.
void ExpectCommandText(CDomeControl& dome, DWORD code, const std::u16string& name, DWORD kind,
                       const std::string& what)
{
    // The kind starts one off the expected value, so a call that forgets to write it cannot pass.
    // On success the caller owns the returned name and frees it. A failed ASSERT leaves only this
    // helper; the calling test goes on.
    BSTR text = nullptr;
    DWORD got = kind + 1;
    ASSERT_EQ(dome.GetCommandInfo(code, &text, &got), S_OK) << what << " " << code;
    ASSERT_NE(text, nullptr) << what << " " << code;
    EXPECT_EQ(std::u16string(text), name) << what << " " << code;
    EXPECT_EQ(got, kind) << what << " " << code;
    SysFreeString(text);
}

// One row per operation, with the code and parameters it must put on the wire. Position 4294967295
// checks that the unsigned number becomes a double unchanged instead of turning into -1. User
// commands are sent as 46 + index, so index 95 gives 141, the last code of the table.
TEST_F(DomeControlTest, EverySendingOperationSendsItsCodeAndArguments)
{
    struct Case {
        const char* name;
        std::function<LONG(IDomeDevice&)> call;
        DWORD code;
        double p0, p1;
    } cases[] = {
        {"SetPanTiltSpeed", [](IDomeDevice& d) { return d.SetPanTiltSpeed(0.25, -0.5); }, 1, 0.25, -0.5},
        {"SetIrisSpeed", [](IDomeDevice& d) { return d.SetIrisSpeed(-1.0); }, 8, -1.0, 0},
        {"SetZoomSpeed", [](IDomeDevice& d) { return d.SetZoomSpeed(0.3); }, 6, 0.3, 0},
        {"SetFocusSpeed", [](IDomeDevice& d) { return d.SetFocusSpeed(0.7); }, 7, 0.7, 0},
        {"StepPanTilt", [](IDomeDevice& d) { return d.StepPanTilt(2.0, -3.0); }, 2, 2.0, -3.0},
        {"StepZoom", [](IDomeDevice& d) { return d.StepZoom(-4.0); }, 45, -4.0, 0},
        {"GotoPoint", [](IDomeDevice& d) { return d.GotoPoint(-1.0, 1.0); }, 25, -1.0, 1.0},
        {"SendPair24", [](IDomeDevice& d) { return d.SendPair24(5.5, 6.5); }, 24, 5.5, 6.5},
        {"SendValue28", [](IDomeDevice& d) { return d.SendValue28(0.42); }, 28, 0.42, 0},
        {"ToggleAutoFocus", [](IDomeDevice& d) { return d.ToggleAutoFocus(); }, 10, 0, 0},
        {"ToggleAutoIris", [](IDomeDevice& d) { return d.ToggleAutoIris(); }, 9, 0, 0},
        {"RecallPosition", [](IDomeDevice& d) { return d.RecallPosition(3); }, 11, 3.0, 0},
        {"SavePosition", [](IDomeDevice& d) { return d.SavePosition(4294967295u); }, 12, 4294967295.0, 0},
        {"ClearPosition", [](IDomeDevice& d) { return d.ClearPosition(15); }, 13, 15.0, 0},
        {"ResetDome", [](IDomeDevice& d) { return d.ResetDome(); }, 22, 0, 0},
        {"SetAuxOutput", [](IDomeDevice& d) { return d.SetAuxOutput(2); }, 19, 2.0, 0},
        {"ToggleAuxOutput", [](IDomeDevice& d) { return d.ToggleAuxOutput(8); }, 20, 8.0, 0},
        {"Flip", [](IDomeDevice& d) { return d.Flip(); }, 21, 0, 0},
        {"ShowMenu", [](IDomeDevice& d) { return d.ShowMenu(); }, 23, 0, 0},
        {"RecordPattern", [](IDomeDevice& d) { return d.RecordPattern(1); }, 16, 1.0, 0},
        {"EndPatternRecording", [](IDomeDevice& d) { return d.EndPatternRecording(2); }, 17, 2.0, 0},
        {"RunPattern", [](IDomeDevice& d) { return d.RunPattern(3); }, 18, 3.0, 0},
        {"StartZone", [](IDomeDevice& d) { return d.StartZone(4); }, 31, 4.0, 0},
        {"EndZone", [](IDomeDevice& d) { return d.EndZone(5); }, 32, 5.0, 0},
        {"ZoneScanOn", [](IDomeDevice& d) { return d.ZoneScanOn(); }, 33, 0, 0},
        {"ZoneScanOff", [](IDomeDevice& d) { return d.ZoneScanOff(); }, 34, 0, 0},
        {"AutoAgc", [](IDomeDevice& d) { return d.AutoAgc(); }, 35, 0, 0},
        {"BackLightCompensation", [](IDomeDevice& d) { return d.BackLightCompensation(); }, 36, 0, 0},
        {"AutoWhiteBalance", [](IDomeDevice& d) { return d.AutoWhiteBalance(); }, 37, 0, 0},
        {"EnableDevicePhaseDelay", [](IDomeDevice& d) { return d.EnableDevicePhaseDelay(); }, 38, 0, 0},
        {"SetLineLockPhaseDelay", [](IDomeDevice& d) { return d.SetLineLockPhaseDelay(1.5); }, 39, 1.5, 0},
        {"AdjustGain", [](IDomeDevice& d) { return d.AdjustGain(-0.5); }, 30, -0.5, 0},
        {"AdjustWhiteBalanceRB", [](IDomeDevice& d) { return d.AdjustWhiteBalanceRB(0.1); }, 41, 0.1, 0},
        {"AdjustWhiteBalanceMG", [](IDomeDevice& d) { return d.AdjustWhiteBalanceMG(0.2); }, 42, 0.2, 0},
        {"AdjustAutoIrisLevel", [](IDomeDevice& d) { return d.AdjustAutoIrisLevel(0.3); }, 43, 0.3, 0},
        {"AdjustAutoIrisPeak", [](IDomeDevice& d) { return d.AdjustAutoIrisPeak(0.4); }, 44, 0.4, 0},
        {"BrowsePositions", [](IDomeDevice& d) { return d.BrowsePositions(); }, 14, 0, 0},
        {"EndBrowse", [](IDomeDevice& d) { return d.EndBrowse(); }, 15, 0, 0},
        {"RunUserCommand(0, 2.5)", [](IDomeDevice& d) { return d.RunUserCommand(0, 2.5); }, 46, 2.5, 0},
        {"RunUserCommand(95, x)", [](IDomeDevice& d) { return d.RunUserCommand(95, -7.0); }, 141, -7.0, 0},
    };
    // Calls go through the interface, as a client's would.
    IDomeDevice& device = dome;
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(device), 0) << c.name;
        const auto sent = sender.Take();
        ASSERT_EQ(sent.size(), 1u) << c.name;
        ExpectRecord(sent[0], c.code, c.p0, c.p1, c.name);
    }
}

// An index of 0 - 46 is 4294967250 in 32 bits; adding 46 wraps to 0, and code 0 must not reach the
// sender.
TEST_F(DomeControlTest, UnsupportedOperationsAndCodeZeroSendNothing)
{
    EXPECT_EQ(dome.Unsupported24(), kDomeNotSupported);
    EXPECT_EQ(dome.Unsupported29(), kDomeNotSupported);
    EXPECT_EQ(dome.Unsupported34(), kDomeNotSupported);
    // 46 + index wraps around to code 0.
    dome.RunUserCommand(0u - 46u, 1.0);
    EXPECT_TRUE(sender.Take().empty());
    // Unsupported codes are sent all the same: the table is the panel's guide.
    dome.SetCommandSupported(11, FALSE);
    dome.RecallPosition(1);
    EXPECT_EQ(sender.Take().size(), 1u);
}

// The device remembers the zoom, focus and iris it sent last and sends the first of them that
// differs, in that order. Only when none differs does it send the whole record as code 1. A call
// that changes several speeds therefore needs repeating until all have gone out.
TEST_F(DomeControlTest, SendSpeedsSendsOneCommandByPriority)
{
    auto speeds = [](double pan, double tilt, double zoom, double focus, double iris) {
        DomeCommandRecord r;
        r.param[0] = pan;
        r.param[1] = tilt;
        r.param[2] = zoom;
        r.param[3] = focus;
        r.param[4] = iris;
        r.param[5] = 9.0; // never sent
        return r;
    };
    // Each step depends on what the earlier ones sent. In the fourth, focus and iris have both
    // changed but only focus 0.2 goes out; the fifth repeats the same input and sends iris -0.4.
    // In the last, only pan and tilt are new, so code 1 follows.
    struct Step {
        DomeCommandRecord in;
        DWORD code;
        double p0;
    } steps[] = {
        {speeds(0.5, 0, 0.3, 0, 0), 6, 0.3},   // zoom changed: zoom alone
        {speeds(0.5, 0, 0.3, 0, 0), 1, 0.5},   // nothing of zoom/focus/iris changed: the whole record
        {speeds(0.5, 0, 0.3, 0, 0), 1, 0.5},   // unchanged pan and tilt are sent again
        {speeds(0.5, 0, 0.3, 0.2, -0.4), 7, 0.2}, // focus before iris
        {speeds(0.5, 0, 0.3, 0.2, -0.4), 8, -0.4},
        {speeds(0.5, 0, 0.3 + 1e-12, 0.2, -0.4), 6, 0.3 + 1e-12}, // exact comparison
        {speeds(-1, 1, 0.3 + 1e-12, 0.2, -0.4), 1, -1},
    };
    int n = 0;
    for (const Step& s : steps) {
        dome.SendSpeeds(s.in);
        const auto sent = sender.Take();
        ASSERT_EQ(sent.size(), 1u) << "step " << n;
        EXPECT_EQ(sent[0].code, s.code) << "step " << n;
        EXPECT_EQ(sent[0].param[0], s.p0) << "step " << n;
        // Code 1 carries all five speeds, with the sixth parameter cleared from 9.0 to 0. The
        // single-speed commands carry their value in the first parameter and zeros after it.
        if (s.code == 1) {
            for (int i = 1; i < 5; ++i)
                EXPECT_EQ(sent[0].param[i], s.in.param[i]) << "step " << n << " p" << i;
            EXPECT_EQ(sent[0].param[5], 0.0) << "step " << n;
        } else {
            for (int i = 1; i < 6; ++i)
                EXPECT_EQ(sent[0].param[i], 0.0) << "step " << n << " p" << i;
        }
        ++n;
    }
}

// The table has 142 codes: 0 to 45 are fixed and start supported, 46 to 141 start unsupported.
// Code 142 is the first outside; writing it is ignored and reading it answers 0 or an error.
TEST_F(DomeControlTest, CommandTableStartsWithTheFixedCodesAndIgnoresCodesOutside)
{
    for (DWORD code = 0; code < 142; ++code)
        EXPECT_EQ(dome.IsCommandSupported(code), code < 46 ? 1u : 0u) << code;
    EXPECT_EQ(dome.IsCommandSupported(142), 0u);

    dome.SetCommandSupported(142, TRUE);
    dome.SetCommandInfo(142, 1, 3, u"Outside");
    EXPECT_EQ(dome.IsCommandSupported(142), 0u);
    // Naming a command also sets its supported flag, from the second argument; 141 was unsupported
    // until here.
    dome.SetCommandInfo(141, 1, 3, u"Wash");
    dome.SetCommandSupported(5, FALSE);
    EXPECT_EQ(dome.IsCommandSupported(141), 1u);
    EXPECT_EQ(dome.IsCommandSupported(5), 0u);

    ExpectCommandText(dome, 141, u"Wash", 3, "a named code");
    BSTR name = nullptr;
    DWORD kind = 0;
    // The error path leaves the name null, so there is nothing to free.
    EXPECT_EQ(dome.GetCommandInfo(142, &name, &kind), E_INVALIDARG);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(dome.GetCommandInfo(1, nullptr, &kind), E_POINTER);
}

// The names and kinds are kept only once the server names a command: before
// that, and for every code it did not name after, they read as they started.
TEST_F(DomeControlTest, CommandTextsReadAsTheyStartedUntilAndBesideTheFirstName)
{
    // The starting state is an empty but non-null name, with kind 0 for the fixed codes and 1 for
    // the others.
    auto expectInitial = [&](const char* when, std::initializer_list<DWORD> codes) {
        for (DWORD code : codes)
            ExpectCommandText(dome, code, u"", code < 46 ? 0u : 1u, when);
    };
    expectInitial("before any name", {0u, 10u, 45u, 46u, 100u, 141u});
    // Resets while no names are stored, which must neither fail nor change what is read.
    dome.ResetState();
    expectInitial("after a reset without names", {0u, 45u, 46u, 141u});

    dome.SetCommandInfo(100, 1, 4, u"Lamp");
    // Includes both neighbours of 100, so a name written to the wrong place would show.
    expectInitial("beside the named code", {0u, 10u, 45u, 46u, 99u, 101u, 141u});
    ExpectCommandText(dome, 100, u"Lamp", 4, "the named code");
    EXPECT_EQ(dome.IsCommandSupported(100), 1u);
    EXPECT_EQ(dome.IsCommandSupported(101), 0u);
}

// A reset returns codes 46 and up to their starting state but leaves the flags, names and kinds of
// the fixed codes alone, even where they were changed. It also clears the status bits, the state's
// value and the pending count.
TEST_F(DomeControlTest, ResetKeepsTheFixedCodesAndClearsTheServerDefinedOnes)
{
    dome.SetCommandSupported(3, FALSE);
    dome.SetCommandInfo(10, 1, 7, u"Preset");
    dome.SetCommandInfo(50, 1, 2, u"Wiper");
    dome.SetCommandSupported(120, TRUE);
    state.IncrementPending();
    state.IncrementPending();
    // Sets all three bits, so that the reset has something to clear in the device (bits 0 and 2)
    // and in the shared state (bit 1).
    dome.SetStatusBits(1, 1, 1);
    // Attached after the setup, so the counters see only what the reset fires.
    CFireCounter deviceFires(dome.GetNotify());
    CFireCounter stateFires(state.GetNotify());

    dome.ResetState();

    EXPECT_EQ(deviceFires.fires, 1) << "bits 0 and 2 were set";
    EXPECT_EQ(stateFires.fires, 1);
    EXPECT_EQ(dome.GetStatusBit0(), 0u);
    EXPECT_EQ(dome.GetStatusBit2(), 0u);
    EXPECT_EQ(state.GetValue(), 0u);
    EXPECT_EQ(state.GetPending(), 0);
    EXPECT_EQ(dome.IsCommandSupported(3), 0u) << "0..45 keep what they have";
    ExpectCommandText(dome, 10, u"Preset", 7, "a fixed code");
    for (DWORD code : {46u, 50u, 120u, 141u}) {
        EXPECT_EQ(dome.IsCommandSupported(code), 0u) << code;
        ExpectCommandText(dome, code, u"", 1, "a server-defined code");
    }

    dome.ResetState();
    EXPECT_EQ(deviceFires.fires, 1) << "nothing was set the second time";
}

// Two notifiers share the work: the device's fires for bits 0 and 2, the state's for bit 1, which
// is stored as its value. Subscribers of one are not woken by changes of the other.
TEST_F(DomeControlTest, StatusBitsNotifyOnlyWhenBitZeroOrTwoChanges)
{
    CFireCounter deviceFires(dome.GetNotify());
    CFireCounter stateFires(state.GetNotify());
    // The counts are running totals. The fourth step, from 1,1,0 to 1,0,1, changes bit 2 and bit
    // 1, so each notifier fires once more, to 2 and 2. The fifth clears bits 0 and 2 together and
    // adds only one.
    struct Step {
        DWORD b0, b1, b2;
        int deviceFires, stateFires;
        DWORD value;
    } steps[] = {
        {0, 1, 0, 0, 1, 1}, // bit 1 is the state's value
        {1, 1, 0, 1, 1, 1},
        {1, 1, 0, 1, 1, 1}, // nothing changed
        {1, 0, 1, 2, 2, 0}, // bit 2 and the value
        {0, 0, 0, 3, 2, 0}, // bits 0 and 2 at once: one notification
    };
    for (const Step& s : steps) {
        dome.SetStatusBits(s.b0, s.b1, s.b2);
        EXPECT_EQ(deviceFires.fires, s.deviceFires) << s.b0 << s.b1 << s.b2;
        EXPECT_EQ(stateFires.fires, s.stateFires) << s.b0 << s.b1 << s.b2;
        EXPECT_EQ(state.GetValue(), s.value);
        EXPECT_EQ(dome.GetStatusBit0(), s.b0);
        EXPECT_EQ(dome.GetStatusBit2(), s.b2);
    }
}

TEST_F(DomeControlTest, IdentityQueriesAndReferenceCount)
{
    EXPECT_EQ(dome.GetProperty(kDomePropertyState), &state);
    EXPECT_EQ(dome.GetDomeState(), &state);
    // An unknown property number answers null.
    EXPECT_EQ(dome.GetProperty(101), nullptr);
    EXPECT_EQ(std::u16string(dome.GetClientName()), u"ZEM-C");

    // Starts non-null, so a query that leaves the pointer unwritten would be noticed.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(dome.QueryInterface(IID_IDomeDevice, &out), S_OK);
    EXPECT_EQ(out, static_cast<IDomeDevice*>(&dome));
    EXPECT_EQ(dome.QueryInterface(IID_IUnknown, &out), S_OK);
    // A refused interface must also null the pointer; the notifier is reached through GetNotify
    // instead.
    EXPECT_EQ(dome.QueryInterface(IID_INotify, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(dome.QueryInterface(IID_IDomeDevice, nullptr), E_POINTER);
    // Two references were added; the last release leaves the object to its
    // owner.
    EXPECT_EQ(dome.Release(), 1u);
    // The count reaches 0, yet the object must not delete itself, as it is a member of the
    // fixture. The read below uses it once more.
    EXPECT_EQ(dome.Release(), 0u);
    EXPECT_EQ(dome.GetStatusBit0(), 0u);
}

// Null pointers for the sender and the state are allowed: commands go nowhere, and setting the
// status bits or resetting must not touch the missing state.
TEST_F(DomeControlTest, DeviceWithoutCameraOrStateDoesNothing)
{
    CDomeControl lone(nullptr, nullptr);
    lone.RecallPosition(1);
    lone.SetStatusBits(1, 1, 1);
    lone.ResetState();
    EXPECT_EQ(lone.GetDomeState(), nullptr);
    EXPECT_EQ(lone.GetStatusBit0(), 0u);
}

// The control thread writes the table and the status bits while the GUI
// thread reads them: under ThreadSanitizer this shows the locking.
TEST_F(DomeControlTest, ControlThreadWritesRaceGuiReadsSafely)
{
    std::atomic<bool> stop{false};
    std::thread control([&] {
        for (int round = 0; round < 300; ++round) {
            // The parity of code plus round flips each flag from one round to the next, so the
            // reader keeps meeting changes.
            for (DWORD code = 0; code < 142; ++code)
                dome.SetCommandSupported(code, (code + round) & 1);
            dome.SetCommandInfo(60, 1, static_cast<DWORD>(round), round & 1 ? u"Odd" : u"Even");
            dome.SetStatusBits(round & 1, (round >> 1) & 1, (round >> 2) & 1);
            state.DecrementPending();
            // Happens in rounds 0, 50 and so on up to 250, and clears the name of code 60 while
            // the other thread may be reading it.
            if (round % 50 == 0)
                dome.ResetState();
        }
        stop = true;
    });
    int reads = 0;
    // The second condition guarantees at least one pass, even if the control thread finishes
    // before this loop begins.
    while (!stop || reads == 0) {
        DWORD sum = 0;
        for (DWORD code = 0; code < 142; ++code)
            sum += dome.IsCommandSupported(code);
        // Each answer is 0 or 1, so 142 codes cannot add up to more.
        EXPECT_LE(sum, 142u);
        BSTR name = nullptr;
        DWORD kind = 0;
        ASSERT_EQ(dome.GetCommandInfo(60, &name, &kind), S_OK);
        // Copied before the string is freed. The text may be empty, from before the first naming
        // or after a reset, but otherwise must be one whole name; a mixture would mean a read in
        // the middle of a write.
        const std::u16string text(name);
        EXPECT_TRUE(text.empty() || text == u"Odd" || text == u"Even");
        SysFreeString(name);
        (void)dome.GetStatusBit0();
        (void)dome.GetStatusBit2();
        (void)state.GetValue();
        // Runs against the other thread's DecrementPending and ResetState; the final check relies
        // on the count stopping at 0.
        state.IncrementPending();
        ++reads;
    }
    // The thread uses this function's locals by reference, so it must end before they do.
    control.join();
    EXPECT_GE(state.GetPending(), 0);
}

} // namespace
