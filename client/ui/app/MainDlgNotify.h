/*
 * Connects the notice logic to the dialog: it answers questions from the settings and state tree,
 * and carries out the resulting decisions on the window, menu, surface and connections.
 * CMainNotify holds it under two interfaces, one for reading and one for acting, while the part
 * itself keeps nothing but a pointer to the dialog. Parts of the tree may be absent, so lookups
 * test the pointers on the way and fall back to a neutral answer such as false, 0 or -1. Several
 * actions go to optional hooks of the dialog.
 */
#pragma once
// The main dialog's notice part: reads the tree for CMainNotify and carries
// its decisions out on the window, its furniture and the tree. Included only
// by the dialog's own sources. GUI thread only.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainDlgParts.h"

#include "client/core/CameraState.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/EventReceiverSettings.h"
#include "client/core/UserState.h"
#include "controls/PanelManagerModel.h"
#include "framework/AlarmSound.h"
#include "framework/RasDialer.h"
#include "framework/interfaces/GuiModule.h"

// Reads the tree for the decisions and carries them out.
class CZemora_CDlg::CNotifyPart final : public INotifyModel, public INotifySink {
public:
    // The dialog is borrowed, not owned, and must outlive the part. As a nested class the part may
    // use the dialog's private members directly.
    explicit CNotifyPart(CZemora_CDlg* owner) : d(owner) {}

    // INotifyModel
    bool GetCamera(int connection, int camera, NotifyCamera& out) override
    {
        CAppcCoreVideoCamera* node = d->m_pCore ? d->m_pCore->GetCamera(connection, camera) : nullptr;
        CAppcCoreConnection* slot = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr;
        // Both the camera node and its connection are required, since the result mixes the
        // camera's state with the server's name. On false, out has not been touched.
        if (!node || !slot)
            return false;
        CCameraState* state = node->GetState();
        out.name = state->GetName();
        out.motion = state->GetMotion();
        out.signal = state->GetSignal();
        out.serverName = slot->GetStatus()->GetServerName();
        // Without settings the call still succeeds, and the sound, notify and show fields keep
        // what the caller put there. The caller should therefore pass in a freshly initialised
        // record.
        if (CCameraSettings* s = node->GetSettings()) {
            out.motionSound = s->GetMotionSound();
            out.motionPath = s->GetMotionPath();
            out.motionNotify = s->GetMinMotionNotify();
            out.motionShow = s->GetMinMotionShow();
            out.nosignalSound = s->GetNosignalSound();
            out.nosignalPath = s->GetNosignalPath();
            out.nosignalNotify = s->GetMinNosignalNotify();
            out.nosignalShow = s->GetMinNosignalShow();
            out.analyticsNotify = s->GetMinAnalyticsNotify();
            out.analyticsShow = s->GetMinAnalyticsShow();
        }
        return true;
    }
    bool GetConnection(int connection, NotifyConnection& out) override
    {
        CAppcCoreConnection* slot = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr;
        if (!slot)
            return false;
        CConnectionStatus* status = slot->GetStatus();
        // A local copy of the address, so name, login, host and port are read from one and the
        // same state.
        const CAddress1 address = status->GetAddress();
        out.name = address.m_name;
        out.user = address.m_login;
        out.host = address.m_host;
        out.port = address.m_port;
        out.error = status->GetError();
        out.remoteText = status->GetRemoteText();
        out.timeLimit = status->GetTimeLimit();
        return true;
    }
    int GetGroupState() override { return d->m_pNetwork ? d->m_pNetwork->GetModel()->GetState() : 0; }
    bool IsSpotMonitorEnabled() override
    {
        CAppcGuiDisplay* display = Display();
        return display && display->GetSpotMonitor()->IsEnabled();
    }
    void FetchEvents(std::vector<CNetworkEventRecord>& out) override
    {
        // Without a network or its events node, out stays as the caller passed it.
        if (CAppcCoreNetworkEvents* events = d->m_pNetwork ? d->m_pNetwork->GetNetworkEvents() : nullptr)
            events->GetEventList()->FetchNew(out);
    }
    EventReactions GetEventReactions() override
    {
        EventReactions r;
        CAppcCoreNetworkEvents* events = d->m_pNetwork ? d->m_pNetwork->GetNetworkEvents() : nullptr;
        // No events node means the default reactions of a newly made EventReactions.
        if (!events)
            return r;
        CEventReceiverSettings* s = events->GetReceiverSettings();
        r.show = s->GetShow();
        r.notify = s->GetNotify();
        r.sound = s->GetSound();
        r.soundPath = s->GetPath();
        r.connect = s->GetConnect();
        return r;
    }
    int FindConnection(const CNetworkEventRecord& event) override
    {
        CMultiServerConnector* connector = Connector();
        return connector ? connector->FindConnection(event) : -1;
    }
    bool IsSelectedCamera(int cameraId) override
    {
        if (!d->m_pSurface)
            return false;
        const CameraView selected = d->m_pSurface->GetSelectedCell();
        // The selection counts only in view 0; the same camera selected in another view answers
        // false.
        return selected.camera == cameraId && selected.view == 0;
    }
    // Local time in FILETIME units of 100 nanoseconds, so one second is 10,000,000. The value
    // follows the local clock, including its daylight-saving jumps, and must not be compared with
    // UTC file times.
    ULONGLONG Now() override
    {
        SYSTEMTIME local{};
        GetLocalTime(&local);
        FILETIME time{};
        SystemTimeToFileTime(&local, &time);
        return FileTimeToU64(time);
    }
    std::string GetDialErrorText() override
    {
        return d->m_pNetwork ? d->m_pNetwork->GetDialer()->GetErrorText() : std::string();
    }
    DWORD GetUserStateValue(int connection) override
    {
        CAppcCoreConnection* slot = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr;
        // 0 stands both for a missing connection and for a stored value of 0; the caller cannot
        // tell them apart.
        return slot ? slot->GetState()->GetUserState()->GetA() : 0;
    }
    int GetLanguageSetting() override
    {
        // Without the gui node the current language is reported as the setting, so comparing the
        // two shows no change. The :: is needed because this class has a GetLanguageIndex of its
        // own.
        return d->m_pGui ? d->m_pGui->GetRegionalSettings().GetLanguage() : ::GetLanguageIndex();
    }

