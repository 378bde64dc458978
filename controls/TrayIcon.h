#pragma once
// CTrayIcon: the program's icon in the notification area, over platform/ui's
// tray service. A click shows the owner (the main window); a double click
// hides a shown owner when there is a taskbar to get it back from, and shows
// a hidden one; the context click opens the menu "Show/Hide", "Exit", whose
// commands go to the owner as WM_COMMAND; balloons carry alarm notices while
// the owner is hidden. While the icon exists the owner stays off the taskbar.
//
// The service's events reach the icon through its notification window
// (CNotifyWnd, event message WM_APP+102 with lParam the mouse message), so
// they are handled from the GUI thread's queue and never inside the tray
// host's own signal.
//
// A double click arrives as a click and then the double click. The click
// already shows a hidden owner, so the double click decides by the
// visibility the owner had before the pair's first click: a double click on
// the icon of a hidden window shows it and leaves it shown.
//
// Texts are cut to the notification area's limits: tip 127 bytes, balloon
// title 63 and text 254 (narrow text is single-byte, so any byte ends a
// character).
//
// GUI thread only.

#include "framework/NotifyWnd.h"
#include "platform/base/Types.h"

#include <QImage>
#include <QPointer>

#include <string>

class QMenu;
class QWidget;

class CTrayIcon : public CNotifyTarget {
public:
    static constexpr UINT kCallbackMessage = CNotifyWnd::kEventMessage;  // WM_APP+102
    static constexpr size_t kMaxTipBytes = 127;
    static constexpr size_t kMaxBalloonTitleBytes = 63;
    static constexpr size_t kMaxBalloonTextBytes = 254;
    static constexpr UINT kBalloonTimeoutMs = 20000;
    // The tray menu and its commands.
    static constexpr UINT kTrayMenuId = 427;
    static constexpr UINT kShowHideCommand = 32825;
    static constexpr UINT kExitCommand = 32826;
    // wParam of the visibility message.
    static constexpr WPARAM kShown = 5;  // SW_SHOW
    static constexpr WPARAM kHidden = 0; // SW_HIDE

    CTrayIcon();
    virtual ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon; the owner (its top-level window) leaves the taskbar.
    // FALSE when there is no owner, no notification area, or the id is taken.
    BOOL Add(const std::string& tip, QWidget* owner, UINT menuId, const QImage& icon, UINT iconId);
    // A warning balloon of 20 s. FALSE without an icon.
    BOOL ShowBalloon(const std::string& title, const std::string& text);
    // Removes the icon; the owner returns to the taskbar.
    void Remove();
    // Told (posted) when a click shows or hides the owner; null or 0: nobody.
    void SetVisibilityNotify(HWND target, UINT message);
    // Where the menu's commands are posted as WM_COMMAND: the owner's dialog
    // window unless set (an owner that is no CBaseDialog names its own).
    void SetCommandWindow(HWND window) { m_commandWindow = window; }

    HWND GetNotifyHwnd() const { return m_notifyWnd.GetSafeHwnd(); }
    UINT GetIconId() const { return m_iconId; }
    // The tray menu while it is open (for tests), else null.
    QMenu* GetOpenMenu() const;

    // The bytes of text that fit a limit of maxBytes.
    static std::string CutText(const std::string& text, size_t maxBytes);

    void OnNotifyTimer() override {}
    void OnNotifyWakeup() override {}
    void OnNotifyEvent(WPARAM wParam, LPARAM lParam) override;

private:
    void OnClick();
    void OnDoubleClick();
    void OnContextClick();
    void ShowOwner();
    void PostVisibility(bool shown);

    QPointer<QWidget> m_owner;
    UINT m_iconId = 0;
    UINT m_menuId = 0;
    CNotifyWnd m_notifyWnd;
    HWND m_visibilityTarget = nullptr;
    UINT m_visibilityMessage = 0;
    HWND m_commandWindow = nullptr;
    // The owner's visibility before the last click, kept for a double click
    // that follows it.
    bool m_clickSeen = false;
    bool m_visibleBeforeClick = false;
    QPointer<QMenu> m_menu;
};
