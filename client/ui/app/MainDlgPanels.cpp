// The main dialog's panel strip, tray icon, group caption and operator
// notices.

#include "client/ui/app/MainDlgParts.h"
#include "client/ui/app/PanelStripPart.h"

#include "client/ui/main/PanelManager1.h"
#include "controls/Branding.h"
#include "controls/TrayIcon.h"
#include "platform/msg/Window.h"

namespace {

// The cell menu's watch window buttons: none, small, large.
constexpr UINT kWatchButtonCommands[] = {33094, 33095, 33096};

// The tray menu's commands arrive as WM_COMMAND with the command id in the
// low word of wParam.
LRESULT TrayCommandProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COMMAND)
        return DefWindowProc(hwnd, message, wParam, lParam);
    if (auto* dialog = reinterpret_cast<CZemora_CDlg*>(GetWindowLongPtr(hwnd, GWLP_USERDATA)))
        dialog->OnCommand(static_cast<UINT>(wParam & 0xFFFF));
    return 0;
}

}  // namespace

void CZemora_CDlg::InitPanelStrip()
{
    if (m_pPanelManager)
        return;
    m_pPanelManager = std::make_unique<CPanelManager1>();
    m_pPanelManager->Create(m_pApp, this);
    m_pPanelManager->SetCaptionShown(TRUE);
    m_pStripPart = std::make_unique<CPanelStripPart>(m_pPanelManager.get());
    m_layout.SetPanelStrip(m_pStripPart.get());
    for (int size = 0; size < 3; ++size)
        SetCommandWindow(kWatchButtonCommands[size], [this, size] {
            if (m_pPanelManager)
                m_pPanelManager->SetWatchViewMode(size);
        });
    UpdateGroupCaption();

    // The icon reports what its clicks did to this window; its menu's
    // commands come here as WM_COMMAND. Without a notification area the
    // window simply stays on the taskbar.
    m_trayCommandWindow = CreateMessageWindow(&TrayCommandProc, reinterpret_cast<LONG_PTR>(this));
    m_pTray = std::make_unique<CTrayIcon>();
    m_pTray->SetVisibilityNotify(GetSafeHwnd(), kMsgTray);
    m_pTray->SetCommandWindow(m_trayCommandWindow);
    m_pTray->Add(LoadBrandingText(2), this, CTrayIcon::kTrayMenuId, m_icon, kTrayIconId);
}

void CZemora_CDlg::CheckPanelStripHeight()
{
    if (!m_pPanelManager || m_pPanelManager->isHidden() || m_layout.GetMode() != CMainWindowLayout::kNormal)
        return;
    // The layout gives the strip the video area's width plus 2 on each side.
    const int wanted = m_pPanelManager->GetPreferredHeight(m_pPanelManager->width() - 4);
    if (wanted != m_pPanelManager->height())
        m_layout.Invalidate();
}

void CZemora_CDlg::RemoveTrayIcon()
{
    if (!m_pTray)
        return;
    m_pTray->SetVisibilityNotify(nullptr, 0);
    m_pTray->SetCommandWindow(nullptr);
    m_pTray->Remove();
    // A command still queued for the window is dropped with it.
    if (m_trayCommandWindow)
        DestroyWindow(m_trayCommandWindow);
    m_trayCommandWindow = nullptr;
}

void CZemora_CDlg::UpdateGroupCaption()
{
    if (!m_pPanelManager)
        return;
    CNetworkModel* model = m_pNetwork ? m_pNetwork->GetModel() : nullptr;
    const bool connected = model && model->GetState() == CNetworkModel::kStateGroupConnected;
    m_pPanelManager->SetCaption(connected ? model->GetGroupName() : std::string());
}

void CZemora_CDlg::ShowPopup(const std::string& text)
{
    // One way for every notice: the queue while the window is shown, else
    // the balloon (or the queue when none can show).
    ShowNotifyPopup(text);
}
