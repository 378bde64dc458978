/*
 * Maps command ids to calls on an IMainCommandTarget and holds the helpers around them. Menus and
 * keys meet in the same ids: FindAcceleratorForMessage turns a key message into an id, and Execute
 * looks that id up in kTable, checks availability and the settings guard, and calls the handler.
 * IsKnown, IsGuarded and IsEnabled answer from the same table, so a new command needs just one
 * entry there. The remaining functions pick the manual, a free view for a camera, and whether the
 * monitor windows are shown or hidden.
 */
#include "client/ui/app/MainCommands.h"

#include "client/display/CameraView.h"
#include "client/display/DisplaySurface.h"
#include "framework/FileHandle.h"
#include "platform/msg/KeyState.h"
#include "platform/ui/VirtualKeys.h"

#include <QWidget>

#include <array>

namespace {

using Handler = void (*)(IMainCommandTarget&, int index);
using T = IMainCommandTarget;

// One id or an inclusive range of ids with its handler. The handlers are lambdas without captures,
// which convert to plain function pointers and let the table be constexpr.
struct Entry {
    UINT first;
    UINT last;
    // Execute runs the target's settings check before the handler when this is set.
    bool guarded;
    // The index counts from first: id 32793 in the range 32792 to 32794 gives 1, and id 52070
    // gives 70, which the sound handler splits into connection 2 and channel 6.
    Handler handler;
};

// Single commands (index 0) and then the ranges, whose index is the id
// minus the first id.
constexpr Entry kTable[] = {
    {1000, 1000, false, [](T& t, int) { t.ToggleRecord(); }},
    {1001, 1001, true, [](T& t, int) { t.CameraSettings(); }},
    {32804, 32804, true, [](T& t, int) { t.CameraSettings(); }},
    {1002, 1002, false, [](T& t, int) { t.OpenArchiveSource(); }},
    {32801, 32801, false, [](T& t, int) { t.OpenArchiveSource(); }},
    {1005, 1005, true, [](T& t, int) { t.ProgramSettings(); }},
    {33055, 33055, true, [](T& t, int) { t.ProgramSettings(); }},
    {1027, 1027, true, [](T& t, int) { t.AddressBook(); }},
    {32812, 32812, true, [](T& t, int) { t.AddressBook(); }},
    {1057, 1057, false, [](T& t, int) { t.ConnectDialog(); }},
    {32835, 32835, false, [](T& t, int) { t.ConnectDialog(); }},
    {32849, 32849, false, [](T& t, int) { t.ConnectCommand(); }},
    {1088, 1088, false, [](T& t, int) { t.StartArchiveTool(); }},
    {32803, 32803, false, [](T& t, int) { t.StartArchiveTool(); }},
    {1141, 1141, false, [](T& t, int) { t.Exit(); }},
    {32774, 32774, false, [](T& t, int) { t.Exit(); }},
    {32826, 32826, false, [](T& t, int) { t.Exit(); }},
    {32836, 32836, false, [](T& t, int) { t.Exit(); }},
    {2000, 2000, false, [](T& t, int) { t.ToggleMenu(); }},
    {11000, 11000, false, [](T& t, int) { t.ToggleDomePanel(); }},
    {32808, 32808, false, [](T& t, int) { t.ToggleDomePanel(); }},
    {11001, 11001, false, [](T& t, int) { t.ToggleExtensionView(); }},
    {33085, 33085, false, [](T& t, int) { t.ToggleExtensionView(); }},
    {11002, 11002, false, [](T& t, int) { t.TogglePhotosPanel(); }},
    {33098, 33098, false, [](T& t, int) { t.TogglePhotosPanel(); }},
    {11003, 11003, false, [](T& t, int) { t.ShowAlarmInputList(); }},
    {33007, 33007, false, [](T& t, int) { t.ShowAlarmInputList(); }},
    {11004, 11004, false, [](T& t, int) { t.ToggleEventsPanel(); }},
    {32845, 32845, false, [](T& t, int) { t.ToggleEventsPanel(); }},
    {11121, 11121, true, [](T& t, int) { t.DomeSettings(); }},
    {32811, 32811, true, [](T& t, int) { t.DomeSettings(); }},
    {22000, 22000, false, [](T& t, int) { t.ToggleSpotMonitor(); }},
    {32773, 32773, false, [](T& t, int) { t.Minimize(); }},
    {32791, 32791, false, [](T& t, int) { t.Snapshot(); }},
    {32792, 32794, false, [](T& t, int i) { t.SetDisplayMode(i); }},
    {32795, 32795, false, [](T& t, int) { t.ToggleOnTop(); }},
    {32824, 32824, false, [](T& t, int) { t.ToggleMenuShown(); }},
    {32825, 32825, false, [](T& t, int) { t.ShowHideAll(); }},
    {32837, 32837, false, [](T& t, int) { t.StartLocalArchive(); }},
    {32838, 32838, false, [](T& t, int) { t.StartPathArchive(); }},
    {32841, 32841, true, [](T& t, int) { t.InputSettings(); }},
    {32844, 32844, true, [](T& t, int) { t.EventSettings(); }},
    {32846, 32846, false, [](T& t, int) { t.Disconnect(); }},
    {33045, 33045, false, [](T& t, int) { t.Disconnect(); }},
    {32848, 32848, false, [](T& t, int) { t.VolumeControl(); }},
    {32853, 32853, false, [](T& t, int) { t.LayoutManager(); }},
    {32854, 32854, false, [](T& t, int) { t.SaveSettings(); }},
    {32856, 32856, true, [](T& t, int) { t.ConnectionList(); }},
    {32893, 32893, false, [](T& t, int) { t.About(); }},
    {33003, 33003, true, [](T& t, int) { t.InputButtons(); }},
    {33004, 33004, true, [](T& t, int) { t.OutputButtons(); }},
    {33044, 33044, false, [](T& t, int) { t.ToggleNetworkOption(); }},
    {33059, 33059, false, [](T& t, int) { t.Help(); }},
    {33083, 33083, false, [](T& t, int) { t.ExtensionTool(); }},
    {33086, 33086, true, [](T& t, int) { t.ExtensionEdit(); }},
    // No effect, but known: they stay enabled where a menu shows them.
    {33089, 33089, false, [](T&, int) {}},
    {33101, 33101, false, [](T&, int) {}},
    {33090, 33090, true, [](T& t, int) { t.Microphone(); }},
    {33094, 33096, false, [](T& t, int i) { t.SetButtonSize(i); }},
    {33099, 33099, false, [](T& t, int) { t.ToggleSynoptic(); }},
    {34003, 34005, false, [](T& t, int i) { t.SetPictureFormat(i); }},
    // Ranges. The sound, output and camera ranges are wider than the 64
    // connections of 32 items each: what lies beyond does nothing.
    {49000, 49063, false, [](T& t, int c) { t.StartRemoteArchive(c); }},
    {51000, 51099, false, [](T& t, int c) { if (c < 64) t.ShowConnectionLayout(c); }},
    {51100, 51199, false, [](T& t, int i) { t.SelectSurfaceLayout(i); }},
    {51200, 51299, false, [](T& t, int k) { t.ShowSavedLayout(k); }},
    {52000, 54999, false, [](T& t, int i) { if (i < kCameraCount) t.SwitchSoundChannel(i / 32, i % 32); }},
    {55000, 57999, false, [](T& t, int i) { if (i < kCameraCount) t.SwitchOutput(i / 32, i % 32); }},
    {58000, 60999, false, [](T& t, int i) { if (i < kCameraCount) t.SetCamera(i); }},
};

// The first match wins. The ranges do not overlap, so the order of the table does not matter; a
// new entry must keep it that way or it may hide another.
const Entry* Find(UINT id)
{
    for (const Entry& entry : kTable)
        if (id >= entry.first && id <= entry.last)
            return &entry;
    return nullptr;
}

} // namespace

