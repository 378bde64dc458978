/*
 * Runs a box of buttons that mirror alarm inputs and carries out what an input's settings ask for
 * when it goes off. Init makes the hidden window, then the buttons, then the subscriptions,
 * because buttons and notices both need the window's handle. From then on clicks, input notices
 * and the timer arrive in OnMessage, which passes them to the handlers. These look up the button's
 * mapping and the input's node afresh instead of keeping them, so an input that is gone turns up
 * as null, not as a stale pointer.
 */
#include "client/ui/main/ZEMCInputs.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/IoButtonSettings.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "client/ui/main/IoBoxNotices.h"
#include "client/ui/main/FurnitureResources.h"
#include "client/ui/common/TextValues.h"
#include "client/ui/dialogs/alarm/InputAlarmDlg.h"
#include "client/ui/main/LayoutIcon.h"
#include "controls/CustomButton.h"
#include "framework/AlarmSound.h"
#include "framework/DateTimeText.h"
#include "framework/ResourceText.h"
#include "framework/SystemFileTime.h"
#include "framework/ZureIni.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

int DesktopWidth()
{
    // Qt returns null when no screen is attached; the fallback of 1024 then gives Init an origin
    // of 1024 - 63 = 961.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().width() : 1024;
}

} // namespace

CZEMCInputs::~CZEMCInputs()
{
    // No window means Init never ran, so there is nothing to undo. Unsubscribing and ending the
    // timer both use the window's handle, so they come before the target is cleared; after that
    // the window no longer calls into this half-destroyed object.
    if (m_pWindow) {
        Subscribe(false);
        m_timer(GetSafeHwnd(), kTimerRefresh, 0);
        m_pWindow->SetTarget(nullptr);
    }
    // The main window is the buttons' parent and may have deleted them already. QPointer then
    // reads null, and deleting null does nothing.
    for (QPointer<CCustomButton>& button : m_buttons)
        delete button.data();
}

void CZEMCInputs::SetSoundFunctions(std::function<void(const std::string&, BOOL)> play, std::function<void()> stop)
{
    // An empty function selects the built-in sound. Each is tested separately where it is used, so
    // replacing only one leaves the other built in.
    m_play = std::move(play);
    m_stop = std::move(stop);
}

void CZEMCInputs::Init(QWidget* mainDialog, CAppcHolder* holder, ILayoutPictures* pictures)
{
    // The existing window marks a finished Init, so a second call changes nothing; a null holder
    // leaves the box unset and open to a later call.
    if (m_pWindow || !holder)
        return;
    // 1. Parts, the window, the box's shape.
    m_mainDialog = mainDialog;
    m_holder = holder;
    m_pictures = pictures;
    m_settings = &holder->GetAppc()->GetGui()->GetButtonSettings();
    m_pWindow = std::make_unique<CNotifyWnd2>(this);
    // -1 stands for no picture yet, as 0 would read as kIdle. The fill has to precede the loop
    // below, where SetPicture records the first real states.
    m_pictureStates.fill(-1);
    const HWND window = GetSafeHwnd();
    SetSpacing(1);
    SetButtonSize(kButtonWidth, kButtonHeight);
    SetArrangement(kRows, 2);
    // Until the first layout the desktop stands in for the window.
    SetOrigin(DesktopWidth() - kRightColumn, kOriginY);
    // 2. The buttons, parked outside the window until laid out.
    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CCustomButton(mainDialog);
        button->CreateButton(mainDialog, static_cast<UINT>(-1));
        button->setGeometry(1000, 0, kButtonWidth, kButtonHeight);
        m_buttons[static_cast<size_t>(i)] = button;
        SetPicture(i, kIdle);
        // Both button messages carry the button index in wParam, while the input notices carry a
        // connection there; OnMessage tells them apart by message number.
        button->SetLButtonDownNotify(window, kMsgAcknowledge, static_cast<WPARAM>(i), 0);
        button->SetDblClickNotify(window, kMsgDetails, static_cast<WPARAM>(i), 0);
        Add(button);
    }
    // 3.
    Layout();
    // Subscribing before the first Refresh means a change that happens while the states are being
    // read still posts its message.
    Subscribe(true);
    Refresh();
}

void CZEMCInputs::Subscribe(bool add)
{
    // One list of notices serves both adding and removing, so the destructor takes back exactly
    // what Init registered. A new notice needs an entry here, the array size raised and a case in
    // OnMessage.
    SubscribeIoNotices(
        m_holder, GetSafeHwnd(), add, [](CAppcCoreInout& inout) { return inout.GetInputCount(); },
        [](CAppcCoreInout& inout, int j) {
            CInputState* state = inout.GetInput(j)->GetState();
            return std::array<std::pair<CNotify*, UINT>, 4>{{
                {&state->GetActiveNotify(), kMsgActive},
                {&state->GetAlarmNotify(), kMsgAlarm},
                {&state->GetChangeNotify(), kMsgChange},
                {&state->GetAlarmResetNotify(), kMsgAlarmReset},
            }};
        });
}

bool CZEMCInputs::IsShowFirstOnly()
{
    return GetZureClientInt(kShowFirstOnlyKey, 0) != 0;
}

