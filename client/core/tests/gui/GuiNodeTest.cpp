// The gui node: the main dialog made through the program's factory and run
// modally, the per-monitor lists, the active monitor, the dome target that
// follows the selection, and the settings passes with the button tables.

#include "client/core/AppcCore.h"
#include "client/core/AppcGui.h"
#include "client/core/tests/ModelTestSupport.h"
#include "client/core/tests/gui/GuiTestSupport.h"
#include "framework/RegStorage.h"
#include "framework/RegionalSettings.h"
#include "platform/base/ByteOrder.h"
#include "platform/base/CodePage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each test builds its own CAppcHolder on the fixture's environment, reaches the gui node through
// GetAppc()->GetGui(), and checks the outcome through the fixture's fake factory, dome log and
// registry. Tests of windows and dialogs go through Init, CreateMonitors and Uninit in that order;
// those of the active monitor and the settings passes work on a holder that was never initialised.
// Stored values, ini text and factories have to be in place before the holder or settings object
// that uses them. The table-driven tests make a new holder or settings object for each case, so
// nothing carries over in memory.
class GuiNodeTest : public GuiNodeFixture {};

// Builds a button table as it is stored: 12-byte records of three little-endian 32-bit values,
// enabled, connection and number. Records that fit whole get 1, 0 and their own index; then the
// chosen record is overwritten if it fits too. With length 12 only record 0 is written and a
// change to record 3 is dropped, since that record ends at byte 48.
std::vector<BYTE> ButtonTable(int length, int record, int enabled, int connection, int number)
{
    std::vector<BYTE> bytes(static_cast<size_t>(length), 0);
    // Sixteen records take 192 bytes. At length 191 the last one would end one byte too far, so
    // its bytes stay zero; at 193 a single zero byte trails the table.
    for (int i = 0; i < 16 && 12 * i + 12 <= length; ++i) {
        PutLe(&bytes[12 * i], 1, 4);
        PutLe(&bytes[12 * i + 4], 0, 4);
        PutLe(&bytes[12 * i + 8], static_cast<UINT64>(i), 4);
    }
    if (12 * record + 12 <= length) {
        // The casts keep the bit pattern of negative values, so -3 is stored as FD FF FF FF and
        // must be read back as signed for the clamping to see it as below zero.
        PutLe(&bytes[12 * record], static_cast<DWORD>(enabled), 4);
        PutLe(&bytes[12 * record + 4], static_cast<DWORD>(connection), 4);
        PutLe(&bytes[12 * record + 8], static_cast<DWORD>(number), 4);
    }
    return bytes;
}

// The key that a settings pass over set000\gui uses for the button tables and watch_motion. Tests
// write here directly to plant values, and read here to see what a save stored.
constexpr const char* kSet0ButtonKey = "set000\\gui\\appc\\gui\\client";

} // namespace

TEST_F(GuiNodeTest, MainDialogIsMadeByInitRunModallyAndDeletedByUninit)
{
    CAppcHolder holder(&m_environment);
    CAppcGui* gui = holder.GetAppc()->GetGui();
    // The dialog's loop is the program's: while it runs, it is the main
    // window and builds the monitors.
    bool ranInside = false;
    // Has to be set before Init: the factory copies the step into the dialog when it creates it,
    // so a later change would not reach the dialog.
    m_factory->modal = [&] {
        // A failed ASSERT inside the lambda leaves only the lambda, not the test. ranInside, set
        // as its last step, shows that the step ran to its end.
        ASSERT_EQ(m_factory->mainWindows.size(), 1u);
        EXPECT_EQ(m_factory->mainWindows[0], gui->GetMainDialog());
        EXPECT_TRUE(gui->CreateMonitors());
        ranInside = true;
    };
    EXPECT_EQ(gui->GetMainDialog(), nullptr);
    EXPECT_EQ(gui->GetRoot(), holder.GetAppc());
    ASSERT_TRUE(holder.Init());
    ASSERT_NE(gui->GetMainDialog(), nullptr);
    EXPECT_EQ(m_factory->lastRoot, holder.GetAppc());
    IMainDialog* dialog = gui->GetMainDialog();
    EXPECT_EQ(gui->RunMainDialog(), TRUE); // the dialog's own result (2) is not passed on
    EXPECT_TRUE(ranInside);
    // Monitor 0 has no window from the factory; the main dialog stands in its entry.
    EXPECT_EQ(gui->GetMonitorWindow(0), dialog);

    EXPECT_TRUE(holder.Uninit());
    EXPECT_EQ(gui->GetMainDialog(), nullptr);
    // SetMainWindow was called twice in all: with the dialog by the time its loop ran, and with
    // null by the end of Uninit, so no pointer to the deleted dialog stays registered.
    ASSERT_EQ(m_factory->mainWindows.size(), 2u);
    EXPECT_EQ(m_factory->mainWindows[1], nullptr);
    EXPECT_EQ(gui->GetSurfaceCount(), 0);
}

