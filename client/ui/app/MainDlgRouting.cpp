// The main dialog's keyboard, mouse and dome-input routing.

#include "client/ui/app/MainDlgRouting.h"

#include "client/core/CameraState.h"
#include "client/core/SystemSettings.h"
#include "client/ui/app/MainDisplay.h"
#include "client/ui/app/MainDlgParts.h"
#include "client/ui/common/DomeKeyInput.h"
#include "client/ui/dialogs/settings/SelectCameraDlg.h"
#include "client/ui/main/MainMenu.h"
#include "client/ui/main/ZemcCameraPanel.h"
#include "framework/AlarmSound.h"
#include "framework/interfaces/GuiModule.h"
#include "platform/ui/ScreenSaver.h"
#include "platform/ui/VirtualKeys.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

// The text a synthetic key types, as the keyboard would.
QString KeyText(UINT virtualKey)
{
    switch (virtualKey) {
    case VK_RETURN:
        return QStringLiteral("\r");
    case VK_ESCAPE:
        return QString(QChar(0x1B));
    case VK_SPACE:
        return QStringLiteral(" ");
    case VK_TAB:
        return QStringLiteral("\t");
    case VK_BACK:
        return QString(QChar(0x08));
    default:
        // The codes of the digit keys equal their characters, so 0x35 types "5". A key outside
        // this list, a letter included, gets an empty text, and the receiver must go by its key
        // code.
        if (virtualKey >= '0' && virtualKey <= '9')
            return QString(QChar(static_cast<char16_t>(virtualKey)));
        return QString();
    }
}

POINT PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return POINT{p.x(), p.y()};
}

} // namespace

// The inhibitor exists from the start, but UpdateInhibit does not use it until Start has run.
CZemora_CDlg::CInputPart::CInputPart(CZemora_CDlg& dlg) : m_dlg(dlg), m_pInhibitor(CreateDesktopScreenSaverInhibitor()) {}

CZemora_CDlg::CInputPart::~CInputPart()
{
    // Must run while the members still exist, since it takes m_observer away from the dome input.
    // After an earlier Stop it returns at once.
    Stop();
}

void CZemora_CDlg::CInputPart::Start(CDomeControlInput* dome, QWidget* video)
{
    // A second Start without a Stop is ignored as a whole: a different dome input or video widget
    // passed then is not taken over.
    if (m_started)
        return;
    m_started = true;
    m_pDome = dome;
    if (m_pDome)
        m_pDome->SetObserver(&m_observer);
    m_video = video;
    if (m_video) {
        // The camera tool panel follows the mouse without a button held.
        m_video->setMouseTracking(true);
        // Without a surface there is no panel. GetCameraPanel then returns null and
        // TrackCameraPanel does nothing.
        if (m_dlg.m_pSurface)
            m_pPanel = std::make_unique<CZemcCameraPanel>(m_video, m_dlg.m_pApp, m_dlg.m_pSurface);
    }
    // Installed on the application rather than on single widgets, so one filter covers children
    // created later too.
    qApp->installEventFilter(this);
    // The window may be active already, in which case no activation event would follow to set the
    // first state.
    UpdateInhibit();
}

void CZemora_CDlg::CInputPart::Stop()
{
    if (!m_started)
        return;
    m_started = false;
    // The filter goes first, so that no event reaches the handlers while the panel and the dome
    // input are being let go.
    qApp->removeEventFilter(this);
    // The panel is owned here and is also a Qt child of the video widget. Deleting it while that
    // widget lives removes it from its parent, which would otherwise delete it a second time.
    m_pPanel.reset();
    // The observer is a member of this object, so the dome input must not keep its address.
    if (m_pDome)
        m_pDome->SetObserver(nullptr);
    m_pDome = nullptr;
    if (m_pInhibitor)
        m_pInhibitor->Release();
}

