/*
 * Runs a box of buttons that show relay outputs and switch them. A click travels through OnMessage
 * to Switch, which only sends a request; the button changes later, when the output's state notice
 * comes back and ShowState sets the check. Other output changes go through a delayed Refresh that
 * rebuilds the whole box. Init has to run first, as it makes the window whose handle the buttons,
 * notices and timer use.
 */
#include "client/ui/main/ZEMCOutputs.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/IoButtonSettings.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "client/ui/main/IoBoxNotices.h"
#include "client/ui/main/LayoutIcon.h"
#include "client/ui/main/ZEMCInputs.h"
#include "controls/CustomButton.h"
#include "framework/ResourceText.h"

#include <QGuiApplication>
#include <QScreen>

CZEMCOutputs::~CZEMCOutputs()
{
    // Notices and timer are tied to the window's handle, so they are withdrawn while it still
    // exists, and the target is cleared last.
    if (m_pWindow) {
        Subscribe(false);
        m_timer(GetSafeHwnd(), kTimerRefresh, 0);
        m_pWindow->SetTarget(nullptr);
    }
    for (QPointer<CCustomButton>& button : m_buttons)
        delete button.data();
}

void CZEMCOutputs::Init(QWidget* parent, CAppcHolder* holder, ILayoutPictures* pictures)
{
    // Makes Init a one-time step: once the window exists a further call returns before it could
    // add a second set of buttons.
    if (m_pWindow || !holder)
        return;
    m_holder = holder;
    m_pictures = pictures;
    m_settings = &holder->GetAppc()->GetGui()->GetButtonSettings();
    m_pWindow = std::make_unique<CNotifyWnd2>(this);
    const HWND window = GetSafeHwnd();
    SetSpacing(1);
    SetButtonSize(kButtonWidth, kButtonHeight);
    SetArrangement(kRows, 2);
    // Until the first layout the desktop stands in for the window.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // On a desktop 1920 wide the column starts at 1920 - 63 = 1857; with no screen it starts at
    // 961.
    SetOrigin((screen ? screen->geometry().width() : 1024) - kRightColumn, kOriginY);
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CCustomButton(parent);
        button->CreateButton(parent, static_cast<UINT>(-1));
        button->setGeometry(1000, 0, kButtonWidth, kButtonHeight);
        // Pictures for off (0) and on (1) are both set here once; later state changes only move
        // the check.
        button->SetBitmaps(MakeIoButtonPicture(pictures, 1, i, 0), MakeIoButtonPicture(pictures, 1, i, 1), TRUE, TRUE);
        button->SetLButtonDownNotify(window, kMsgSwitch, static_cast<WPARAM>(i), 0);
        m_buttons[static_cast<size_t>(i)] = button;
        Add(button);
    }
    Layout();
    Subscribe(true);
    Refresh();
}

void CZEMCOutputs::Subscribe(bool add)
{
    // Registers or withdraws two notices per output. OnMessage reads the connection from wParam
    // and the output from lParam for kMsgState.
    SubscribeIoNotices(
        m_holder, GetSafeHwnd(), add, [](CAppcCoreInout& inout) { return inout.GetOutputCount(); },
        [](CAppcCoreInout& inout, int j) {
            COutputState* state = inout.GetOutput(j)->GetState();
            return std::array<std::pair<CNotify*, UINT>, 2>{{
                {&state->GetInfoNotify(), kMsgInfo},
                {&state->GetStateNotify(), kMsgState},
            }};
        });
}

CZEMCOutputs::Target CZEMCOutputs::MapButton(CIoButtonSettings& settings, bool showFirstOnly, int button)
{
    if (button < 0 || button >= kButtonCount)
        return {};
    // Tested before the settings, so in this mode a button disabled there still maps: button 4
    // gives output 0 of connection 4.
    if (showFirstOnly)
        return {button, 0};
    if (!settings.GetOutputEnabled(button))
        return {};
    return {settings.GetOutputButtonConnection(button), settings.GetOutputButtonNumber(button)};
}