TEST_F(GuiNodeTest, WithoutFactoryThereIsNoDialogAndTheLoopReturnsAtOnce)
{
    // Takes back what the fixture's SetUp registered. This comes before the holder is made,
    // because the gui node can have its dome input without any Init.
    SetAppcGuiFactory(nullptr);
    SetDomeControlInputFactory(nullptr);
    CAppcHolder holder(&m_environment);
    CAppcGui* gui = holder.GetAppc()->GetGui();
    ASSERT_TRUE(holder.Init());
    EXPECT_EQ(gui->GetMainDialog(), nullptr);
    EXPECT_EQ(gui->GetDomeControlInput(), nullptr);
    EXPECT_EQ(gui->RunMainDialog(), TRUE);
    EXPECT_TRUE(gui->CreateMonitors());
    // The main surface counts as a monitor even when no dialog exists to show it, so the count is
    // 1 while the window entry is null.
    EXPECT_EQ(gui->GetMonitorCount(), 1);
    EXPECT_EQ(gui->GetMonitorWindow(0), nullptr);
    gui->UpdateDomeTarget(); // no dome input: nothing to feed
    EXPECT_TRUE(gui->Stop());
    EXPECT_TRUE(holder.Uninit());
    // The fixture still holds its factory after it was unregistered, so its counter can show that
    // nobody called it.
    EXPECT_EQ(m_factory->dialogsMade, 0);
}