void CZemora_CDlg::CInputPart::SetInhibitor(std::unique_ptr<IScreenSaverInhibitor> inhibitor)
{
    // The old inhibitor gives up its request before it is replaced. Once started, the new one
    // takes on the window's present state at once.
    if (m_pInhibitor)
        m_pInhibitor->Release();
    m_pInhibitor = std::move(inhibitor);
    if (m_started)
        UpdateInhibit();
}

bool CZemora_CDlg::CInputPart::IsInhibited() const
{
    return m_pInhibitor && m_pInhibitor->IsInhibited();
}

void CZemora_CDlg::CInputPart::UpdateInhibit()
{
    if (!m_pInhibitor)
        return;
    // The screen saver stays off while the operator works in this window;
    // any other window in front lets the desktop decide again.
    if (m_dlg.isActiveWindow())
        m_pInhibitor->Inhibit("ZEM-C", "live video");
    else
        m_pInhibitor->Release();
}

bool CZemora_CDlg::CInputPart::eventFilter(QObject* watched, QEvent* event)
{
    // The application's filter sees the video widget's events before the
    // widget does.
    if (watched == m_video && m_video && OnVideoMouse(event))
        return true;
    // Objects that are not widgets, and widgets of other windows such as a dialog opened above
    // this one, get their events untouched.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != &m_dlg)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress: {
        const auto button = static_cast<QMouseEvent*>(event)->button();
        // The operator took over: an alarm's window stays up.
        if (button == Qt::LeftButton || button == Qt::RightButton)
            m_dlg.m_autoShow.Reset();
        return false;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return OnKey(widget, static_cast<QKeyEvent*>(event));
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
    case QEvent::ActivationChange:
        // Qt hands activation events down to child widgets as well; acting on the dialog's own is
        // enough.
        if (widget == &m_dlg)
            UpdateInhibit();
        return false;
    default:
        return false;
    }
}

// Returning true keeps the event from the receiver. The order decides who wins a key: the panel in
// zoom mode, then accelerators, then the dome input's bindings, then F1 for help, and last the
// swallowing of Enter and Escape.
bool CZemora_CDlg::CInputPart::OnKey(QWidget* receiver, QKeyEvent* event)
{
    // Offered again to the parents when the receiver ignores it: handled once.
    if (event == m_pKeyEvent && m_keyReceiver && receiver != m_keyReceiver && receiver->isAncestorOf(m_keyReceiver))
        return false;
    // Remembered before any decision, so that later offers of the same event are recognised. If an
    // edit field ignores a key, Qt offers it to the enclosing box next; the box is an ancestor of
    // the stored receiver, so the key is not handled twice.
    m_pKeyEvent = event;
    m_keyReceiver = receiver;
    // In its zoom mode the camera tool panel takes the arrows and the
    // keypad's plus and minus itself.
    if (m_pPanel && m_pPanel->GetMode() == CZemcCameraPanel::kModeZoom &&
        (receiver == m_pPanel.get() || m_pPanel->isAncestorOf(receiver)))
        return false;

    const bool down = event->type() == QEvent::KeyPress;
    // Auto-repeat comes as release and press pairs: the presses are repeated
    // downs, the releases are not real.
    if (!down && event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (down) {
        if (const UINT id = FindAccelerator(event->key(), mods & Qt::ControlModifier, mods & Qt::ShiftModifier,
                                            mods & Qt::AltModifier)) {
            m_dlg.OnCommand(id);
            return true;
        }
    }
    // Presses and real releases are both offered, so a held key can be told from a released one. A
    // press that matched an accelerator has already returned and does not get here.
    if (OfferKeyToDomeInput(m_pDome, m_dlg.GetSafeHwnd(), *event))
        return true;
    // F1 that no binding took asks for help: the manual.
    if (down && event->key() == Qt::Key_F1 &&
        !(mods & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier))) {
        m_dlg.OnCommand(MenuId::kHelp);
        return true;
    }
    // The window never closes by Enter or Escape.
    return down && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Escape);
}

