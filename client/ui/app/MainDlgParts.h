/*
 * Carries out the main dialog's commands on behalf of its menu and command table, and lets the
 * window layout size and hide the menu bar. Both nested classes hold only a pointer to the dialog
 * and read its members at each call, so they can exist before the menu, surface or core does, but
 * must not be used after the dialog is gone. A command either works directly on those members,
 * goes to the dialog's own methods, or runs a handler that another part registered in
 * m_commandWindows. Those handlers are keyed by menu id, so tool-box ids are translated by
 * PluggedWindowId before a lookup.
 */
#pragma once
// The main dialog's private parts: the command target behind the command
// table and the menu bar's part in the window layout. Included only by the
// dialog's own sources.

#include "client/ui/app/MainDlg.h"

#include "client/ui/app/ArchivePrograms.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreAudio.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcCoreVideo.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/CameraSettings.h"
#include "client/core/ExtC.h"
#include "client/core/MultiServerConnector.h"
#include "client/core/NetworkModel.h"
#include "client/core/OutputState.h"
#include "client/display/DisplayLayout.h"
#include "client/display/DisplaySurface.h"
#include "client/display/LayoutList.h"
#include "client/display/SpotMonitor.h"
#include "client/dome/DomeControlInput.h"
#include "client/dome/ui/DomeDlg.h"
#include "client/ui/dialogs/camera/CamDlg.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/MenuState.h"
#include "client/ui/dialogs/photos/PhotoDlg.h"
#include "client/ui/main/QtMenu.h"
#include "controls/MessageBox.h"
#include "framework/Language.h"
#include "framework/ModuleManager.h"
#include "framework/SystemUtil.h"
#include "framework/ZureIni.h"
#include "platform/sys/PrivateProfile.h"

#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace maindlg {

// Commands whose windows other parts of the program bring in.
inline constexpr UINT kPluggedWindows[] = {
    1005, 33055,               // program settings
    1027, 32812,               // address book
    32856,                     // connection list
    32844,                     // server events settings
    33099,                     // synoptic table
    11000, 32808,              // dome panel
    11002, 33098,              // photos panel
    11003, 33007,              // alarm input list
    11004, 32845,              // events panel
    32841,                     // alarm input settings
    32853,                     // layout manager
    32893,                     // about box
    33003, 33004,              // input and output buttons
    33090,                     // microphone
    33094, 33095, 33096,       // watch window buttons
};

// The tool-box ids share the window of their menu command.
inline UINT PluggedWindowId(UINT id)
{
    // For example 11000 becomes 32808, the key under which the dome panel's handler is registered.
    // Ids without a twin come back unchanged, so a menu id can be passed through again without
    // harm.
    switch (id) {
    case 1005: return 33055;
    case 1027: return 32812;
    case 11000: return 32808;
    case 11002: return 33098;
    case 11003: return 33007;
    case 11004: return 32845;
    default: return id;
    }
}

// Takes the id as it arrives, before translation, which is why the table holds both ids of a pair.
// An id left out of the table is not checked for a registered handler in IsAvailable.
inline bool IsPlugged(UINT id)
{
    for (UINT plugged : kPluggedWindows)
        if (plugged == id)
            return true;
    return false;
}

// The desktop's mixer: "volume_control" of section "ZEMC" of zure.ini when
// set, else the first installed of the mixers and desktop sound settings
// below (a program on PATH); empty when there is none.
inline std::string MixerCommand()
{
    // A configured command longer than 511 characters is cut to fit, as the last byte is kept for
    // the terminating zero.
    char text[512] = {};
    GetPrivateProfileStringA("ZEMC", "volume_control", "", text, sizeof text,
                             GetProgramIniPath("zure.ini").c_str());
    // A configured command wins without a check that its program exists; a wrong one shows up only
    // when starting it fails.
    if (text[0] != 0)
        return text;
    // The order is the preference: the first entry found on PATH is taken.
    static const char* const kMixers[] = {
        "pavucontrol", "pavucontrol-qt", "gnome-control-center sound", "mate-volume-control",
        "kcmshell6 kcm_pulseaudio", "kcmshell5 kcm_pulseaudio", "xfce4-mixer",
    };
    for (const char* mixer : kMixers) {
        // Only the first word is looked up, since entries may carry arguments: for
        // "gnome-control-center sound" the search is for "gnome-control-center", yet the whole
        // string is returned.
        const QStringList words = QProcess::splitCommand(QString::fromLatin1(mixer));
        if (!QStandardPaths::findExecutable(words.front()).isEmpty())
            return mixer;
    }
    return {};
}