// The surface list has one entry per monitor present, while the monitor count takes only the main
// one and those with a window. For three monitors with MONITOR1=0 and MONITOR2=1 there are three
// entries, entry 1 is null, and the count is 2.
TEST_F(GuiNodeTest, MonitorListsFollowTheMonitorsAndTheirKeys)
{
    struct Case {
        int monitors;
        const char* ini;
        int surfaceCount;
        int monitorCount;
        std::vector<int> windowed; // monitors that got a video window
    };
    const Case cases[] = {
        {1, "", 1, 1, {}},
        {3, "[ZEMC]\nMONITOR1=0\nMONITOR2=1\n", 3, 2, {2}},
        {3, "[ZEMC]\nMONITOR1=1\nMONITOR2=1\n", 3, 3, {1, 2}},
        // A key for a monitor that is not there changes nothing.
        {2, "[ZEMC]\nMONITOR2=1\n", 2, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        SetMonitorCount(c.monitors);
        WriteZureIni(c.ini);
        // The factory outlives the cases and owns the windows, so those of the previous case are
        // dropped here, when the holder that pointed to them is gone.
        m_factory->windows.clear();
        CAppcHolder holder(&m_environment);
        CAppcGui* gui = holder.GetAppc()->GetGui();
        ASSERT_TRUE(holder.Init());
        EXPECT_TRUE(gui->CreateMonitors());
        EXPECT_EQ(gui->GetSurfaceCount(), c.surfaceCount);
        EXPECT_EQ(gui->GetMonitorCount(), c.monitorCount);
        EXPECT_EQ(gui->GetSurface(0), gui->GetDisplay()->GetSurface());
        EXPECT_EQ(gui->GetMonitorWindow(0), gui->GetMainDialog());
        ASSERT_EQ(m_factory->windows.size(), c.windowed.size());
        // k counts windows in the order they were made and i is the monitor number. With only
        // monitor 2 windowed, k is 0 and i is 2.
        for (size_t k = 0; k < c.windowed.size(); ++k) {
            const int i = c.windowed[k];
            EXPECT_EQ(m_factory->windows[k]->monitor, i);
            EXPECT_EQ(gui->GetSurface(i), &m_factory->windows[k]->surface);
            EXPECT_EQ(gui->GetMonitorWindow(i), m_factory->windows[k].get());
        }
        // Monitors without a window keep their place as null entries, so an index into the list is
        // still the monitor's number.
        for (int i = 1; i < c.surfaceCount; ++i) {
            const bool windowed = std::find(c.windowed.begin(), c.windowed.end(), i) != c.windowed.end();
            if (!windowed) {
                EXPECT_EQ(gui->GetSurface(i), nullptr);
                EXPECT_EQ(gui->GetMonitorWindow(i), nullptr);
            }
        }
        // Indexes outside the list give null, on both sides.
        EXPECT_EQ(gui->GetSurface(-1), nullptr);
        EXPECT_EQ(gui->GetSurface(c.surfaceCount), nullptr);
        EXPECT_EQ(gui->GetMonitorWindow(c.surfaceCount), nullptr);
        EXPECT_TRUE(gui->Stop());
        EXPECT_TRUE(holder.Uninit());
    }
}

// With three monitors and only MONITOR2=1, the one window belongs to monitor 2. A spot monitor of
// 2 therefore finds its surface, while 1, 7 and -1 lead to the display node's own surface.
TEST_F(GuiNodeTest, SpotSurfaceFallsBackToTheMainSurface)
{
    struct Case {
        const char* ini;
        int windowOf; // monitor whose window's surface is expected, -1 for the main one
    };
    const Case cases[] = {
        {"[ZEMC]\nMONITOR2=1\ndisplay.spot_monitor.monitor=2\n", 2},
        {"[ZEMC]\nMONITOR2=1\ndisplay.spot_monitor.monitor=1\n", -1}, // no window there
        {"[ZEMC]\nMONITOR2=1\ndisplay.spot_monitor.monitor=7\n", -1}, // no such monitor
        {"[ZEMC]\nMONITOR2=1\ndisplay.spot_monitor.monitor=-1\n", -1},
    };
    SetMonitorCount(3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        WriteZureIni(c.ini);
        m_factory->windows.clear();
        CAppcHolder holder(&m_environment);
        CAppcGui* gui = holder.GetAppc()->GetGui();
        ASSERT_TRUE(holder.Init());
        ASSERT_TRUE(gui->CreateMonitors());
        // In the fallback the surface and the spot settings both come from the display node, so
        // the two stay a pair.
        if (c.windowOf < 0) {
            EXPECT_EQ(gui->GetSpotSurface(), gui->GetDisplay()->GetSurface());
            EXPECT_EQ(gui->GetSpotSettings(), gui->GetDisplay()->GetSpotMonitor());
        } else {
            ASSERT_EQ(m_factory->windows.size(), 1u);
            EXPECT_EQ(gui->GetSpotSurface(), &m_factory->windows[0]->surface);
        }
        EXPECT_TRUE(holder.Uninit());
    }
}

// The active monitor starts at 0, so setting 0 first is no change. The index is not checked
// against the monitor list: 2 is stored and announced although it has no surface, so callers of
// GetActiveSurface must expect null.
TEST_F(GuiNodeTest, SetActiveMonitorFiresOnlyOnChange)
{
    CAppcHolder holder(&m_environment);
    CAppcGui* gui = holder.GetAppc()->GetGui();
    CFireCounter fires(gui->GetActiveMonitorNotify());
    gui->SetActiveMonitor(0);
    EXPECT_EQ(fires.Count(), 0);
    gui->SetActiveMonitor(2);
    EXPECT_EQ(fires.Count(), 1);
    EXPECT_EQ(gui->GetActiveMonitor(), 2);
    EXPECT_EQ(gui->GetActiveSurface(), nullptr); // no such entry
    gui->SetActiveMonitor(2);
    EXPECT_EQ(fires.Count(), 1);
    gui->SetActiveMonitor(0);
    EXPECT_EQ(fires.Count(), 2);
}

TEST_F(GuiNodeTest, SettingsPassesReadTheirOwnValues)
{
    // Stored: a language in the regional values, a button table in set 0.
    SaveRegionalLanguage(4);
    {
        CRegStorage store(kSet0ButtonKey);
        // Record 3 holds enabled 1, connection 9 and number 17, which differ from the button's
        // defaults of connection 0 and number 3. A pass that skips the tables therefore shows.
        const std::vector<BYTE> table = ButtonTable(192, 3, 1, 9, 17);
        ASSERT_TRUE(store.WriteBinary("output_btn", table.data(), 192));
        ASSERT_TRUE(store.WriteDword("watch_motion", 5));
    }
    struct Case {
        const char16_t* path;
        bool dome;
        bool regional;
        bool buttons;
    };
    const Case cases[] = {
        {u"\\gui", true, true, false},
        {u"set000\\gui", false, false, true},
        {u"Set000\\gui", true, true, false}, // another case: not a settings set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToAnsi(c.path));
        // The fake dome input writes into this log by reference and the log outlives each holder,
        // so the counts of the previous case must be cleared.
        m_dome = {};
        CAppcHolder holder(&m_environment);
        CAppcGui* gui = holder.GetAppc()->GetGui();
        ASSERT_NE(gui->GetDomeControlInput(), nullptr);
        gui->Load(c.path);
        EXPECT_EQ(m_dome.exchanges, c.dome ? 1 : 0);
        if (c.dome)
            EXPECT_EQ(m_dome.lastMode, CStorage::kModeRead);
        // A language of 0 means the stored 4 was not read: the pass over a settings set leaves the
        // regional values at their defaults.
        EXPECT_EQ(gui->GetRegionalSettings().GetLanguage(), c.regional ? 4 : 0);
        EXPECT_EQ(gui->GetButtonSettings().GetOutputButtonConnection(3), c.buttons ? 9 : 0);
        EXPECT_EQ(gui->GetButtonSettings().GetOutputButtonNumber(3), c.buttons ? 17 : 3);
        // The stored 5 comes back as TRUE, which is 1, so any number other than that read from the
        // registry is not handed out as it is.
        EXPECT_EQ(gui->GetButtonSettings().GetWatchMotion(), c.buttons ? TRUE : FALSE);
    }
}

// In a table of the right length, connections are held to 0..63 and numbers to 0..31: 70 becomes
// 63, -3 becomes 0 and 32 becomes 31. The enabled value is not clamped, so 7 and -1 come back
// unchanged.
TEST_F(GuiNodeTest, ButtonTablesAreClampedAndRefusedWhenNotOneTableLong)
{
    struct Case {
        int length;
        int enabled, connection, number;
        bool accepted;
        int wantConnection, wantNumber;
    };
    const Case cases[] = {
        {192, 7, 70, -3, true, 63, 0},
        {192, 0, -5, 32, true, 0, 31},
        {192, -1, 12, 30, true, 12, 30},
        // Any other length is refused whole: the defaults (button 3: enabled,
        // connection 0, number 3) stay, and the log says why.
        {191, 7, 9, 9, false, 0, 3},
        {193, 7, 9, 9, false, 0, 3},
        {12, 7, 9, 9, false, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        {
            CRegStorage store(kSet0ButtonKey);
            const std::vector<BYTE> table = ButtonTable(c.length, 3, c.enabled, c.connection, c.number);
            ASSERT_TRUE(store.WriteBinary("input_btn", table.data(), static_cast<DWORD>(table.size())));
        }
        // Capturing starts after the table is written, so the text looked for below can only come
        // from the load.
        CLogCapture log;
        CIoButtonSettings buttons;
        buttons.Load(kSet0ButtonKey);
        EXPECT_EQ(buttons.GetInputEnabled(3), c.accepted ? c.enabled : 1);
        EXPECT_EQ(buttons.GetInputServer(3), c.wantConnection);
        EXPECT_EQ(buttons.GetInputNumber(3), c.wantNumber);
        // Button 15 has number 15 in an accepted table and by default, so this holds in every
        // case, including the short tables that lack a whole record 15.
        EXPECT_EQ(buttons.GetInputNumber(15), 15);
        // The message must appear exactly when the table is refused; an accepted one leaves no
        // such line.
        EXPECT_EQ(log.Contains("\"input_btn\" of " + std::to_string(c.length) + " bytes"), !c.accepted);
        // The other table was never stored: untouched and nothing logged.
        EXPECT_EQ(buttons.GetOutputButtonNumber(3), 3);
        EXPECT_FALSE(log.Contains("output_btn"));
    }
}

TEST_F(GuiNodeTest, ButtonSettingsRoundTripThroughTheSetPass)
{
    CAppcHolder holder(&m_environment);
    CIoButtonSettings& buttons = holder.GetAppc()->GetGui()->GetButtonSettings();
    buttons.SetOutputButtonEnabled(0, 0);
    buttons.SetOutputButtonConnection(15, 62);
    buttons.SetOutputButtonNumber(15, 30);
    buttons.SetInputButtonConnection(1, 5);
    buttons.SetInputButtonNumber(1, 6);
    buttons.SetInputButtonEnabled(2, 0);
    buttons.SetWatchMotion(TRUE);
    buttons.SetOutputButtonNumber(16, 1); // outside the table: nothing
    EXPECT_EQ(buttons.GetOutputButtonNumber(16), 0);
    ASSERT_TRUE(holder.SaveSettingsSet(0));
    // The default pass does not write the buttons.
    ASSERT_TRUE(holder.SaveDefaultSettings());

    // A second holder starts from defaults, so the values checked below must have come through the
    // registry and not from the first holder's memory.
    CAppcHolder second(&m_environment);
    CIoButtonSettings& loaded = second.GetAppc()->GetGui()->GetButtonSettings();
    second.LoadSettingsSet(0);
    EXPECT_EQ(loaded.GetOutputEnabled(0), 0);
    EXPECT_EQ(loaded.GetOutputButtonConnection(15), 62);
    EXPECT_EQ(loaded.GetOutputButtonNumber(15), 30);
    EXPECT_EQ(loaded.GetInputServer(1), 5);
    EXPECT_EQ(loaded.GetInputNumber(1), 6);
    EXPECT_EQ(loaded.GetInputEnabled(2), 0);
    // Input 3 was never changed; it shows that switching off input 2 did not spill into the next
    // record.
    EXPECT_EQ(loaded.GetInputEnabled(3), 1);
    EXPECT_EQ(loaded.GetWatchMotion(), TRUE);

    CRegStorage store(kSet0ButtonKey);
    // Larger than a table, so a save that wrote too much would show in count instead of just
    // failing to fit.
    BYTE raw[200] = {};
    DWORD count = 0;
    ASSERT_TRUE(store.ReadBinary("output_btn", raw, sizeof raw, &count));
    EXPECT_EQ(count, 192u);
    // Record 15 starts at byte 180 and its connection at 184, where the 62 set above must stand in
    // little-endian order.
    EXPECT_EQ(GetLe(raw + 12 * 15 + 4, 4), 62u);
    DWORD watch = 0;
    ASSERT_TRUE(store.ReadDword("watch_motion", &watch));
    EXPECT_EQ(watch, 1u);
}

// Date and time share one notification and language has its own. Setting a value it already has
// fires nothing, so the date change and the first of the two equal time changes give a format
// count of 2.
TEST_F(GuiNodeTest, RegionalSettingsFireOnChangeAndLoadSilently)
{
    CRegionalSettings regional;
    CFireCounter format(regional.GetFormatNotify());
    CFireCounter language(regional.GetLanguageNotify());
    regional.SetLanguage(0);
    regional.SetDate(0);
    regional.SetTime(0);
    EXPECT_EQ(format.Count() + language.Count(), 0);
    regional.SetLanguage(3);
    regional.SetDate(2);
    regional.SetTime(1);
    regional.SetTime(1);
    EXPECT_EQ(language.Count(), 1);
    EXPECT_EQ(format.Count(), 2);
    regional.Save();

    CRegionalSettings other;
    CFireCounter otherFormat(other.GetFormatNotify());
    CFireCounter otherLanguage(other.GetLanguageNotify());
    // Loading changes all three values from 0 without firing, so code that needs to react to
    // loaded values cannot rely on these notifications.
    other.Load();
    EXPECT_EQ(other.GetLanguage(), 3);
    EXPECT_EQ(other.GetDate(), 2);
    EXPECT_EQ(other.GetTime(), 1);
    EXPECT_EQ(otherFormat.Count() + otherLanguage.Count(), 0);
}