// Returning true hides the event from the video widget; false lets the rest of eventFilter and
// then the widget see it.
bool CZemora_CDlg::CInputPart::OnVideoMouse(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The operator took over with the left or right button: an alarm's
        // window stays up. Other buttons leave the auto-show as it is.
        if (mouse->button() == Qt::LeftButton) {
            m_dlg.m_autoShow.Reset();
            OnLeftDown(mouse);
            return true;
        }
        if (mouse->button() == Qt::RightButton) {
            m_dlg.m_autoShow.Reset();
            OnRightDown(mouse); // the context menu follows through the dialog
        }
        return false;
    }
    case QEvent::MouseMove:
        OnMouseMove(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        OnLeftUp(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        // Qt sends press, release, double click, release. The first click has thus selected its
        // cell and ended its drag, and the last release finds no drag to finish.
        OnDoubleClick(static_cast<QMouseEvent*>(event));
        return true;
    case QEvent::Wheel:
        // Accepted and swallowed, so the wheel over the video does not reach the widget or its
        // parents.
        event->accept();
        return true;
    default:
        return false;
    }
}

void CZemora_CDlg::CInputPart::StopSequencer()
{
    if (m_dlg.m_pGui)
        m_dlg.m_pGui->GetDisplay()->GetSequencer()->SetRunning(false);
}

void CZemora_CDlg::CInputPart::OnLeftDown(QMouseEvent* event)
{
    SetActiveMonitor(0);
    CDisplaySurface* surface = m_dlg.m_pSurface;
    if (!surface)
        return;
    const CameraView hit = surface->HitTest(PointOf(event));
    surface->SetSelectedCell(hit.camera, hit.view);
    // Preview mode drags the window, the other modes drag a camera to another cell, and a
    // maximized view drags nothing.
    if (m_dlg.m_layout.GetMode() == CMainWindowLayout::kPreview) {
        // The small window has no frame: the video area moves it.
        const QPoint at = m_video->mapTo(&m_dlg, event->position().toPoint());
        // A press in the outer two pixels starts no drag: in a window 200 pixels wide, x must lie
        // between 2 and 197.
        if (m_dlg.rect().adjusted(2, 2, -2, -2).contains(at)) {
            m_windowDrag = true;
            m_dragWindow = m_dlg.pos();
            m_dragCursor = event->globalPosition().toPoint();
        }
    } else if (!surface->IsMaximized()) {
        // A press outside the cells leaves an invalid view here, which the move and release
        // handlers read as no drag.
        m_drag = hit;
        if (IsValidCameraView(m_drag.camera, m_drag.view))
            m_video->setCursor(Qt::SizeAllCursor);
    }
}

void CZemora_CDlg::CInputPart::OnMouseMove(QMouseEvent* event)
{
    const POINT at = PointOf(event);
    const bool cameraDrag = IsValidCameraView(m_drag.camera, m_drag.view);
    // The tool panel does not follow the mouse while something is being dragged.
    if (!cameraDrag && !m_windowDrag)
        m_dlg.TrackCameraPanel(at);
    if (m_windowDrag) {
        // Worked out from the start of the drag in screen coordinates, since positions inside the
        // widget shift as the window moves. With the window at (100, 50) and the cursor pressed at
        // (300, 200), a cursor now at (310, 195) puts the window at (110, 45).
        m_dlg.move(m_dragWindow + (event->globalPosition().toPoint() - m_dragCursor));
        return;
    }
    if (cameraDrag && m_dlg.m_pSurface) {
        const CameraView hit = m_dlg.m_pSurface->HitTest(at);
        m_dlg.m_pSurface->SetHighlightedCell(hit.camera, hit.view);
    }
}

