#include "controls/TrayIcon.h"

#include "controls/BaseDialog.h"
#include "framework/SystemUtil.h"
#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/ui/TaskbarHint.h"
#include "platform/ui/UiServices.h"

#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace {

ITrayService* Tray()
{
    return GetUiServices().tray;
}

}  // namespace

CTrayIcon::CTrayIcon() : m_notifyWnd(this)
{
    m_notifyWnd.Create();
}

CTrayIcon::~CTrayIcon()
{
    m_notifyWnd.SetTarget(nullptr);
    Remove();
    delete m_menu.data();
}

std::string CTrayIcon::CutText(const std::string& text, size_t maxBytes)
{
    return text.size() <= maxBytes ? text : text.substr(0, maxBytes);
}

BOOL CTrayIcon::Add(const std::string& tip, QWidget* owner, UINT menuId, const QImage& icon, UINT iconId)
{
    ITrayService* tray = Tray();
    if (!owner || !tray || m_iconId != 0)
        return FALSE;
    // The service calls back on the GUI thread from the tray host's signal;
    // the event goes through the notification window like the icon's
    // callback message, and is handled from the queue.
    const HWND hwnd = m_notifyWnd.GetSafeHwnd();
    auto onEvent = [hwnd](UINT id, UINT mouseMessage) {
        PostToWindow(hwnd, kCallbackMessage, id, static_cast<LPARAM>(mouseMessage));
    };
    if (!tray->Add(iconId, icon, CutText(tip, kMaxTipBytes), onEvent))
        return FALSE;
    m_owner = owner;
    m_menuId = menuId;
    m_iconId = iconId;
    SetWindowSkipTaskbar(owner, true);
    return TRUE;
}

BOOL CTrayIcon::ShowBalloon(const std::string& title, const std::string& text)
{
    ITrayService* tray = Tray();
    if (!tray || m_iconId == 0)
        return FALSE;
    return tray->ShowBalloon(m_iconId, CutText(title, kMaxBalloonTitleBytes), CutText(text, kMaxBalloonTextBytes),
                             kBalloonTimeoutMs, NIIF_WARNING)
               ? TRUE
               : FALSE;
}

void CTrayIcon::Remove()
{
    if (m_iconId != 0) {
        if (ITrayService* tray = Tray())
            tray->Remove(m_iconId);
        if (m_owner)
            SetWindowSkipTaskbar(m_owner, false);
    }
    m_owner = nullptr;
    m_iconId = 0;
    m_menuId = 0;
    m_clickSeen = false;
}

void CTrayIcon::SetVisibilityNotify(HWND target, UINT message)
{
    m_visibilityTarget = target;
    m_visibilityMessage = message;
}

QMenu* CTrayIcon::GetOpenMenu() const
{
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

void CTrayIcon::OnNotifyEvent(WPARAM wParam, LPARAM lParam)
{
    if (!m_owner || wParam != m_iconId)
        return;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDOWN:
        OnClick();
        break;
    case WM_LBUTTONDBLCLK:
        OnDoubleClick();
        break;
    case WM_RBUTTONDOWN:
        OnContextClick();
        break;
    default:
        break;
    }
}

void CTrayIcon::OnClick()
{
    m_clickSeen = true;
    m_visibleBeforeClick = m_owner->isVisible();
    ShowOwner();
    PostVisibility(true);
}

void CTrayIcon::OnDoubleClick()
{
    // The click of the pair has shown the owner already: what the user
    // double-clicked was the window as it was before that click.
    const bool wasVisible = m_clickSeen ? m_visibleBeforeClick : m_owner->isVisible();
    m_clickSeen = false;
    // Without a taskbar the window stays: nothing would bring it back.
    const bool hide = wasVisible && IsTaskbarPresent();
    if (hide)
        m_owner->hide();
    else
        ShowOwner();
    PostVisibility(!hide);
}

void CTrayIcon::OnContextClick()
{
    m_clickSeen = false;
    delete m_menu.data();
    // The tray menu, built in code: "Show/Hide", a separator, "Exit"; its
    // commands reach the owner as WM_COMMAND once the menu has closed.
    auto* menu = new QMenu(m_owner);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const HWND commandWindow = m_commandWindow ? m_commandWindow : GetDialogHwnd(m_owner);
    const auto addCommand = [menu, commandWindow](const char* text, UINT command) {
        QAction* action = menu->addAction(QString::fromLatin1(text));
        action->setData(command);
        QObject::connect(action, &QAction::triggered, menu, [commandWindow, command] {
            PostToWindow(commandWindow, WM_COMMAND, command, 0);
        });
    };
    addCommand("Show/Hide", kShowHideCommand);
    menu->addSeparator();
    addCommand("Exit", kExitCommand);
    m_menu = menu;
    if (m_owner->isVisible())
        m_owner->activateWindow();
    menu->popup(QCursor::pos());
}

void CTrayIcon::ShowOwner()
{
    m_owner->show();
    m_owner->raise();
    m_owner->activateWindow();
}

void CTrayIcon::PostVisibility(bool shown)
{
    if (m_visibilityMessage == 0 || !IsWindow(m_visibilityTarget))
        return;
    PostMessage(m_visibilityTarget, m_visibilityMessage, shown ? kShown : kHidden, 0);
}