    // INotifySink
    void ShowPopup(const std::string& text) override
    {
        // The hook replaces the dialog's own popup routing, it does not add to it. Only
        // ShowNotifyPopup chooses between the message panel and the tray.
        if (d->m_notifyHooks.showPopup)
            d->m_notifyHooks.showPopup(text);
        else
            d->ShowNotifyPopup(text);
    }
    void AddMessage(const std::string& title, const std::string& text, UINT seconds) override
    {
        d->GetPanelManagerModel().AddMessage(title.c_str(), text.c_str(), seconds);
    }
    void ClearMessages() override { d->GetPanelManagerModel().Clear(); }
    void SetStatus(const std::string& text) override { d->GetPanelManagerModel().SetStatus(text.c_str()); }
    void PlaySound(const std::string& path, BOOL loop) override { PlaySoundFileOrBeep(path, loop); }
    void Beep() override { MessageBeep(0); }
    void SetCameraAlarm(int cameraId, BOOL active) override { d->m_autoShow.SetCameraAlarm(cameraId, active); }
    void SpotCameraEvent(int cameraId, BOOL active) override
    {
        if (CAppcGuiDisplay* display = Display())
            display->GetSpotMonitor()->OnCameraEvent(cameraId, active != FALSE);
    }
    void SetInputAlarm(int inputId, BOOL active) override { d->m_autoShow.SetInputAlarm(inputId, active); }
    void MaximizeCamera(int cameraId) override
    {
        if (!d->m_pSurface)
            return;
        // MaximizeSelected takes no camera and works on the selection, so the camera must be
        // selected first, in view 0.
        d->m_pSurface->SetSelectedCell(cameraId, 0);
        d->m_pSurface->MaximizeSelected();
    }
    void RestoreLayout() override
    {
        if (d->m_pSurface)
            d->m_pSurface->RestoreLayout();
    }
    void ShowWindow() override
    {
        d->show();
        // The auto-show state starts afresh once the window has been shown.
        d->m_autoShow.Reset();
    }
    int ConnectEventServer(const CNetworkEventRecord& event) override
    {
        CMultiServerConnector* connector = Connector();
        // -1 tells the caller that no connector was there to make the connection.
        return connector ? connector->ConnectAddress(event) : -1;
    }
    bool InputBoxAlarm(int connection, int input) override
    {
        // Without a hook the answer is false, the same as when the hook declines the alarm.
        return d->m_notifyHooks.inputAlarm && d->m_notifyHooks.inputAlarm(connection, input);
    }
    void ShowServerEventCameras(int connection) override
    {
        if (CAppcGuiDisplay* display = Display())
            display->ShowServerEventCameras(connection);
    }
    void ShowServerCameras(int connection) override
    {
        if (CAppcGuiDisplay* display = Display())
            display->ShowServerCameras(connection);
    }
    // The bar is made again only when its servers changed: a rebuild takes
    // down a menu the operator may have open.
    void RebuildMenu() override { d->RefreshMainMenu(); }
    void InvalidateLayout() override { d->m_layout.Invalidate(); }
    void UpdateLayoutNow() override { d->m_layout.UpdateNow(); }
    void UpdateGroupCaption() override { d->UpdateGroupCaption(); }
    void StartBoxRefreshTimers() override
    {
        if (d->m_notifyHooks.startBoxRefresh)
            d->m_notifyHooks.startBoxRefresh();
    }
    void ClearWatchItemStates() override
    {
        if (d->m_notifyHooks.clearWatchItems)
            d->m_notifyHooks.clearWatchItems();
    }
    void EnableWaitDialog() override { d->m_pWaitDlg->SetEnabled(TRUE); }
    void ShowWait(const std::string& text, bool dialCancel) override
    {
        // Only a dial wait names a window and a message for the answer. The message comes back
        // through OnNotifyMessage, which passes it to OnDialCancel. For other waits null and 0 are
        // passed.
        d->m_pWaitDlg->Show(text, dialCancel ? d->GetSafeHwnd() : nullptr, dialCancel ? kMsgDialupAnswer : 0, 0,
                            CWaitDlg::kKindCancel, 0);
    }
    void HideWait() override { d->m_pWaitDlg->hide(); }
    void ResetDialer() override
    {
        if (d->m_pNetwork)
            d->m_pNetwork->GetDialer()->Reset();
    }
    void ConnectKeptGroup() override
    {
        // Only a group that names a line waits for one. A dial left running
        // when the operator chose a group without a line may still report
        // the line up: that group is connected already and must not be torn
        // down and connected again.
        if (d->m_group.GetDialupEntry().empty())
            return;
        if (CMultiServerConnector* connector = Connector())
            connector->ConnectGroup(d->m_group, d->m_groupServers);
    }
    // The :: calls the global function; without it this method would call itself without end. The
    // setter below needs it for the same reason.
    int GetLanguageIndex() override { return ::GetLanguageIndex(); }
    void SetLanguageIndex(int index) override { ::SetLanguageIndex(index); }
    bool LoadLanguage() override
    {
        // English is the program's own texts: no library is needed for it.
        const bool loaded = ::LoadLanguage("zemc", false);
        // A failed load counts as success when the current language is English, so the language
        // index must be set before this call. For another language the failure is passed on.
        return loaded || GetLanguageCode(::GetLanguageIndex()) == "en";
    }
    void RefreshLanguageTexts() override
    {
        if (d->m_pMainMenu)
            d->m_pMainMenu->Build();
        d->UpdateGroupCaption();
        if (d->m_notifyHooks.languageTexts)
            d->m_notifyHooks.languageTexts();
        // Schedules the repaint last, after the menu, the caption and the hook have taken on the
        // new texts.
        d->update();
    }
    BOOL PromptUser(DWORD value) override
    {
        CModuleManager* modules = d->m_pApp ? d->m_pApp->GetModuleManager() : nullptr;
        // The interface comes from the module manager by number and is cast without a check, so
        // interface 11 must really be an IMainWindowModule.
        auto* module = modules ? static_cast<IMainWindowModule*>(modules->GetModuleInterface11()) : nullptr;
        if (!module)
            return FALSE;
        // The value is handed over as decimal text: 15 becomes "15". The temporary string lives
        // until the call has returned, so the module must not keep the pointer.
        return module->PromptUser(d->GetSafeHwnd(), std::to_string(value).c_str());
    }
    void SendUserCommand(int connection, DWORD command, DWORD value) override
    {
        if (CAppcCoreConnection* slot = d->m_pNetwork ? d->m_pNetwork->GetConnection(connection) : nullptr)
            slot->SendUserCommand(command, value);
    }
    // Display, surface and connector are each optional and handled by themselves, so one that is
    // missing does not stop the others.
    void BlankDisplay(bool blank) override
    {
        CAppcGuiDisplay* display = Display();
        CMultiServerConnector* connector = Connector();
        if (blank) {
            if (display)
                display->GetDisplaySaver()->Activate();
            if (d->m_pSurface)
                d->m_pSurface->SetEnabled(false);
            if (connector) {
                // Blanking sends the 36 command before the 11 command and waking sends them in
                // reverse, so the two sequences mirror each other. Keep both in step when changing
                // one.
                connector->SendControl36ToAll(0);
                connector->SendVideo11ToAll(0);
            }
        } else {
            // Waking is reported to the saver as activity; it is the counterpart of Activate
            // above.
            if (display)
                display->GetDisplaySaver()->OnActivity();
            if (d->m_pSurface)
                d->m_pSurface->SetEnabled(true);
            if (connector) {
                connector->SendVideo11ToAll(1);
                connector->SendControl36ToAll(1);
            }
        }
        // The repaint comes after the surface has been enabled or disabled, so that it shows the
        // new state. The surface is redrawn separately from the dialog.
        d->update();
        if (d->m_pSurface)
            d->m_pSurface->Redraw();
    }

private:
    // Looked up on each use and not stored, so a gui node or network that appears or goes later is
    // noticed. Both helpers return null when their parent is missing, and callers must test the
    // result.
    CAppcGuiDisplay* Display() { return d->m_pGui ? d->m_pGui->GetDisplay() : nullptr; }
    CMultiServerConnector* Connector() { return d->m_pNetwork ? d->m_pNetwork->GetConnector() : nullptr; }

    CZemora_CDlg* d;
};