void CZemora_CDlg::CInputPart::OnLeftUp(QMouseEvent* event)
{
    // Comes before the drag checks, so a plain click stops the sequencer as well.
    StopSequencer();
    if (m_windowDrag) {
        m_windowDrag = false;
        return;
    }
    CDisplaySurface* surface = m_dlg.m_pSurface;
    if (!IsValidCameraView(m_drag.camera, m_drag.view) || !surface) {
        m_drag = kEmptyCell;
        return;
    }
    const CameraView target = surface->HitTest(PointOf(event));
    // A plain click ends on the cell it began on and moves nothing; so does a drop outside the
    // cells. Both still clear the highlight and the cursor below.
    if (IsValidCameraView(target.camera, target.view) && !(target == m_drag)) {
        // A negative position means the surface has no place for the target, and the dragged
        // camera stays where it was.
        const int position = surface->FindCameraPosition(target.camera, target.view);
        if (position >= 0)
            surface->PlaceCamera(m_drag.camera, m_drag.view, position);
    }
    surface->SetHighlightedCell(kEmptyCell.camera, kEmptyCell.view);
    m_drag = kEmptyCell;
    m_video->unsetCursor();
}

void CZemora_CDlg::CInputPart::OnDoubleClick(QMouseEvent* event)
{
    // The sound stops first, before the early return below, so a double click that just wakes the
    // display silences it too.
    StopSound();
    CDisplaySurface* surface = m_dlg.m_pSurface;
    if (surface)
        surface->SetEnabled(true);
    if (CMultiServerConnector* connector = m_dlg.m_pNetwork ? m_dlg.m_pNetwork->GetConnector() : nullptr) {
        connector->SendControl36ToAll(1);
        connector->SendVideo11ToAll(1);
    }
    if (m_dlg.m_pGui && m_dlg.m_pGui->GetDisplay()->GetDisplaySaver()->OnActivity()) {
        // Waking the display is all a double click does then.
        if (m_popups.clear)
            m_popups.clear();
        return;
    }
    if (surface) {
        const CameraView hit = surface->HitTest(PointOf(event));
        // With -1, the default, the cell is maximized or restored in this window. With 2, for
        // instance, it is selected and maximized on monitor 2's surface and this one keeps its
        // layout; if there is no such surface, nothing is enlarged.
        const int monitor = GetZureClientInt("enlarge_camera_on_monitor", -1);
        if (monitor == -1) {
            StopSequencer();
            surface->SetSelectedCell(hit.camera, hit.view);
            surface->ToggleMaximize();
        } else if (CDisplaySurface* other = m_dlg.m_pGui ? m_dlg.m_pGui->GetSurface(monitor) : nullptr) {
            other->SetSelectedCell(hit.camera, hit.view);
            other->MaximizeSelected();
        }
    }
    m_dlg.m_layout.UpdateNow();
}

void CZemora_CDlg::CInputPart::OnRightDown(QMouseEvent* event)
{
    SetActiveMonitor(0);
    StopSequencer();
    if (CDisplaySurface* surface = m_dlg.m_pSurface) {
        // Selects the cell before the context menu opens, so the menu finds the camera under the
        // cursor selected. No drag begins.
        const CameraView hit = surface->HitTest(PointOf(event));
        surface->SetSelectedCell(hit.camera, hit.view);
    }
}

// ---- the host of the dome input's client actions ---------------------------

bool CZemora_CDlg::CInputPart::IsMainWindowEnabled()
{
    // The main window itself runs modally (it is the program's main loop):
    // only a modal dialog above it disables it.
    QWidget* modal = QApplication::activeModalWidget();
    return !modal || modal == &m_dlg;
}

