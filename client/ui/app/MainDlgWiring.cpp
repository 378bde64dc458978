// The main dialog's parts told about each other once they all exist: the
// tree's notices reach the pop-up window, the tray, the button boxes and
// the watch window; the dome input's pop-up actions reach the pop-up queue;
// the button boxes' notices pop up like every other; a new language renews
// the texts of the tools box, the dome panel and the watch window. What a
// test set in their place before OnInitDialog stays.

#include "client/ui/app/MainDlgParts.h"
#include "client/ui/app/MainDlgOwnedPanels.h"
#include "client/ui/app/MainFurniture.h"

#include "client/dome/ui/DomeControlPanel.h"
#include "client/ui/main/PanelManager1.h"
#include "client/ui/main/WatchCamera.h"
#include "client/ui/main/ZEMCInputs.h"
#include "controls/PanelManagerPopup.h"
#include "controls/TrayIcon.h"

void CZemora_CDlg::WireParts()
{
    if (m_pPanelManager)
        SetPanelManagerModel(&m_pPanelManager->GetModel());

    NotifyHooks hooks = m_notifyHooks;
    // A notice never goes missing: when no balloon can show (no tray host),
    // it waits in the queue and pops up when the window and its strip are
    // back.
    if (!hooks.balloon)
        hooks.balloon = [this](const std::string& title, const std::string& text) {
            if (!m_pTray || !m_pTray->ShowBalloon(title, text))
                GetPanelManagerModel().AddMessage(title.c_str(), text.c_str(), 0);
        };
    if (!hooks.inputAlarm)
        hooks.inputAlarm = [this](int connection, int input) {
            CZEMCInputs* inputs = m_pFurniture ? m_pFurniture->GetInputs() : nullptr;
            return inputs && inputs->OnInputAlarm(connection, input);
        };
    if (!hooks.startBoxRefresh)
        hooks.startBoxRefresh = [this] { RefreshIoButtons(); };
    if (!hooks.clearWatchItems)
        hooks.clearWatchItems = [this] {
            if (CWatchCamera* watch = m_pPanelManager ? m_pPanelManager->GetWatchCamera() : nullptr)
                watch->ClearItemStates();
        };
    if (!hooks.languageTexts)
        hooks.languageTexts = [this] {
            if (m_pFurniture)
                m_pFurniture->OnLanguageChanged();
            if (CDomeControlPanel* dome = m_pPanels ? m_pPanels->GetDomePanel() : nullptr)
                dome->SetButtonTips();
            if (CWatchCamera* watch = m_pPanelManager ? m_pPanelManager->GetWatchCamera() : nullptr) {
                watch->FillItemNames();
                watch->update();
            }
        };
    SetNotifyHooks(std::move(hooks));

    if (!m_furnitureNotice)
        m_furnitureNotice = [this](const std::string& text) { ShowPopup(text); };

    if (m_pPanelManager) {
        PopupQueueHooks popups;
        popups.removeFirst = [this] { m_pPanelManager->GetModel().RemoveFirst(); };
        // The pop-up window's close empties the queue, as its close box does.
        popups.closeWindow = [this] { m_pPanelManager->GetPopup().close(); };
        popups.raiseWindow = [this] {
            CPanelManagerPopup& popup = m_pPanelManager->GetPopup();
            if (popup.IsPopupShown() && popup.isEnabled()) {
                popup.raise();
                popup.activateWindow();
            }
        };
        popups.clear = [this] { m_pPanelManager->GetModel().Clear(); };
        SetPopupQueueHooks(std::move(popups));
    }
}