CZEMCInputs::Target CZEMCInputs::MapButton(CIoButtonSettings& settings, bool showFirstOnly, int button)
{
    // Callers rely on this check: UpdateButton passes on the -1 of a failed search and gets an
    // invalid target back, so the settings are never asked about a button out of range.
    if (button < 0 || button >= kButtonCount)
        return {};
    if (showFirstOnly)
        return {button, 0};
    if (!settings.GetInputEnabled(button))
        return {};
    return {settings.GetInputServer(button), settings.GetInputNumber(button)};
}

// The reverse of MapButton. With showFirstOnly, input 5 of connection 3 gives button 3, though
// that button stands for input 0; connection 16 gives -1.
int CZEMCInputs::FindButton(CIoButtonSettings& settings, bool showFirstOnly, int connection, int input)
{
    if (showFirstOnly)
        // Button i shows connection i: a connection past the buttons has none.
        return connection >= 0 && connection < kButtonCount ? connection : -1;
    for (int i = 0; i < kButtonCount; ++i)
        if (settings.GetInputEnabled(i) && settings.GetInputServer(i) == connection &&
            settings.GetInputNumber(i) == input)
            return i;
    return -1;
}

CZEMCInputs::Target CZEMCInputs::GetInputForButton(int button)
{
    return m_settings ? MapButton(*m_settings, IsShowFirstOnly(), button) : Target{};
}

int CZEMCInputs::FindInputButton(int connection, int input)
{
    return m_settings ? FindButton(*m_settings, IsShowFirstOnly(), connection, input) : -1;
}

CAppcCoreInput* CZEMCInputs::InputNode(const Target& target)
{
    // Null covers three cases alike: a button bound to nothing, a slot without an in/out node, and
    // an input the node does not have.
    if (!target.IsValid())
        return nullptr;
    CAppcCoreInout* inout = FindSlotInout(m_holder, target.connection);
    return inout ? inout->GetInput(target.input) : nullptr;
}

void CZEMCInputs::StartRefreshTimer()
{
    // Each further change starts the wait again under the same timer id, so changes at 0 s and 1.5
    // s lead to a single refresh at 3.5 s.
    m_timer(GetSafeHwnd(), kTimerRefresh, kRefreshDelayMs);
}

void CZEMCInputs::Refresh()
{
    ++m_refreshCount;
    const std::string in = LoadResourceText(alarm_text::kIn);
    for (int i = 0; i < kButtonCount; ++i) {
        CCustomButton* button = GetButton(i);
        if (!button)
            continue;
        const Target target = GetInputForButton(i);
        CAppcCoreInput* input = InputNode(target);
        if (!input) {
            EnableButton(button, FALSE, FALSE);
            continue;
        }
        CInputState* state = input->GetState();
        EnableButton(button, state->IsAvailable(), FALSE);
        button->SetTooltipText(IoButtonTip(in, target.input, state->GetName(), input->GetConnection()));
        // Being active outranks a kept alarm: an input both active and latched shows kActive,
        // turns to kKept when it goes inactive, and to kIdle once the latch is cleared.
        SetPicture(i, state->IsActive() ? kActive : (state->IsLatched() ? kKept : kIdle));
    }
    // Hidden buttons leave no gap.
    Layout();
}

void CZEMCInputs::SetPicture(int button, int state)
{
    CCustomButton* b = GetButton(button);
    if (!b)
        return;
    m_pictureStates[static_cast<size_t>(button)] = state;
    const QImage picture = MakeIoButtonPicture(m_pictures, 0, button, state);
    // The same picture fills both places because this box shows state by swapping pictures; the
    // output box gives two pictures and switches the check.
    b->SetBitmaps(picture, picture, TRUE, TRUE);
}

void CZEMCInputs::UpdateButton(int connection, int input)
{
    const int button = FindInputButton(connection, input);
    // The button shows the input it stands for, which with the first-only
    // mapping is input 0 of the connection whichever input changed.
    CAppcCoreInput* node = InputNode(GetInputForButton(button));
    if (!node)
        return;
    CInputState* state = node->GetState();
    SetPicture(button, state->IsActive() ? kActive : (state->IsLatched() ? kKept : kIdle));
}

void CZEMCInputs::Acknowledge(int button)
{
    // The mapping in use decides, as for the picture: with the first-only
    // mapping the settings' enabled flags play no part.
    if (CAppcCoreInput* input = InputNode(GetInputForButton(button))) {
        input->GetState()->ResetAlarm();
        // The alarm has just been reset, so kKept is not a choice here; an input that is still
        // active keeps its active picture.
        SetPicture(button, input->GetState()->IsActive() ? kActive : kIdle);
    }
    // Whatever the button, the operator has heard the alarm.
    if (m_stop)
        m_stop();
    else
        StopSound();
}