void CZemora_CDlg::CInputPart::SendKey(UINT virtualKey)
{
    // Only to our own dialog: a key synthesised into the desktop's input
    // would reach whatever window has the focus, another program's too.
    QWidget* modal = QApplication::activeModalWidget();
    // With no dialog above the main window the key is dropped, not sent to the main window.
    if (!modal || modal == &m_dlg)
        return;
    // A dialog in which no widget has the focus receives the key itself.
    QWidget* target = modal->focusWidget() ? modal->focusWidget() : modal;
    bool keypad = false;
    const int key = QtKeyFromVirtualKey(virtualKey, &keypad);
    if (!key)
        return;
    const Qt::KeyboardModifiers mods = keypad ? Qt::KeypadModifier : Qt::NoModifier;
    // Posted, not sent: the caller returns before the dialog reacts, and Qt's queue owns and
    // deletes both events. They arrive as press, then release, and eventFilter lets them pass
    // because they belong to another window.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, mods, KeyText(virtualKey)));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, mods, KeyText(virtualKey)));
}

void CZemora_CDlg::CInputPart::RemoveFirstPopup()
{
    // The hooks are empty until SetPopupQueueHooks fills them, and calling an empty std::function
    // throws.
    if (m_popups.removeFirst)
        m_popups.removeFirst();
}

void CZemora_CDlg::CInputPart::ClosePopup()
{
    if (m_popups.closeWindow)
        m_popups.closeWindow();
}

void CZemora_CDlg::CInputPart::ActivateWindows()
{
    m_dlg.show();
    m_dlg.raise();
    m_dlg.activateWindow();
    // The pop-up window comes last, so that raising the main window does not leave it covered.
    if (m_popups.raiseWindow)
        m_popups.raiseWindow();
}

void CZemora_CDlg::CInputPart::TakeFocus()
{
    // Activation is asked for first, because Qt gives the keyboard focus to a widget only in the
    // active window.
    m_dlg.activateWindow();
    m_dlg.setFocus();
}

CDisplaySurface* CZemora_CDlg::CInputPart::GetActiveSurface()
{
    return m_dlg.m_pGui ? m_dlg.m_pGui->GetActiveSurface() : nullptr;
}

void CZemora_CDlg::CInputPart::SetActiveMonitor(int monitor)
{
    if (m_dlg.m_pGui)
        m_dlg.m_pGui->SetActiveMonitor(monitor);
}

void CZemora_CDlg::CInputPart::SetDomeMode(DWORD mode)
{
    // There is no dome input before Start or after Stop; the request is then dropped.
    if (m_pDome)
        m_pDome->SetMode(mode);
}

void CZemora_CDlg::CInputPart::ApplyPendingMode()
{
    if (m_pDome)
        m_pDome->ApplyPendingMode();
}

bool CZemora_CDlg::CInputPart::IsCameraAvailable(int camera)
{
    if (!m_dlg.m_pCore || camera < 0 || camera >= kCameraCount)
        return false;
    // The flat number splits into connection and camera: if a connection had 16 cameras, 35 would
    // be camera 3 of connection 2, both counted from zero.
    CAppcCoreVideoCamera* node =
        m_dlg.m_pCore->GetCamera(camera / kCamerasPerConnection, camera % kCamerasPerConnection);
    return node && node->GetState()->IsAvailable();
}

bool CZemora_CDlg::CInputPart::IsAutoCameraSelect()
{
    // A missing setting counts as on.
    return GetZureServerInt("auto_camera_select", 1) != 0;
}

void CZemora_CDlg::CInputPart::PostTask(std::function<void()> task)
{
    // Queued on this object: a task still waiting when the window goes dies
    // with it.
    QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
}

bool CZemora_CDlg::CInputPart::AskLayoutNumber(int& layout)
{
    CModuleManager* modules = m_dlg.m_pApp ? m_dlg.m_pApp->GetModuleManager() : nullptr;
    if (!modules)
        return false;
    // The first module that offers number entry is the one asked. If the operator cancels there,
    // the search ends, and layout is written only after a number was accepted.
    for (IDllBase* module : modules->GetModuleBase().Modules()) {
        auto* entry = module ? static_cast<INumberEntry*>(module->GetInterface(&IID_INumberEntry)) : nullptr;
        if (!entry)
            continue;
        LONG number = 0;
        if (!entry->AskNumber(m_dlg.GetSafeHwnd(), 2, &number))
            return false;
        layout = static_cast<int>(number);
        return true;
    }
    return false;
}

