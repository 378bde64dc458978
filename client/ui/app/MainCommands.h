#pragma once
// The command table of the main window: every command id and the seven
// ranges, from whatever source (menu bar, cell menu, tray menu, tool
// buttons, corner button, accelerators, another window's WM_COMMAND), is
// decoded here once and handed to the one target that carries it out, after
// the settings guard for the guarded ones. The accelerator table 490 is
// data beside it.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/msg/Message.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class CDisplaySurface;
class QWidget;

// What the main window does for each command. The dialog implements it;
// tests put a recorder in its place.
class IMainCommandTarget {
public:
    virtual ~IMainCommandTarget() = default;

    // The settings guard: whether a protected settings window may open.
    virtual bool CheckSettingsAccess() = 0;
    // Whether the window that carries out the command exists in this build
    // (a command without it is offered grayed and does nothing).
    virtual bool IsAvailable(UINT id) = 0;

    virtual void ToggleRecord() = 0;
    virtual void CameraSettings() = 0;
    virtual void OpenArchiveSource() = 0;
    virtual void ProgramSettings() = 0;
    virtual void AddressBook() = 0;
    virtual void ConnectDialog() = 0;
    virtual void ConnectCommand() = 0;
    virtual void StartArchiveTool() = 0;
    virtual void Exit() = 0;
    virtual void ToggleMenu() = 0;
    virtual void ToggleDomePanel() = 0;
    virtual void ToggleExtensionView() = 0;
    virtual void TogglePhotosPanel() = 0;
    virtual void ShowAlarmInputList() = 0;
    virtual void ToggleEventsPanel() = 0;
    virtual void DomeSettings() = 0;
    virtual void ToggleSpotMonitor() = 0;
    virtual void Minimize() = 0;
    virtual void Snapshot() = 0;
    virtual void SetDisplayMode(int mode) = 0;
    virtual void ToggleOnTop() = 0;
    virtual void ToggleMenuShown() = 0;
    virtual void ShowHideAll() = 0;
    virtual void StartLocalArchive() = 0;
    virtual void StartPathArchive() = 0;
    virtual void InputSettings() = 0;
    virtual void EventSettings() = 0;
    virtual void Disconnect() = 0;
    virtual void VolumeControl() = 0;
    virtual void LayoutManager() = 0;
    virtual void SaveSettings() = 0;
    virtual void ConnectionList() = 0;
    virtual void About() = 0;
    virtual void InputButtons() = 0;
    virtual void OutputButtons() = 0;
    virtual void ToggleNetworkOption() = 0;
    virtual void Help() = 0;
    virtual void ExtensionTool() = 0;
    virtual void ExtensionEdit() = 0;
    virtual void Microphone() = 0;
    virtual void SetButtonSize(int size) = 0;
    virtual void ToggleSynoptic() = 0;
    virtual void SetPictureFormat(int format) = 0;

    // Ranges; connection is 0..63, camera 0..2047.
    virtual void StartRemoteArchive(int connection) = 0;
    virtual void ShowConnectionLayout(int connection) = 0;
    virtual void SelectSurfaceLayout(int layout) = 0;
    virtual void ShowSavedLayout(int index) = 0;
    virtual void SwitchSoundChannel(int connection, int channel) = 0;
    virtual void SwitchOutput(int connection, int output) = 0;
    virtual void SetCamera(int camera) = 0;
};

class CMainCommands {
public:
    explicit CMainCommands(IMainCommandTarget* target) : m_pTarget(target) {}

    // Carries the command out; false for an id the table does not know, an
    // unavailable command, a refused guard or a range index out of bounds.
    bool Execute(UINT id);
    // Whether a menu offers the command enabled.
    bool IsEnabled(UINT id) const;
    static bool IsKnown(UINT id);
    static bool IsGuarded(UINT id);

private:
    IMainCommandTarget* m_pTarget;
};

// Accelerator table 490 (all with Ctrl): Qt key code -> command id.
struct CAccelerator {
    int key;
    UINT id;
};
const std::vector<CAccelerator>& GetAcceleratorTable();
// The command of Ctrl + key; 0 for none. Other modifiers than Ctrl match
// nothing.
UINT FindAccelerator(int key, bool ctrl, bool shift, bool alt);
// The same for a key message of another window (WM_KEYDOWN or WM_SYSKEYDOWN
// with a virtual key), the modifiers as GetKeyState reports them while the
// message is handled; 0 for none and for every other message.
UINT FindAcceleratorForMessage(const MSG& msg);

// The manual: folder/manual/manual_c_<language>.pdf, or manual_c.pdf when a
// language has none of its own.
std::string GetManualPath(const std::string& programFolder, const std::string& languageCode);

// The view a camera takes when it is put into another cell: the first of
// views 0..4 that no visible cell of the surface's layout shows it in
// (view 4 when all are taken).
int ChooseCameraView(const CDisplaySurface& surface, int camera);
// The same walk over any layout: cellAt(position) -> {camera, view},
// visible(camera, view) whether that cell takes room on the surface.
int ChooseCameraView(const std::function<std::pair<int, int>(int position)>& cellAt,
                     const std::function<bool(int camera, int view)>& visible, int camera);

// Show/Hide of the tray: decided once from the first window (the main one):
// visible hides every window, hidden shows them all. Null windows (a
// monitor without a window) are skipped.
void ShowHideMonitorWindows(const std::vector<QWidget*>& windows);