// True means the process was launched, not that its window appeared. It runs detached, so it keeps
// running when this program exits.
inline bool StartMixer(const std::string& command)
{
    // The split honours double quotes, so a configured program path with spaces works when it is
    // quoted.
    QStringList words = QProcess::splitCommand(QString::fromLocal8Bit(command.c_str()));
    // A command of blanks only yields no words, and takeFirst needs a non-empty list.
    if (words.isEmpty())
        return false;
    const QString program = words.takeFirst();
    return QProcess::startDetached(program, words);
}

} // namespace maindlg

// The bar's height and shown flag for the window layout.
class CZemora_CDlg::CMenuPart final : public IMainMenuPart {
public:
    explicit CMenuPart(CZemora_CDlg* owner) : m_owner(owner) {}
    void SetShown(BOOL shown) override
    {
        // Does nothing while there is no menu, so the layout may call it at any time.
        if (m_owner->m_pMainMenu)
            m_owner->m_pMainMenu->SetShown(shown);
    }
    // Without a menu view the height is 0, so the layout reserves no room for a bar.
    int GetHeight() override { return m_owner->m_pMenuView ? m_owner->m_pMenuView->GetHeight() : 0; }

private:
    CZemora_CDlg* m_owner;
};

// Runs the commands. Those that need a missing part of the tree mostly return without effect, so a
// command arriving while its target is absent is harmless; IsAvailable tells beforehand which ones
// can work.
class CZemora_CDlg::CCommandPart final : public IMainCommandTarget {
public:
    explicit CCommandPart(CZemora_CDlg* owner) : d(owner) {}

    bool CheckSettingsAccess() override
    {
        // An installed guard decides alone; the test below is reached only without one, and a
        // missing core then refuses access.
        if (d->m_settingsGuard)
            return d->m_settingsGuard();
        // Without the password prompt a protected window opens only when
        // there is no password to ask for.
        return d->m_pCore && d->m_pCore->GetSystem()->GetSettings().GetArchFiles().empty();
    }

    bool IsAvailable(UINT id) override
    {
        // Plugged commands are settled here and never reach the switch. For 11000 the lookup is
        // for 32808, which is present only once the dome panel has been made.
        if (maindlg::IsPlugged(id))
            return d->m_commandWindows.count(maindlg::PluggedWindowId(id)) != 0;
        switch (id) {
        case 1057:
        case 32835:
        case 32849:
            return static_cast<bool>(d->m_connectDialog);
        case 11001:
        case 33085:
        case 33083:
        case 33086:
            return Extension() != nullptr;
        case 11121:
        case 32811:
            return d->m_pGui && d->m_pGui->GetDomeControlInput();
        case 32773:
            // Without a notification area nothing could bring a hidden
            // window back: the menu drops "Minimize" and Ctrl+M is refused.
            return IsTaskbarPresent() != FALSE;
        default:
            return true;
        }
    }