bool CZemora_CDlg::CInputPart::AskNumbers(int kind, int firstChar, int& first, int& second)
{
    CSystemSettings* settings = m_dlg.m_pCore ? &m_dlg.m_pCore->GetSystem()->GetSettings() : nullptr;
    CSelectCameraDlg prompt(&first, &second, kind, firstChar, settings, &m_dlg);
    // Blocks the caller until the prompt closes, while events go on being handled in its own loop.
    return prompt.exec() == QDialog::Accepted;
}

// ---- the dialog's side -----------------------------------------------------

void CZemora_CDlg::InitInput()
{
    // The part may exist already, because the observer, hooks and inhibitor setters create it on
    // demand. Keeping it preserves what they set.
    if (!m_pInput)
        m_pInput = std::make_unique<CInputPart>(*this);
    IDomeControlInput* dome = m_pGui ? m_pGui->GetDomeControlInput() : nullptr;
    // Either pointer may be null: without a dome input or a display, the key and activation
    // handling still starts.
    m_pInput->Start(dome ? dome->GetControlInput() : nullptr, m_pDisplay ? m_pDisplay->GetWidget() : nullptr);
}

void CZemora_CDlg::UninitInput()
{
    // Stopped but not destroyed, so the observer's address and the pop-up hooks stay valid.
    if (m_pInput)
        m_pInput->Stop();
}

void CZemora_CDlg::PollJoystick()
{
    CDomeControlInput* dome = m_pInput ? m_pInput->Dome() : nullptr;
    if (!dome)
        return;
    // With joystick_always off, the joystick steers only while one of our
    // windows is active.
    if (QApplication::activeWindow() || m_joystickAlways)
        dome->PreTranslateInput(nullptr);
}

CDomeControlInputObserver* CZemora_CDlg::GetInputObserver()
{
    if (!m_pInput)
        m_pInput = std::make_unique<CInputPart>(*this);
    return &m_pInput->Observer();
}

CDomeControlInput* CZemora_CDlg::GetDomeInput()
{
    return m_pInput ? m_pInput->Dome() : nullptr;
}

void CZemora_CDlg::SendKey(UINT virtualKey)
{
    // Called for its effect: it creates the input part if needed, so the next line has an object
    // to work on.
    GetInputObserver();
    m_pInput->SendKey(virtualKey);
}

bool CZemora_CDlg::IsModalOpen() const
{
    QWidget* modal = QApplication::activeModalWidget();
    // The main dialog runs modally itself and does not count as an open modal.
    return modal && modal != this;
}

void CZemora_CDlg::SetPopupQueueHooks(PopupQueueHooks hooks)
{
    GetInputObserver();
    m_pInput->Popups() = std::move(hooks);
}

void CZemora_CDlg::SetScreenSaverInhibitor(std::unique_ptr<IScreenSaverInhibitor> inhibitor)
{
    GetInputObserver();
    m_pInput->SetInhibitor(std::move(inhibitor));
}

bool CZemora_CDlg::IsScreenSaverInhibited() const
{
    return m_pInput && m_pInput->IsInhibited();
}

std::pair<int, int> CZemora_CDlg::GetCameraDrag() const
{
    // Without an input part the answer is the same empty cell that stands for no drag.
    if (!m_pInput)
        return {kEmptyCell.camera, kEmptyCell.view};
    return {m_pInput->Drag().camera, m_pInput->Drag().view};
}

void CZemora_CDlg::TrackCameraPanel(POINT at)
{
    if (CZemcCameraPanel* panel = GetCameraPanel())
        panel->TrackMouse(0, at.x, at.y);
}

CZemcCameraPanel* CZemora_CDlg::GetCameraPanel()
{
    return m_pInput ? m_pInput->Panel() : nullptr;
}