bool CMainCommands::IsKnown(UINT id) { return Find(id) != nullptr; }

bool CMainCommands::IsGuarded(UINT id)
{
    const Entry* entry = Find(id);
    return entry && entry->guarded;
}

// Leaves the guard out on purpose of display: a guarded command shows as enabled, and the settings
// check comes only when it is executed.
bool CMainCommands::IsEnabled(UINT id) const
{
    return Find(id) && m_pTarget && m_pTarget->IsAvailable(id);
}

// True means that the handler was called, not that it had an effect: an id in the unused tail of a
// wide range also returns true.
bool CMainCommands::Execute(UINT id)
{
    const Entry* entry = Find(id);
    // Availability is tested before the guard, so no settings check is made for a command that
    // could not run anyway.
    if (!entry || !m_pTarget || !m_pTarget->IsAvailable(id))
        return false;
    if (entry->guarded && !m_pTarget->CheckSettingsAccess())
        return false;
    entry->handler(*m_pTarget, static_cast<int>(id - entry->first));
    return true;
}

const std::vector<CAccelerator>& GetAcceleratorTable()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<CAccelerator> table = {
        {Qt::Key_F, 32793},  {Qt::Key_N, 32792}, {Qt::Key_P, 32794}, {Qt::Key_U, 32824},
        {Qt::Key_T, 32795},  {Qt::Key_S, 32791}, {Qt::Key_C, 32849}, {Qt::Key_X, 32774},
        {Qt::Key_M, 32773},  {Qt::Key_F2, 32847}, {Qt::Key_V, 32848}, {Qt::Key_O, 33044},
        {Qt::Key_A, 32837},  {Qt::Key_D, 32808}, {Qt::Key_E, 33008}, {Qt::Key_H, 33059},
    };
    return table;
}