BOOL CZEMCInputs::OnInputAlarm(int connection, int input)
{
    // The target is built from the message, not from the button mapping, so an input without a
    // button still gets its full reaction.
    CAppcCoreInput* node = InputNode(Target{connection, input});
    if (!node)
        return FALSE;
    CInputState* state = node->GetState();
    CInputSettings* settings = node->GetSettings();
    // The message was posted earlier, so the state is read now, and once, to give the steps below
    // and the auto-show the same answer.
    const BOOL active = state->IsActive();
    BOOL switched = FALSE;
    CAppcGui* gui = m_holder->GetAppc()->GetGui();
    if (active) {
        if (settings->GetSound()) {
            const BOOL loop = settings->GetSoundOnce() ? FALSE : TRUE;
            if (m_play)
                m_play(settings->GetSoundPath(), loop);
            else
                PlaySoundFileOrBeep(settings->GetSoundPath(), loop);
        }
        if (settings->GetNotify() && m_popup) {
            const std::string when = FormatFileTimeText(static_cast<ULONGLONG>(GetLocalFileTime()));
            // Inputs count from 0 inside and from 1 for the operator: input 0 is reported as 1.
            std::string text = FormatTextValues(LoadResourceText(furniture_text::kInputActivated),
                                                {when, std::to_string(input + 1)});
            text += " '" + state->GetName() + "' " + node->GetConnection()->GetStatus()->GetServerName();
            m_popup(text);
        }
        CDisplaySurface* main = gui->GetDisplay()->GetSurface();
        if (settings->GetShow() && main) {
            // MaximizeSelected works on the current selection, so the camera's cell has to be
            // selected first.
            main->SetSelectedCell(settings->GetCamera(), 0);
            main->MaximizeSelected();
        }
        if (settings->GetLayoutShow() && !settings->GetLayoutShowConfirm()) {
            // Without a spot surface the main one takes the alarm layout. The layout is written
            // into index 0 before index 0 is selected.
            CDisplaySurface* spot = gui->GetSpotSurface();
            if (!spot)
                spot = main;
            if (spot) {
                spot->SetLayout(0, settings->GetLayout());
                spot->SelectLayout(0);
                switched = TRUE;
            }
        }
    }
    // Outside the active branch on purpose, since the main window must also hear when the input
    // goes off again. Input 4 of connection 3 has id 3 * 32 + 4 = 100; ids stay distinct only
    // while input numbers are below 32.
    if (settings->GetShow() && m_autoShow)
        m_autoShow(connection * 32 + input, active);
    return switched;
}

void CZEMCInputs::ShowAlarmLayout(int connection, int input)
{
    CAppcCoreInput* node = InputNode(Target{connection, input});
    if (!node)
        return;
    CInputSettings* settings = node->GetSettings();
    // The counterpart of the test in OnInputAlarm: a layout that needs confirmation is skipped
    // there and shown here, on the alarm reset notice.
    if (!settings->GetLayoutShow() || !settings->GetLayoutShowConfirm())
        return;
    // Confirmed alarms go to the operator's own screen, not the spot monitor.
    CDisplaySurface* main = m_holder->GetAppc()->GetGui()->GetDisplay()->GetSurface();
    if (!main)
        return;
    main->SetLayout(0, settings->GetLayout());
    main->SelectLayout(0);
}

void CZEMCInputs::OpenDetails(int button)
{
    const Target target = GetInputForButton(button);
    // The node is looked up only to make sure the input exists; the dialog gets the two numbers,
    // not the pointer.
    if (!InputNode(target))
        return;
    if (m_openDialog)
        m_openDialog(target.connection, target.input);
    else
        ShowInputAlarmDlg(m_holder->GetAppc(), m_mainDialog, target.connection, target.input);
}

LRESULT CZEMCInputs::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // These two names fit the input notices only. For the button messages wParam is a button
    // index, and those cases read it directly.
    const int connection = static_cast<int>(wParam);
    const int input = static_cast<int>(lParam);
    switch (message) {
    case kMsgAcknowledge:
        Acknowledge(static_cast<int>(wParam));
        break;
    case kMsgActive:
        UpdateButton(connection, input);
        break;
    case kMsgAlarm:
        OnInputAlarm(connection, input);
        break;
    // A change may alter names or availability and so the whole column, hence the delayed full
    // refresh; kMsgActive redraws one button at once.
    case kMsgChange:
        StartRefreshTimer();
        break;
    case kMsgDetails:
        OpenDetails(static_cast<int>(wParam));
        break;
    case kMsgAlarmReset:
        ShowAlarmLayout(connection, input);
        break;
    case WM_TIMER:
        if (wParam == kTimerRefresh) {
            // The timer is ended before the refresh, so one burst of changes gives one Refresh and
            // not a repeating one.
            m_timer(GetSafeHwnd(), kTimerRefresh, 0);
            Refresh();
        }
        break;
    default:
        break;
    }
    return 0;
}

CCustomButton* CZEMCInputs::GetButton(int button) const
{
    // Also null when the button was destroyed with its parent, so callers test the result even for
    // a valid index.
    return button >= 0 && button < kButtonCount ? m_buttons[static_cast<size_t>(button)].data() : nullptr;
}

int CZEMCInputs::GetPictureState(int button) const
{
    return button >= 0 && button < kButtonCount ? m_pictureStates[static_cast<size_t>(button)] : -1;
}