    void ToggleRecord() override
    {
        // Stores the opposite of the current setting. Without a core nothing is stored, but the
        // button is still refreshed.
        if (d->m_pCore)
            d->m_pCore->GetCoreSettings().SetRecord(d->m_pCore->GetCoreSettings().GetRecord() ? FALSE : TRUE);
        // The switch shows its new state at once, on (142) or off (141),
        // whichever tick it comes on; timer 102 blinks it from then on.
        d->UpdateRecordButton(0);
    }
    void CameraSettings() override
    {
        CCamDlg dialog(d->m_pApp, d);
        dialog.DoModal();
    }
    void OpenArchiveSource() override { d->RunArchivePart(1002); }
    void ProgramSettings() override { Plugged(33055); }
    void AddressBook() override { Plugged(32812); }
    void ConnectDialog() override { d->ConnectDialog(); }
    void ConnectCommand() override { d->ConnectCommand(); }
    void StartArchiveTool() override { d->RunArchivePart(32803); }
    void Exit() override { d->Exit(); }
    void ToggleMenu() override
    {
        if (d->m_pMainMenu)
            d->m_pMainMenu->ToggleShown();
        // The bar's height has changed, so the layout has to be worked out again.
        d->m_layout.Invalidate();
    }
    void ToggleDomePanel() override { Plugged(32808); }
    void ToggleExtensionView() override
    {
        if (CExtC* ext = Extension())
            ext->ToggleView(d);
    }
    void TogglePhotosPanel() override { Plugged(33098); }
    void ShowAlarmInputList() override { Plugged(33007); }
    void ToggleEventsPanel() override { Plugged(32845); }
    void DomeSettings() override
    {
        // A missing gui node, a missing input and an input of another class all end up as null
        // here, and no dialog opens.
        auto* input = d->m_pGui ? dynamic_cast<CDomeControlInput*>(d->m_pGui->GetDomeControlInput()) : nullptr;
        if (!input)
            return;
        CDomePanelsDlg dialog(input, d);
        dialog.DoModal();
    }
    void ToggleSpotMonitor() override
    {
        if (auto* display = Display())
            display->GetSpotMonitor()->SetEnabled(!display->GetSpotMonitor()->IsEnabled());
    }
    void Minimize() override { d->hide(); }
    void Snapshot() override
    {
        // The ini value defaults to 1, so snapshots are on unless it is set to 0.
        if (GetZureClientInt("snapshot", 1) == 0 || !d->m_pSurface || !d->m_pCore)
            return;
        const CameraView cell = d->m_pSurface->GetSelectedCell();
        BITMAPINFOHEADER header{};
        std::vector<BYTE> pixels;
        std::string caption;
        INT64 time = 0;
        // A negative camera means no usable cell is selected. The call also fills the header,
        // pixels, caption and time that the dialog is built from.
        if (cell.camera < 0 || !d->m_pSurface->GetCellPicture(cell.camera, cell.view, header, pixels, caption, time))
            return;
        // The dialog is handed pointers to the local header and pixels; they are declared before
        // it and so outlive it.
        CPhotoDlg dialog(cell.camera, caption, time, &header, pixels.data(), &d->m_pCore->GetPhotos()->GetSettings(),
                         d);
        dialog.DoModal();
    }
    void SetDisplayMode(int mode) override
    {
        // The mode is only recorded by the first call; UpdateNow applies it before the command
        // returns instead of leaving it to a later update.
        d->m_layout.SetMode(mode);
        d->m_layout.UpdateNow();
    }
    void ToggleOnTop() override { d->m_layout.SetOnTop(d->m_layout.GetOnTop() ? FALSE : TRUE); }
    void ToggleMenuShown() override
    {
        // The shown flag is read for the current display mode, so the switch flips what the user
        // sees now.
        d->m_layout.SetMenuShown(d->m_layout.IsMenuShown(d->m_layout.GetMode()) ? FALSE : TRUE);
    }
    void ShowHideAll() override
    {
        // The dialog stands first in the list, so the loop over the monitor windows starts at 1.
        std::vector<QWidget*> windows{d};
        if (d->m_pGui)
            for (int i = 1; i < d->m_pGui->GetSurfaceCount(); ++i)
                windows.push_back(dynamic_cast<QWidget*>(d->m_pGui->GetMonitorWindow(i)));
        ShowHideMonitorWindows(windows);
    }
    void StartLocalArchive() override { d->RunArchivePart(32837); }
    void StartPathArchive() override { d->RunArchivePart(32838); }
    void InputSettings() override { Plugged(32841); }
    void EventSettings() override { Plugged(32844); }
    void Disconnect() override { d->Disconnect(); }
    void VolumeControl() override
    {
        // Looked up at each use, so a changed ini entry or a newly installed mixer takes effect
        // without a restart.
        const std::string command = maindlg::MixerCommand();
        if (command.empty()) {
            ShowMessageBox("No volume control is installed. Install pavucontrol, or use the sound settings of "
                           "the desktop.",
                           MB_OK | MB_ICONINFORMATION, d);
            return;
        }
        // A launcher set on the dialog replaces the detached start and receives the whole command,
        // unsplit.
        const bool started = d->m_startDetached ? d->m_startDetached(command) : maindlg::StartMixer(command);
        if (!started)
            ShowMessageBox("The volume control \"" + command + "\" could not be started.", MB_OK | MB_ICONERROR, d);
    }
    void LayoutManager() override
    {
        Plugged(32853);
        // Rebuilt after the handler returns, so the menu picks up what it changed.
        if (d->m_pMainMenu)
            d->m_pMainMenu->Build();
    }
    void SaveSettings() override { d->SaveSettings(); }
    void ConnectionList() override
    {
        // The wait dialog is held off for as long as the handler runs; the two SetEnabled calls
        // must stay paired, with no return between them.
        d->m_pWaitDlg->SetEnabled(FALSE);
        Plugged(32856);
        d->m_pWaitDlg->SetEnabled(TRUE);
    }
    void About() override { Plugged(32893); }
    // The buttons show a changed binding two seconds after the dialog.
    void InputButtons() override
    {
        Plugged(33003);
        d->RefreshIoButtons();
    }
    void OutputButtons() override
    {
        Plugged(33004);
        d->RefreshIoButtons();
    }
    void ToggleNetworkOption() override
    {
        // The option is flipped between 0 and 1; any non-zero value counts as on and becomes 0.
        if (d->m_pNetwork)
            d->m_pNetwork->GetModel()->SetToggleOption(d->m_pNetwork->GetModel()->GetToggleOption() ? 0 : 1);
    }
    void Help() override
    {
        std::string folder;
        GetProgramFolder(folder);
        const std::string path = GetManualPath(folder, GetLanguageCode(GetLanguageIndex()));
        // Whether a viewer opened it is not reported.
        if (d->m_openUrl)
            d->m_openUrl(path);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromLocal8Bit(path.c_str())));
    }
    void ExtensionTool() override
    {
        if (CExtC* ext = Extension())
            ext->ExtraCommand(d);
    }
    void ExtensionEdit() override
    {
        if (CExtC* ext = Extension())
            ext->Edit(d);
    }
    void Microphone() override { Plugged(33090); }
    void SetButtonSize(int size) override
    {
        // Sizes 0, 1 and 2 map to 33094, 33095 and 33096, so size 2 runs the handler for large
        // buttons. The layout follows at once because the strip may need another height.
        Plugged(33094 + static_cast<UINT>(size));
        d->m_layout.UpdateNow();
    }
    void ToggleSynoptic() override { Plugged(33099); }
    void SetPictureFormat(int format) override
    {
        if (!d->m_pSurface || !d->m_pNetwork)
            return;
        const int camera = d->m_pSurface->GetSelectedCell().camera;
        // The camera number packs two indexes with 32 cameras to a group: 70 gives 2 and 6. A
        // negative number means no selection and is kept out of the division.
        CAppcCoreVideoCamera* node = camera >= 0 ? d->m_pNetwork->GetCamera(camera / 32, camera % 32) : nullptr;
        if (node && node->GetSettings())
            node->GetSettings()->SetPictureFormat(format);
    }

    // The connection is encoded in the command id: connection 3 runs archive part 49003.
    void StartRemoteArchive(int connection) override { d->RunArchivePart(49000 + static_cast<UINT>(connection)); }
    void ShowConnectionLayout(int connection) override
    {
        CDisplaySurface* surface = TargetSurface();
        const std::optional<CDisplayLayout> layout = CAppcGuiDisplay::MakeConnectionLayout(d->m_pCore, connection);
        if (!layout || !surface)
            return;
        // The layout is stored in slot 0 and then selected; storing it first makes the selection
        // show the new content.
        surface->SetLayout(0, *layout);
        surface->SelectLayout(0);
    }
    void SelectSurfaceLayout(int layout) override
    {
        if (d->m_pSurface)
            d->m_pSurface->SelectLayout(layout);
    }
    void ShowSavedLayout(int index) override
    {
        CAppcGuiDisplay* display = Display();
        CDisplaySurface* surface = TargetSurface();
        // An index equal to the count is already past the end: with 3 saved layouts, index 3 is
        // ignored.
        if (!display || !surface || index >= display->GetLayoutList()->GetCount())
            return;
        surface->SetLayout(0, display->GetLayoutList()->GetLayout(index));
        surface->SelectLayout(0);
    }
    void SwitchSoundChannel(int connection, int channel) override
    {
        CAppcCoreConnection* c = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr;
        CAppcCoreAudio* audio = c ? c->GetState()->GetAudio() : nullptr;
        CMultiServerConnector* connector = d->m_pNetwork ? d->m_pNetwork->GetConnector() : nullptr;
        if (!audio || !connector)
            return;
        // Exclusive-or flips just this channel's bit and keeps the others: with mask 5, channel 1
        // gives 7, and switching it again gives 5.
        connector->SelectForMessage39(connection, audio->GetActiveChannelMask() ^ (1u << channel));
    }
    void SwitchOutput(int connection, int output) override
    {
        CAppcCoreConnection* c = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr;
        CAppcCoreInout* inout = c ? c->GetState()->GetInout() : nullptr;
        CAppcCoreOutput* node = inout ? inout->GetOutput(output) : nullptr;
        // Sends the opposite of the output's current state, so any non-zero state is switched to
        // 0.
        if (node)
            node->SetOutput(node->GetState()->GetState() ? 0 : 1);
    }
    void SetCamera(int camera) override
    {
        // Works on the main surface, unlike the layout commands, which go to the active monitor's.
        CDisplaySurface* surface = d->m_pSurface;
        if (!surface)
            return;
        const int view = ChooseCameraView(*surface, camera);
        const CameraView selected = surface->GetSelectedCell();
        // The new camera takes the position of the selected cell; when that cell has no position
        // in the layout, nothing is placed.
        const int position = surface->FindCameraPosition(selected.camera, selected.view);
        if (position >= 0)
            surface->PlaceCamera(camera, view, position);
    }

private:
    // Expects a menu id, not a tool-box id, as it does no translation. An unregistered or empty
    // handler is passed over silently.
    void Plugged(UINT id)
    {
        auto it = d->m_commandWindows.find(id);
        if (it != d->m_commandWindows.end() && it->second)
            it->second();
    }
    CExtC* Extension() { return d->m_pHolder ? d->m_pHolder->GetExtension() : nullptr; }
    CAppcGuiDisplay* Display() { return d->m_pGui ? d->m_pGui->GetDisplay() : nullptr; }
    // The active monitor's surface, or the main one when there is none.
    CDisplaySurface* TargetSurface()
    {
        // Asked afresh at each call, since the active monitor can change between commands. The
        // result can still be null, so callers test it.
        CDisplaySurface* active = d->m_pGui ? d->m_pGui->GetActiveSurface() : nullptr;
        return active ? active : d->m_pSurface;
    }

    CZemora_CDlg* d;
};

