/*
 * Runs a box of buttons that choose the main surface's screen layout. Init makes the buttons and a
 * notification window, then subscribes that window to the surface and the sequencer; clicks,
 * changes and the timer all arrive in OnMessage. A click only asks the surface to select a layout,
 * and the checked button follows from the surface's notice. Configuration changes restart a timer,
 * and availability is read when it runs out. Surface and sequencer must outlive this object,
 * because the destructor unsubscribes from them.
 */
#include "client/ui/main/ZEMCDivision.h"

#include "client/core/AppcGuiDisplay.h"
#include "client/display/DisplaySequencer.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/settings/LayoutListDlg.h"
#include "client/ui/main/FurnitureResources.h"
#include "client/ui/main/LayoutIcon.h"
#include "controls/CustomButton.h"
#include "controls/Theme.h"
#include "framework/interfaces/GuiModule.h"

CZEMCDivision::~CZEMCDivision()
{
    // The window exists only if Init got through, so this also tells whether there is anything to
    // undo. Subscriptions and timer are ended while the handle is still there, and clearing the
    // target keeps a late message from reaching this object.
    if (m_pWindow) {
        Subscribe(false);
        m_timer(GetSafeHwnd(), kTimerRefresh, 0);
        m_pWindow->SetTarget(nullptr);
    }
    // A QPointer turns null when its button has already been deleted, for instance along with its
    // parent, and deleting null does nothing.
    for (QPointer<CCustomButton>& button : m_layoutButtons)
        delete button.data();
}

void CZEMCDivision::Init(QWidget* parent, CAppcGuiDisplay* display)
{
    if (!display)
        return;
    // The static_cast is not checked at run time, so the display's module interface has to be an
    // ILayoutPictures.
    Init(parent, display->GetSurface(), display->GetSequencer(),
         static_cast<ILayoutPictures*>(display->GetModuleInterface()), display);
}

void CZEMCDivision::Init(QWidget* parent, CDisplaySurface* surface, CDisplaySequencer* sequencer,
                         ILayoutPictures* pictures, CAppcGuiDisplay* display)
{
    // A second call does nothing, so buttons and subscriptions are not doubled. The sequencer and
    // the display may be null; their users check for that.
    if (m_pWindow || !surface)
        return;
    // 1. Parts and the notification window.
    m_parent = parent;
    m_display = display;
    m_surface = surface;
    m_sequencer = sequencer;
    m_pictures = pictures;
    // Made before the buttons, because each button is given this window's handle for its notices.
    m_pWindow = std::make_unique<CNotifyWnd2>(this);
    const HWND window = GetSafeHwnd();
    // 2. 24 x 24, columns of 11.
    SetButtonSize(kButtonSize, kButtonSize);
    SetArrangement(kColumns, kColumnLength);
    SetOrigin(kOriginX, kOriginY);
    // 3. One button per layout of the surface.
    const int count = surface->GetLayoutCount();
    // Layouts that never enter the box get a button too, so that the position in m_layoutButtons
    // equals the layout number. GetLayoutButton and the number sent with kMsgSelectLayout depend
    // on this.
    for (int i = 0; i < count; ++i) {
        auto* button = new CCustomButton(parent);
        button->CreateButton(parent, 9999);
        button->hide();
        button->SetLButtonDownNotify(window, kMsgSelectLayout, static_cast<WPARAM>(i), 0);
        button->SetTooltipTextById(furniture_text::kScreenLayout);
        button->SetBackgroundColor(ThemeColor(2));
        button->SetBitmaps(MakeLayoutIcon(i, surface, pictures, 0, FALSE), MakeLayoutIcon(i, surface, pictures, 0, TRUE),
                           TRUE, TRUE);
        m_layoutButtons.emplace_back(button);
    }
    // 4. The pattern layouts, hidden until their availability is read.
    for (int i = CDisplaySurface::kFirstPatternLayout; i < count; ++i) {
        Add(m_layoutButtons[static_cast<size_t>(i)]);
        EnableButton(m_layoutButtons[static_cast<size_t>(i)], FALSE, FALSE);
    }
    // 5. The sequence layout last, the only one with the layout list.
    if (count >= 2) {
        CCustomButton* sequence = m_layoutButtons[1];
        Add(sequence);
        EnableButton(sequence, TRUE, FALSE);
        sequence->SetRButtonUpNotify(window, kMsgLayoutList, 0, 0);
    }
    // 6. The sequencer's running state and the surface's changes.
    Subscribe(true);
    // 7.
    StartRefreshTimer();
    // No notice has arrived yet, so the present layout is read directly.
    UpdateChecked();
    Layout();
    Show(FALSE);
}

