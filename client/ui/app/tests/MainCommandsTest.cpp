/*
 * Checks how numeric command ids become calls on IMainCommandTarget, together with the helpers
 * around them: accelerators, the manual's path, the choice of a camera view, and showing or hiding
 * the monitor windows. A recording target turns each action into a text, so a table of ids and
 * expected texts describes the dispatch. Execute is expected to reject unknown ids and missing
 * windows first, then to ask the settings guard where the command needs it, and only then to call
 * the action. The helpers are tested directly, without a main window.
 */
#include "client/ui/app/MainCommands.h"

#include "framework/ZureIni.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <set>

namespace {

// Records each call as a text.
class RecordingTarget final : public IMainCommandTarget {
public:
    std::vector<std::string> calls;
    // The answer given to the guard's question; false plays an operator who is refused.
    bool guard = true;
    std::set<UINT> unavailable;
    // Counts refused questions as well, so a test can tell a guard that said no from one that was
    // not asked.
    int guardAsked = 0;

    bool CheckSettingsAccess() override
    {
        ++guardAsked;
        return guard;
    }
    bool IsAvailable(UINT id) override { return !unavailable.count(id); }

    // The text is the method's name, followed by its arguments in decimal with one blank before
    // each. The tables below compare it literally, so a change of this form has to be made in both
    // places.
    void Call(std::string text) { calls.push_back(std::move(text)); }
    void ToggleRecord() override { Call("ToggleRecord"); }
    void CameraSettings() override { Call("CameraSettings"); }
    void OpenArchiveSource() override { Call("OpenArchiveSource"); }
    void ProgramSettings() override { Call("ProgramSettings"); }
    void AddressBook() override { Call("AddressBook"); }
    void ConnectDialog() override { Call("ConnectDialog"); }
    void ConnectCommand() override { Call("ConnectCommand"); }
    void StartArchiveTool() override { Call("StartArchiveTool"); }
    void Exit() override { Call("Exit"); }
    void ToggleMenu() override { Call("ToggleMenu"); }
    void ToggleDomePanel() override { Call("ToggleDomePanel"); }
    void ToggleExtensionView() override { Call("ToggleExtensionView"); }
    void TogglePhotosPanel() override { Call("TogglePhotosPanel"); }
    void ShowAlarmInputList() override { Call("ShowAlarmInputList"); }
    void ToggleEventsPanel() override { Call("ToggleEventsPanel"); }
    void DomeSettings() override { Call("DomeSettings"); }
    void ToggleSpotMonitor() override { Call("ToggleSpotMonitor"); }
    void Minimize() override { Call("Minimize"); }
    void Snapshot() override { Call("Snapshot"); }
    void SetDisplayMode(int mode) override { Call("SetDisplayMode " + std::to_string(mode)); }
    void ToggleOnTop() override { Call("ToggleOnTop"); }
    void ToggleMenuShown() override { Call("ToggleMenuShown"); }
    void ShowHideAll() override { Call("ShowHideAll"); }
    void StartLocalArchive() override { Call("StartLocalArchive"); }
    void StartPathArchive() override { Call("StartPathArchive"); }
    void InputSettings() override { Call("InputSettings"); }
    void EventSettings() override { Call("EventSettings"); }
    void Disconnect() override { Call("Disconnect"); }
    void VolumeControl() override { Call("VolumeControl"); }
    void LayoutManager() override { Call("LayoutManager"); }
    void SaveSettings() override { Call("SaveSettings"); }
    void ConnectionList() override { Call("ConnectionList"); }
    void About() override { Call("About"); }
    void InputButtons() override { Call("InputButtons"); }
    void OutputButtons() override { Call("OutputButtons"); }
    void ToggleNetworkOption() override { Call("ToggleNetworkOption"); }
    void Help() override { Call("Help"); }
    void ExtensionTool() override { Call("ExtensionTool"); }
    void ExtensionEdit() override { Call("ExtensionEdit"); }
    void Microphone() override { Call("Microphone"); }
    void SetButtonSize(int size) override { Call("SetButtonSize " + std::to_string(size)); }
    void ToggleSynoptic() override { Call("ToggleSynoptic"); }
    void SetPictureFormat(int format) override { Call("SetPictureFormat " + std::to_string(format)); }
    void StartRemoteArchive(int c) override { Call("StartRemoteArchive " + std::to_string(c)); }
    void ShowConnectionLayout(int c) override { Call("ShowConnectionLayout " + std::to_string(c)); }
    void SelectSurfaceLayout(int i) override { Call("SelectSurfaceLayout " + std::to_string(i)); }
    void ShowSavedLayout(int k) override { Call("ShowSavedLayout " + std::to_string(k)); }
    void SwitchSoundChannel(int c, int j) override
    {
        Call("SwitchSoundChannel " + std::to_string(c) + " " + std::to_string(j));
    }
    void SwitchOutput(int c, int j) override { Call("SwitchOutput " + std::to_string(c) + " " + std::to_string(j)); }
    void SetCamera(int camera) override { Call("SetCamera " + std::to_string(camera)); }
};

// One id with its expected effect. Several ids may share an action: 1001 and 32804 both give
// CameraSettings, and each needs a row of its own.
struct CommandCase {
    UINT id;
    const char* call; // empty: the command does nothing
    // True if Execute must ask CheckSettingsAccess before it acts; IsGuarded has to give the same
    // answer.
    bool guarded;
};

// Holds the single ids only; those that carry an index are tested as ranges further down. The
// refusal test walks this table too, so a new guarded row is covered by both.
const CommandCase kCommands[] = {
    {1000, "ToggleRecord", false},        {1001, "CameraSettings", true},
    {32804, "CameraSettings", true},      {1002, "OpenArchiveSource", false},
    {32801, "OpenArchiveSource", false},  {1005, "ProgramSettings", true},
    {33055, "ProgramSettings", true},     {1027, "AddressBook", true},
    {32812, "AddressBook", true},         {1057, "ConnectDialog", false},
    {32835, "ConnectDialog", false},      {32849, "ConnectCommand", false},
    {1088, "StartArchiveTool", false},    {32803, "StartArchiveTool", false},
    {1141, "Exit", false},                {32774, "Exit", false},
    {32826, "Exit", false},               {32836, "Exit", false},
    {2000, "ToggleMenu", false},          {11000, "ToggleDomePanel", false},
    {32808, "ToggleDomePanel", false},    {11001, "ToggleExtensionView", false},
    {33085, "ToggleExtensionView", false}, {11002, "TogglePhotosPanel", false},
    {33098, "TogglePhotosPanel", false},  {11003, "ShowAlarmInputList", false},
    {33007, "ShowAlarmInputList", false}, {11004, "ToggleEventsPanel", false},
    {32845, "ToggleEventsPanel", false},  {11121, "DomeSettings", true},
    {32811, "DomeSettings", true},        {22000, "ToggleSpotMonitor", false},
    {32773, "Minimize", false},           {32791, "Snapshot", false},
    {32792, "SetDisplayMode 0", false},   {32793, "SetDisplayMode 1", false},
    {32794, "SetDisplayMode 2", false},   {32795, "ToggleOnTop", false},
    {32824, "ToggleMenuShown", false},    {32825, "ShowHideAll", false},
    {32837, "StartLocalArchive", false},  {32838, "StartPathArchive", false},
    {32841, "InputSettings", true},       {32844, "EventSettings", true},
    {32846, "Disconnect", false},         {33045, "Disconnect", false},
    {32848, "VolumeControl", false},      {32853, "LayoutManager", false},
    {32854, "SaveSettings", false},       {32856, "ConnectionList", true},
    {32893, "About", false},              {33003, "InputButtons", true},
    {33004, "OutputButtons", true},       {33044, "ToggleNetworkOption", false},
    {33059, "Help", false},               {33083, "ExtensionTool", false},
    {33086, "ExtensionEdit", true},       {33089, "", false},
    {33101, "", false},                   {33090, "Microphone", true},
    {33094, "SetButtonSize 0", false},    {33095, "SetButtonSize 1", false},
    {33096, "SetButtonSize 2", false},    {33099, "ToggleSynoptic", false},
    {34003, "SetPictureFormat 0", false}, {34004, "SetPictureFormat 1", false},
    {34005, "SetPictureFormat 2", false},
};

TEST(MainCommands, EachIdCallsItsAction)
{
    for (const auto& c : kCommands) {
        // A fresh target for each id keeps the recorded calls and the guard count from adding up
        // over the loop.
        RecordingTarget target;
        CMainCommands commands(&target);
        // The result tells that the id was handled, not that an action ran: 33089 and 33101 return
        // true and call nothing.
        EXPECT_TRUE(commands.Execute(c.id)) << c.id;
        // An empty text has to become an empty list; a list holding one empty string would not
        // equal a target without calls.
        const std::vector<std::string> expected = *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{};
        EXPECT_EQ(target.calls, expected) << c.id;
        // Exactly one question for a guarded command, so that the operator is not asked twice, and
        // none for the others.
        EXPECT_EQ(target.guardAsked, c.guarded ? 1 : 0) << c.id;
        EXPECT_EQ(CMainCommands::IsGuarded(c.id), c.guarded) << c.id;
    }
}

TEST(MainCommands, RefusedGuardAndMissingWindowDoNothing)
{
    for (const auto& c : kCommands) {
        // Only guarded commands can be refused; the others would run in spite of the guard's
        // answer.
        if (!c.guarded)
            continue;
        RecordingTarget target;
        target.guard = false;
        CMainCommands commands(&target);
        EXPECT_FALSE(commands.Execute(c.id)) << c.id;
        EXPECT_TRUE(target.calls.empty()) << c.id;
    }
    // A command whose window is missing is grayed and does nothing, not
    // even the guard's question.
    RecordingTarget target;
    // One id of each sort: 32812 is guarded, 32849 is not. The count of zero below therefore shows
    // that availability is checked before the guard, and a grayed command raises no question.
    target.unavailable = {32812, 32849};
    CMainCommands commands(&target);
    EXPECT_FALSE(commands.IsEnabled(32812));
    EXPECT_FALSE(commands.Execute(32812));
    EXPECT_FALSE(commands.Execute(32849));
    EXPECT_EQ(target.guardAsked, 0);
    EXPECT_TRUE(target.calls.empty());
    EXPECT_TRUE(commands.IsEnabled(32774));
    // Ids outside the table, the dead accelerators among them.
    for (UINT id : {0u, 1u, 999u, 32847u, 33008u, 48999u, 61000u}) {
        // Zero is also what FindAccelerator returns for no match, so its result can go straight to
        // Execute. 48999 lies just below the first archive id, 49000, and 61000 just above the
        // last id tried in the range test.
        EXPECT_FALSE(CMainCommands::IsKnown(id)) << id;
        EXPECT_FALSE(commands.Execute(id)) << id;
    }
    EXPECT_TRUE(target.calls.empty());
}

// For sounds and outputs the offset from the range's first id is 32 x connection + channel. Id
// 52167 has offset 167, and 167 / 32 = 5 with remainder 7, so it switches channel 7 of connection
// 5. Connections end at 63, which makes 63 x 32 + 31 = 2047 the last valid offset, although the id
// ranges go on beyond it.
TEST(MainCommands, RangesDecodeTheirIndexAndStopAtTheLastConnection)
{
    // An empty text marks an id that must cause no call. The pairs sit on both sides of each
    // limit, such as 51063 for connection 63 and 51064 for none.
    const std::pair<UINT, const char*> cases[] = {
        {49000, "StartRemoteArchive 0"},     {49063, "StartRemoteArchive 63"},
        {51000, "ShowConnectionLayout 0"},   {51063, "ShowConnectionLayout 63"},
        {51064, ""},                         {51099, ""},
        {51100, "SelectSurfaceLayout 0"},    {51107, "SelectSurfaceLayout 7"},
        {51200, "ShowSavedLayout 0"},        {51299, "ShowSavedLayout 99"},
        {52000, "SwitchSoundChannel 0 0"},   {52000 + 32 * 5 + 7, "SwitchSoundChannel 5 7"},
        {52000 + 2047, "SwitchSoundChannel 63 31"},
        // 52000 + 32 x 64 and up would be connections 64..93.
        {52000 + 2048, ""},                  {54999, ""},
        {55000 + 32 * 2 + 3, "SwitchOutput 2 3"}, {55000 + 2047, "SwitchOutput 63 31"},
        {55000 + 2048, ""},                  {57999, ""},
        {58000, "SetCamera 0"},              {58000 + 2047, "SetCamera 2047"},
        {58000 + 2048, ""},                  {60999, ""},
    };
    for (const auto& [id, call] : cases) {
        RecordingTarget target;
        CMainCommands commands(&target);
        // The result is not compared; for ids past the last connection this test only requires
        // that no action runs.
        commands.Execute(id);
        const std::vector<std::string> expected = *call ? std::vector<std::string>{call} : std::vector<std::string>{};
        EXPECT_EQ(target.calls, expected) << id;
    }
}

TEST(MainCommands, AcceleratorTable)
{
    const std::pair<int, UINT> cases[] = {
        {Qt::Key_F, 32793}, {Qt::Key_N, 32792}, {Qt::Key_P, 32794}, {Qt::Key_U, 32824}, {Qt::Key_T, 32795},
        {Qt::Key_S, 32791}, {Qt::Key_C, 32849}, {Qt::Key_X, 32774}, {Qt::Key_M, 32773}, {Qt::Key_F2, 32847},
        {Qt::Key_V, 32848}, {Qt::Key_O, 33044}, {Qt::Key_A, 32837}, {Qt::Key_D, 32808}, {Qt::Key_E, 33008},
        {Qt::Key_H, 33059}, {Qt::Key_B, 0},     {Qt::Key_F1, 0},
    };
    // The three flags are Ctrl, Shift and Alt in that order. Ctrl+B and Ctrl+F1 stand in the list
    // as keys without an entry and must give 0.
    for (const auto& [key, id] : cases)
        EXPECT_EQ(FindAccelerator(key, true, false, false), id) << key;
    // The list above has 16 keys with an id, so the size check reveals an entry added to the table
    // but not to this test.
    EXPECT_EQ(GetAcceleratorTable().size(), 16u);
    // The modifiers must match exactly: Ctrl+X exits, so a plain X or a combination with a further
    // modifier must not.
    EXPECT_EQ(FindAccelerator(Qt::Key_X, false, false, false), 0u) << "without Ctrl";
    EXPECT_EQ(FindAccelerator(Qt::Key_X, true, true, false), 0u) << "Ctrl+Shift";
    EXPECT_EQ(FindAccelerator(Qt::Key_X, true, false, true), 0u) << "Ctrl+Alt";

    // Ctrl+F2 and Ctrl+E lead to ids without an action.
    RecordingTarget target;
    CMainCommands commands(&target);
    EXPECT_FALSE(commands.Execute(FindAccelerator(Qt::Key_F2, true, false, false)));
    EXPECT_FALSE(commands.Execute(FindAccelerator(Qt::Key_E, true, false, false)));
    EXPECT_TRUE(target.calls.empty());
}

TEST(MainCommands, ManualOfTheLanguageOrTheCommonOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string root = folder.path().toStdString();
    // QFile creates the file but not its folder, so the folder has to exist before the open below.
    ASSERT_TRUE(QDir(folder.path()).mkdir("manual"));
    QFile de(folder.path() + "/manual/manual_c_de.pdf");
    // Opening for writing is enough to create the file. It stays empty, since the choice depends
    // on its presence and not on its content.
    ASSERT_TRUE(de.open(QIODevice::WriteOnly));
    de.close();
    EXPECT_EQ(GetManualPath(root, "de"), root + "/manual/manual_c_de.pdf");
    // No French manual exists, so the common path comes back. That file was not created either:
    // the fallback is returned without a check that it exists.
    EXPECT_EQ(GetManualPath(root, "fr"), root + "/manual/manual_c.pdf");
    EXPECT_EQ(GetManualPath(root, ""), root + "/manual/manual_c.pdf");
}

TEST(MainCommands, SetCameraTakesTheFirstFreeView)
{
    // Camera 9 fills views 0 and 1; view 3 sits in a cell that takes no room.
    std::vector<std::pair<int, int>> layout(64, {-1, 0});
    // Each cell is a pair of camera and view, and camera -1 marks an empty cell. Positions and
    // views are independent: position 5 holds view 3.
    layout[0] = {9, 0};
    layout[1] = {9, 1};
    layout[2] = {4, 2};
    layout[5] = {9, 3};
    auto cellAt = [&](int position) { return layout[static_cast<size_t>(position)]; };
    auto visible = [&](int, int view) { return view != 3; };
    // View 2 is on the layout, but for camera 4. Only cells of the requested camera count, so 2 is
    // the first free view for camera 9 and 0 is the first for camera 4.
    EXPECT_EQ(ChooseCameraView(cellAt, visible, 9), 2);
    EXPECT_EQ(ChooseCameraView(cellAt, visible, 4), 0);
    EXPECT_EQ(ChooseCameraView(cellAt, visible, 77), 0);
    // Gives camera 9 all views from 0 to 4 and leaves its earlier cells in place, so some views
    // occur twice. With each cell now reported visible, no view is free and the last one is
    // reused.
    for (int v = 0; v < 5; ++v)
        layout[static_cast<size_t>(10 + v)] = {9, v};
    EXPECT_EQ(ChooseCameraView(cellAt, [](int, int) { return true; }, 9), 4) << "all taken: view 4";
}

TEST(MainCommands, ShowHideDecidesFromTheMainWindowAndSkipsMissingOnes)
{
    QWidget main, second, third;
    main.show();
    // The second window starts hidden while the main one is visible. Toggling each window by
    // itself would show it here; the first entry's state must decide for all of them.
    second.hide();
    third.show();
    ShowHideMonitorWindows({&main, nullptr, &second, &third});
    EXPECT_FALSE(main.isVisible());
    EXPECT_FALSE(second.isVisible());
    EXPECT_FALSE(third.isVisible());

    third.show(); // a further monitor's window shown while the main one is hidden
    // The opposite case: the main window is hidden, so all are shown, and the third, already
    // visible, must stay so. The null entry stands for a missing window and is skipped both times.
    ShowHideMonitorWindows({&main, nullptr, &second, &third});
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(second.isVisible());
    EXPECT_TRUE(third.isVisible());
    // With an empty list there is no main window whose state could be read, so the call must
    // return before it looks at the first entry.
    ShowHideMonitorWindows({});
}

} // namespace