UINT FindAccelerator(int key, bool ctrl, bool shift, bool alt)
{
    // Every shortcut is Ctrl plus one key; with Shift or Alt held as well, nothing matches. The
    // result 0 means no command.
    if (!ctrl || shift || alt)
        return 0;
    for (const auto& accelerator : GetAcceleratorTable())
        if (accelerator.key == key)
            return accelerator.id;
    return 0;
}

// Finds the table key whose virtual key equals the message's wParam, then leaves the modifier rule
// to FindAccelerator. Ctrl+F gives 32793, which Execute turns into SetDisplayMode(1).
UINT FindAcceleratorForMessage(const MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return 0;
    // GetKeyState sets the high bit while a key is down, which makes the signed result negative.
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // A system key message counts as Alt held whatever the key state says, so it never yields a
    // command.
    const bool alt = msg.message == WM_SYSKEYDOWN || GetKeyState(VK_MENU) < 0;
    for (const auto& accelerator : GetAcceleratorTable())
        if (VirtualKeyFromQt(accelerator.key) == msg.wParam)
            return FindAccelerator(accelerator.key, ctrl, shift, alt);
    return 0;
}

std::string GetManualPath(const std::string& programFolder, const std::string& languageCode)
{
    const std::string own = programFolder + "/manual/manual_c_" + languageCode + ".pdf";
    // An empty code would name "manual_c_.pdf", so it goes straight to the general manual. That
    // path is returned without a look at the disk, so the caller may get a file that does not
    // exist.
    if (!languageCode.empty() && PathExists(own.c_str()))
        return own;
    return programFolder + "/manual/manual_c.pdf";
}

// Returns the lowest view number that no visible cell of this camera uses. If its visible cells
// hold views 0 and 2, the result is 1; cells of other cameras and hidden cells do not count. When
// every view is taken, the last one is reused.
int ChooseCameraView(const std::function<std::pair<int, int>(int position)>& cellAt,
                     const std::function<bool(int camera, int view)>& visible, int camera)
{
    std::array<bool, kViewCount> used{};
    for (int position = 0; position < kMaxCells; ++position) {
        const auto [cellCamera, view] = cellAt(position);
        // The range test guards the index into used and also keeps an invalid view from reaching
        // visible.
        if (cellCamera == camera && view >= 0 && view < kViewCount && visible(cellCamera, view))
            used[static_cast<size_t>(view)] = true;
    }
    for (int view = 0; view < kViewCount; ++view)
        if (!used[static_cast<size_t>(view)])
            return view;
    return kViewCount - 1;
}

// Feeds the search above from a real surface. The lambdas hold the surface by reference, which is
// enough because they are called only during this call.
int ChooseCameraView(const CDisplaySurface& surface, int camera)
{
    return ChooseCameraView(
        [&surface](int position) {
            const CameraView cell = surface.GetLayoutCell(position);
            return std::pair{cell.camera, cell.view};
        },
        [&surface](int c, int view) { return surface.IsCellVisible(c, view); }, camera);
}

void ShowHideMonitorWindows(const std::vector<QWidget*>& windows)
{
    // Calling front() on an empty vector is undefined, so this test has to come first.
    if (windows.empty())
        return;
    // The first window decides for all, so a mixed set ends up uniform: if it is visible all are
    // hidden, and if it is hidden or null all others are shown.
    const bool hide = windows.front() && windows.front()->isVisible();
    for (QWidget* window : windows) {
        if (!window)
            continue;
        if (hide)
            window->hide();
        else
            window->show();
    }
}
