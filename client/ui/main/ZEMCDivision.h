#pragma once
// CZEMCDivision: the screen-division column of the main window in Normal
// mode: one picture button per layout of the main display surface, from
// (11, 275) down in columns of 11 (a twelfth layout starts a column to the
// right). A click makes that layout current; the current layout's button
// stays checked, also when the sequencer changes it; a layout that cannot
// be shown with the cameras there are leaves no button and no gap; a right
// click on the sequence layout's button opens the layout list.
//
// Layout 0 (the automatic working layout) never joins the box; the pattern
// layouts 2, 3, ... are added hidden until their availability is known;
// the sequence layout (1) comes last, always there. Availability is read
// again one second after start and after the last of a burst of changes
// of the surface's cameras or fisheye presence.
//
// The box owns its buttons (children of the main window) and a hidden
// notification window that receives the surface's, the sequencer's and the
// buttons' messages. GUI thread only.

#include "client/ui/main/BoxTimer.h"
#include "controls/CustomButtonBox.h"
#include "framework/NotifyWnd.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class CAppcGuiDisplay;
class CCustomButton;
class CDisplaySequencer;
class CDisplaySurface;
class QWidget;
struct ILayoutPictures;

class CZEMCDivision : public CCustomButtonBox, public CNotifyTarget2 {
public:
    static constexpr UINT kMsgCurrentLayout = WM_APP + 101;
    static constexpr UINT kMsgConfiguration = WM_APP + 102;
    static constexpr UINT kMsgSelectLayout = WM_APP + 103;
    static constexpr UINT kMsgLayoutList = WM_APP + 104;
    static constexpr UINT kTimerRefresh = 108;
    static constexpr UINT kRefreshDelayMs = 1000;
    static constexpr int kOriginX = 11;
    static constexpr int kOriginY = 275;
    static constexpr int kButtonSize = 24;
    static constexpr int kColumnLength = 11;

    CZEMCDivision() = default;
    ~CZEMCDivision() override;

    // The main window's display node: its surface, sequencer and layout
    // pictures; the layout list opens with it.
    void Init(QWidget* parent, CAppcGuiDisplay* display);
    // The same from the parts (display may be null: then the layout list
    // needs SetLayoutListFunction).
    void Init(QWidget* parent, CDisplaySurface* surface, CDisplaySequencer* sequencer, ILayoutPictures* pictures,
              CAppcGuiDisplay* display);
    // Called when a refresh changed the box's width (a column more or
    // less): the window then lays the video area out anew.
    void SetColumnsChangedFunction(std::function<void()> changed) { m_columnsChanged = std::move(changed); }

    // Checks the current layout's button; none for layout 0 or an index
    // without a button.
    void UpdateChecked();
    // Shows the buttons of the layouts that can be shown, hides the others,
    // and closes the column up.
    void RefreshAvailability();

    // The notification window's messages (public for the tests).
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    HWND GetSafeHwnd() const { return m_pWindow ? m_pWindow->GetSafeHwnd() : nullptr; }

    // The button of a layout index; null for none.
    CCustomButton* GetLayoutButton(int layout) const;
    int GetLayoutButtonCount() const { return static_cast<int>(m_layoutButtons.size()); }
    // How often availability was read (tests count the coalescing).
    int GetRefreshCount() const { return m_refreshCount; }

    // Seams: the refresh timer, and how the layout list opens (modal).
    void SetTimerFunction(BoxTimerFunction timer) { m_timer = std::move(timer); }
    void SetLayoutListFunction(std::function<void()> open) { m_openLayoutList = std::move(open); }

private:
    void Subscribe(bool add);
    void StartRefreshTimer();
    void OpenLayoutList();

    QWidget* m_parent = nullptr;
    CAppcGuiDisplay* m_display = nullptr;
    CDisplaySurface* m_surface = nullptr;
    CDisplaySequencer* m_sequencer = nullptr;
    ILayoutPictures* m_pictures = nullptr;
    std::vector<QPointer<CCustomButton>> m_layoutButtons;
    std::unique_ptr<CNotifyWnd2> m_pWindow;
    BoxTimerFunction m_timer = WindowBoxTimer();
    std::function<void()> m_openLayoutList;
    int m_refreshCount = 0;
    std::function<void()> m_columnsChanged;
};