// The sequencer takes a single target, which null and 0 clear, while the surface's notices keep
// lists where Remove is given the same values as Add. Sequencer and layout notices share one
// message since both only call for UpdateChecked.
void CZEMCDivision::Subscribe(bool add)
{
    const HWND window = GetSafeHwnd();
    if (m_sequencer)
        m_sequencer->SetNotifyTarget(add ? window : nullptr, add ? kMsgCurrentLayout : 0);
    if (!m_surface)
        return;
    INotifyMessage* layout = m_surface->GetLayoutNotify().GetNotifyMessage();
    CNotifyMessage& configuration = m_surface->GetConfigurationNotify();
    if (add) {
        layout->Add(window, kMsgCurrentLayout, 0, 0);
        configuration.Add(window, kMsgConfiguration, 0, 0);
    } else {
        layout->Remove(window, kMsgCurrentLayout, 0, 0);
        configuration.Remove(window, kMsgConfiguration, 0, 0);
    }
}

// With changes at 0.0, 0.4 and 0.9 seconds, the single refresh comes at about 1.9 seconds.
void CZEMCDivision::StartRefreshTimer()
{
    // A start replaces the running timer: the refresh comes one second
    // after the last change of a burst.
    m_timer(GetSafeHwnd(), kTimerRefresh, kRefreshDelayMs);
}

void CZEMCDivision::UpdateChecked()
{
    if (!m_surface)
        return;
    const int current = m_surface->GetCurrentLayoutIndex();
    // Layout 0's button is not in the box: checking it unchecks them all.
    SetCheckedButton(current >= 0 && current < GetLayoutButtonCount() ? GetLayoutButton(current) : nullptr);
}

void CZEMCDivision::RefreshAvailability()
{
    if (!m_surface)
        return;
    ++m_refreshCount;
    // The origin stays where Init or the window layout put it (below a menu
    // bar the layout moves the column down).
    RECT before{};
    GetBoundingRect(&before);
    for (int i = 0; i < GetLayoutButtonCount(); ++i)
        if (CCustomButton* button = GetLayoutButton(i))
            EnableButton(button, m_surface->IsLayoutAvailable(i) ? TRUE : FALSE, TRUE);
    RECT after{};
    GetBoundingRect(&after);
    // The right edge moves when the box gains or loses a column, not when a column just gets
    // longer. With columns of 11, a twelfth visible button opens a second column, and the owner is
    // told to make room.
    if (after.right != before.right && m_columnsChanged)
        m_columnsChanged();
}

LRESULT CZEMCDivision::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case kMsgCurrentLayout:
        UpdateChecked();
        break;
    case kMsgConfiguration:
        StartRefreshTimer();
        break;
    case kMsgSelectLayout:
        // The parameter is unsigned, so one comparison rejects every number without a button.
        if (m_surface && wParam < static_cast<WPARAM>(GetLayoutButtonCount()))
            m_surface->SelectLayout(static_cast<int>(wParam));
        break;
    case kMsgLayoutList:
        OpenLayoutList();
        break;
    case WM_TIMER:
        if (wParam == kTimerRefresh) {
            // A window timer keeps firing until it is stopped, so it is ended here to give one
            // refresh per start.
            m_timer(GetSafeHwnd(), kTimerRefresh, 0);
            RefreshAvailability();
        }
        break;
    default:
        break;
    }
    return 0;
}

void CZEMCDivision::OpenLayoutList()
{
    // A function set here replaces the built-in dialog entirely and needs no display.
    if (m_openLayoutList) {
        m_openLayoutList();
        return;
    }
    if (!m_display)
        return;
    CLayoutListDlg dialog(m_display, m_parent);
    dialog.DoModal();
}

// Null stands for a number out of range as well as for a button that has since been deleted, so
// callers must allow for it.
CCustomButton* CZEMCDivision::GetLayoutButton(int layout) const
{
    if (layout < 0 || layout >= GetLayoutButtonCount())
        return nullptr;
    return m_layoutButtons[static_cast<size_t>(layout)].data();
}