CZEMCOutputs::Target CZEMCOutputs::GetOutputForButton(int button)
{
    // The flag comes from the input box's function, so both boxes follow the same ini key. Before
    // Init there are no settings and the target is invalid.
    return m_settings ? MapButton(*m_settings, CZEMCInputs::IsShowFirstOnly(), button) : Target{};
}

CAppcCoreOutput* CZEMCOutputs::OutputNode(const Target& target)
{
    if (!target.IsValid())
        return nullptr;
    CAppcCoreInout* inout = FindSlotInout(m_holder, target.connection);
    // The node is fetched anew for each use and not stored; callers must expect null.
    return inout ? inout->GetOutput(target.output) : nullptr;
}

void CZEMCOutputs::StartRefreshTimer()
{
    m_timer(GetSafeHwnd(), kTimerRefresh, kRefreshDelayMs);
}

void CZEMCOutputs::Refresh()
{
    ++m_refreshCount;
    const std::string out = LoadResourceText(alarm_text::kOut);
    for (int i = 0; i < kButtonCount; ++i) {
        CCustomButton* button = GetButton(i);
        if (!button)
            continue;
        const Target target = GetOutputForButton(i);
        CAppcCoreOutput* output = OutputNode(target);
        if (!output) {
            // A button with no output behind it is switched off here, and the Layout call after
            // the loop closes the gap.
            EnableButton(button, FALSE, FALSE);
            continue;
        }
        COutputState* state = output->GetState();
        EnableButton(button, state->IsAvailable(), FALSE);
        button->SetTooltipText(IoButtonTip(out, target.output, state->GetName(), output->GetConnection()));
        // Sets the check from the current state too, so a button newly bound to an output is right
        // without waiting for a state notice.
        button->SetCheck(state->GetState());
    }
    Layout();
}

// Asks for the opposite of the last reported state, so a second click before the server has
// answered repeats the same request instead of undoing it.
void CZEMCOutputs::Switch(int button)
{
    CAppcCoreOutput* output = OutputNode(GetOutputForButton(button));
    if (!output)
        return;
    // The check follows the server's report of the switch.
    output->SetOutput(output->GetState()->GetState() ? 0 : 1);
}

void CZEMCOutputs::ShowState(int connection, int output)
{
    CAppcCoreOutput* node = OutputNode(Target{connection, output});
    if (!node)
        return;
    // The value is read from the node when the message is handled, so of several queued notices
    // even the first shows the latest state.
    const BOOL on = node->GetState()->GetState();
    // All buttons are compared, since the settings may bind several to one output. In first-only
    // mode a notice for output 3 of connection 2 matches none, because button 2 stands for output
    // 0.
    for (int i = 0; i < kButtonCount; ++i)
        if (GetOutputForButton(i) == Target{connection, output})
            if (CCustomButton* button = GetButton(i))
                button->SetCheck(on);
}

LRESULT CZEMCOutputs::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgSwitch:
        Switch(static_cast<int>(wParam));
        break;
    case kMsgInfo:
        // Waits for the burst to end, while kMsgState below is shown at once because it touches
        // only the check.
        StartRefreshTimer();
        break;
    case kMsgState:
        ShowState(static_cast<int>(wParam), static_cast<int>(lParam));
        break;
    case WM_TIMER:
        if (wParam == kTimerRefresh) {
            // Ended first, so the refresh runs once per burst until another kMsgInfo starts the
            // timer again.
            m_timer(GetSafeHwnd(), kTimerRefresh, 0);
            Refresh();
        }
        break;
    default:
        break;
    }
    return 0;
}

CCustomButton* CZEMCOutputs::GetButton(int button) const
{
    // The index check comes before the cast to size_t, which would turn -1 into a huge index.
    return button >= 0 && button < kButtonCount ? m_buttons[static_cast<size_t>(button)].data() : nullptr;
}
