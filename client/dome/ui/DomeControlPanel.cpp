/*
 * Shows a small floating panel and turns its buttons into calls on the dome of the current camera.
 * Changes come in as window messages: a new selection or a device change runs TakeCamera, which
 * sets m_dome, and a state change refreshes the buttons. m_dome is null when the camera has no
 * dome, so the command handlers test it first. The step button decides which of two handlers a
 * move button reaches: press and release for steady motion, or a click for one step. Keys pressed
 * on the panel or its children pass the accelerators and then the input object.
 */
#include "client/dome/ui/DomeControlPanel.h"

#include "client/dome/DomeControlInput.h"
#include "client/dome/DomeState.h"
#include "client/dome/ui/DomeUiIds.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/UserTextFormat.h"
#include "platform/base/Bstr.h"
#include "platform/msg/KeyState.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/VirtualKeys.h"

#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <cstdio>

namespace {

// Template 416 in dialog units.
constexpr int kPanelCx = 50;
constexpr int kPanelCy = 147;
constexpr int kButtonCx = 15;
constexpr int kButtonCy = 12;

QRect DialogRect(int x, int y, int cx, int cy)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + cx, y + cy}));
}

// The pictograms of the buttons, drawn in grey on a transparent ground.
enum class Pictogram { Up, Left, Right, Down, ZoomIn, ZoomOut, Slow, Normal, Fast, Step, Sequence };

QImage DrawPictogram(Pictogram kind)
{
    // The handle of the magnifier runs to (10, 10), which needs an eleventh pixel.
    const int size = (kind == Pictogram::ZoomIn || kind == Pictogram::ZoomOut) ? 11 : 10;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grey(196, 196, 196);
    p.setPen(QPen(grey, 1.2));
    p.setBrush(grey);
    auto triangle = [&](QPointF a, QPointF b, QPointF c) {
        QPainterPath path;
        path.moveTo(a);
        path.lineTo(b);
        path.lineTo(c);
        path.closeSubpath();
        p.drawPath(path);
    };
    switch (kind) {
    case Pictogram::Up:
        triangle({5, 1}, {9, 8}, {1, 8});
        break;
    case Pictogram::Down:
        triangle({1, 2}, {9, 2}, {5, 9});
        break;
    case Pictogram::Left:
        triangle({1, 5}, {8, 1}, {8, 9});
        break;
    case Pictogram::Right:
        triangle({2, 1}, {9, 5}, {2, 9});
        break;
    case Pictogram::ZoomIn:
    case Pictogram::ZoomOut:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(1, 1, 6.5, 6.5));
        p.drawLine(QPointF(6.8, 6.8), QPointF(10, 10));
        p.drawLine(QPointF(2.8, 4.25), QPointF(5.7, 4.25));
        // Both magnifiers have the horizontal stroke; the upright one turns the minus into a plus.
        if (kind == Pictogram::ZoomIn)
            p.drawLine(QPointF(4.25, 2.8), QPointF(4.25, 5.7));
        break;
    case Pictogram::Slow:
    case Pictogram::Normal:
    case Pictogram::Fast: {
        // One, two or three chevrons.
        const int count = kind == Pictogram::Slow ? 1 : kind == Pictogram::Normal ? 2 : 3;
        p.setBrush(Qt::NoBrush);
        const double step = 3.0;
        // Centres the row of chevrons on x = 5. Three of them start at 0.5, 3.5 and 6.5 and end at
        // 9.5; a single one runs from 3.5 to 6.5.
        const double start = 5.0 - (count - 1) * step / 2.0 - 1.5;
        for (int i = 0; i < count; ++i) {
            const double x = start + i * step;
            p.drawPolyline(QPolygonF({QPointF(x, 2), QPointF(x + 3, 5), QPointF(x, 8)}));
        }
        break;
    }
    case Pictogram::Step:
        p.setBrush(Qt::NoBrush);
        // Three dots climb from (1.5, 8.5) to (5.5, 4.5), towards the arrowhead in the upper right
        // corner.
        for (int i = 0; i < 3; ++i)
            p.drawPoint(QPointF(1.5 + i * 2, 8.5 - i * 2));
        triangle({9, 1}, {9, 5.5}, {4.5, 1});
        break;
    case Pictogram::Sequence: {
        p.setBrush(Qt::NoBrush);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: this one
        // starts at the top and sweeps three quarters round, leaving the upper right open for the
        // arrowhead.
        p.drawArc(QRectF(1.5, 1.5, 7, 7), 90 * 16, 270 * 16);
        p.setBrush(grey);
        triangle({5, -0.2}, {8, 1.9}, {5, 4});
        break;
    }
    }
    return image;
}

// The button takes no focus, so a click on it does not move the keyboard away from where it was.
CCustomButton* MakeButton(QWidget* parent, int x, int y)
{
    auto* button = new CCustomButton(parent);
    button->setGeometry(DialogRect(x, y, kButtonCx, kButtonCy));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

CDomeControlPanel::CDomeControlPanel(IDomePanelSite* site, CDomeControlInput* input, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_site(site), m_input(input)
{
    // Closing hides the panel and it is shown again later, so Qt must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFocusPolicy(Qt::StrongFocus);
    resize(DialogRect(0, 0, kPanelCx, kPanelCy).size());
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemeColor(0)));
    palette.setColor(QPalette::WindowText, ToQColor(ThemeColor(1)));
    palette.setColor(QPalette::ButtonText, ToQColor(ThemeColor(1)));
    setPalette(palette);
    setAutoFillBackground(true);

    m_closeButton = new QPushButton(QStringLiteral("X"), this);
    m_closeButton->setGeometry(DialogRect(0, 0, 12, 11));
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setFlat(false);
    connect(m_closeButton, &QPushButton::clicked, this, &QWidget::hide);

    // The move buttons, each telling the panel of its pressed state.
    struct Place {
        int x, y;
        Pictogram icon;
    };
    // The order has to match kLeft to kZoomOut and the tips in SetButtonTips, because the loop
    // index is the button's identity from here on.
    const Place movePlaces[kMoveButtonCount] = {
        {3, 22, Pictogram::Left},    {31, 22, Pictogram::Right},  {17, 11, Pictogram::Up},
        {17, 33, Pictogram::Down},   {30, 50, Pictogram::ZoomIn}, {5, 50, Pictogram::ZoomOut},
    };
    for (int i = 0; i < kMoveButtonCount; ++i) {
        CCustomButton* button = MakeButton(this, movePlaces[i].x, movePlaces[i].y);
        // The button reports presses and releases as kMsgMoveButton, with the state in wParam and
        // this index in lParam.
        button->SetStateNotify(GetSafeHwnd(), dome_ui::kMsgMoveButton, 0, i);
        const QImage icon = DrawPictogram(movePlaces[i].icon);
        button->SetIconHandles(icon, icon, TRUE);
        // Connected besides the state message: both reach the panel for one press, and the step
        // button's state lets just one of the two handlers act.
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnMoveButtonClicked(i); });
        m_moveButtons[static_cast<size_t>(i)] = button;
    }

    m_slider = new CCustomSlider(Qt::Horizontal, this);
    m_slider->setGeometry(DialogRect(1, 64, 46, 12));
    // Hundredths of the value sent to the dome, so the range stands for -1.0 to 1.0.
    m_slider->setRange(-100, 100);
    m_slider->setValue(0);
    m_slider->setFocusPolicy(Qt::ClickFocus);
    // Sends once at the end of a drag. Setting the value in code does not raise this signal, so
    // TakeCamera can move the slider without a command to the dome.
    connect(m_slider, &QSlider::sliderReleased, this, &CDomeControlPanel::OnSliderReleased);

    m_stepButton = MakeButton(this, 1, 133);
    const QImage stepIcon = DrawPictogram(Pictogram::Step);
    m_stepButton->SetIconHandles(stepIcon, stepIcon, TRUE);
    // The button has no handler of its own; the move handlers ask for its checked state when they
    // run.
    m_stepButton->SetToggleMode(TRUE);

    m_sequenceButton = MakeButton(this, 17, 133);
    const QImage sequenceIcon = DrawPictogram(Pictogram::Sequence);
    m_sequenceButton->SetIconHandles(sequenceIcon, sequenceIcon, TRUE);
    connect(m_sequenceButton, &QAbstractButton::clicked, this, &CDomeControlPanel::OnSequenceClicked);

    const Pictogram speedIcons[kSpeedButtonCount] = {Pictogram::Slow, Pictogram::Normal, Pictogram::Fast};
    for (int i = 0; i < kSpeedButtonCount; ++i) {
        CCustomButton* button = MakeButton(this, 1 + 16 * i, 76);
        const QImage icon = DrawPictogram(speedIcons[i]);
        button->SetIconHandles(icon, icon, TRUE);
        connect(button, &QAbstractButton::clicked, this, [this, i] { OnSpeedClicked(i); });
        m_speedButtons[static_cast<size_t>(i)] = button;
    }

    m_menuButton = MakeButton(this, 33, 133);
    m_menuButton->setText(QStringLiteral(">"));
    connect(m_menuButton, &QAbstractButton::clicked, this, &CDomeControlPanel::OnMenuButton);

    m_presetFont = QFont(QStringLiteral("Tahoma"), 10);
    for (int k = 0; k < kPresetCount; ++k) {
        // Three buttons to a row: preset 5 is in column 2 of row 1, at x = 33 and y = 105.
        CCustomButton* button = MakeButton(this, 1 + 16 * (k % 3), 92 + 13 * (k / 3));
        button->setText(QString::number(k));
        button->setFont(m_presetFont);
        connect(button, &QAbstractButton::clicked, this, [this, k] { OnPresetClicked(k); });
        m_presetButtons[static_cast<size_t>(k)] = button;
    }

    SetButtonTips();

    for (CCustomButton* button : m_speedButtons)
        button->Uncheck();
    // The checked button and m_speed have to agree: 0.4 is the middle value of the table in
    // OnSpeedClicked.
    m_speedButtons[kNormal]->Check();
    m_speed = 0.4;

    // Keys pressed on any control of the panel pass the panel first.
    installEventFilter(this);
    // Has to come after the last child is made, since a widget created later would not have the
    // filter.
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);

    Subscribe(true);
    // Camera 0 stands until a selection message names another one.
    TakeCamera(0);
    hide();
}

CDomeControlPanel::~CDomeControlPanel()
{
    // The targets hold this panel's window handle, so they have to be taken out before the window
    // is gone.
    Subscribe(false);
}

// Adds or removes the panel as a message target, with m_subscribed keeping a second call of the
// same kind from doing it twice. Removal passes the same handle, message and zeros as the adding
// did, so that it names the same entry.
void CDomeControlPanel::Subscribe(bool add)
{
    if (!m_site || m_subscribed == add)
        return;
    m_subscribed = add;
    const HWND hwnd = GetSafeHwnd();
    auto apply = [&](INotify* notify, UINT message) {
        if (!notify)
            return;
        INotifyMessage* targets = notify->GetNotifyMessage();
        if (add)
            targets->Add(hwnd, message, 0, 0);
        else
            targets->Remove(hwnd, message, 0, 0);
    };
    apply(m_site->GetSelectionNotify(), dome_ui::kMsgSelection);
    // Takes in the domes of all cameras, not just the current one, so a change of camera needs no
    // new subscription.
    m_site->ForEachDome([&](IDomeDevice* dome) {
        if (CDomeState* state = dome->GetDomeState())
            apply(state->GetNotify(), dome_ui::kMsgDomeState);
        apply(dome->GetNotify(), dome_ui::kMsgDomeDevice);
    });
}

void CDomeControlPanel::SetButtonTips()
{
    const UINT moveTips[kMoveButtonCount] = {dome_ui::kTextLeft, dome_ui::kTextRight,  dome_ui::kTextUp,
                                             dome_ui::kTextDown, dome_ui::kTextZoomIn, dome_ui::kTextZoomOut};
    for (int i = 0; i < kMoveButtonCount; ++i)
        m_moveButtons[static_cast<size_t>(i)]->SetTooltipTextById(moveTips[i]);
    const UINT speedTips[kSpeedButtonCount] = {dome_ui::kTextSlow, dome_ui::kTextNormal, dome_ui::kTextFast};
    for (int i = 0; i < kSpeedButtonCount; ++i)
        m_speedButtons[static_cast<size_t>(i)]->SetTooltipTextById(speedTips[i]);
    m_stepButton->SetTooltipTextById(dome_ui::kTextStep);
    m_sequenceButton->SetTooltipTextById(dome_ui::kTextPresetSequence);
    // The text is loaded once and filled in with each preset's number, the same digit the button
    // shows.
    const std::string format = LoadResourceText(dome_ui::kTextPresetPosition);
    for (int k = 0; k < kPresetCount; ++k)
        m_presetButtons[static_cast<size_t>(k)]->SetTooltipText(FormatUserText(format, {k}));
}

void CDomeControlPanel::TakeCamera(int cameraNumber)
{
    // Kept even when the camera has no dome, so that a later device message can try the same
    // camera again.
    m_currentCamera = cameraNumber;
    IDomeDevice* dome = m_site ? m_site->GetDome(cameraNumber) : nullptr;
    if (!dome) {
        // From here on the command handlers do nothing until a camera with a dome is taken.
        m_dome = nullptr;
        return;
    }
    m_dome = dome;
    CDomeState* state = dome->GetDomeState();
    // A state value other than 0 means that the preset sequence is running; OnSequenceClicked
    // reads it the same way.
    m_sequenceButton->SetCheck(state && state->GetValue() != 0);
    // OnSliderReleased stores the position in the dome's state, so the slider returns to where it
    // was left for this dome.
    m_slider->setValue(state ? state->GetAuxValue() : 0);
    UpdateButtons();
}

void CDomeControlPanel::OnDomeStateChanged()
{
    // The message does not say which dome it came from, so the dome of the selected camera is
    // looked up and read anew.
    IDomeDevice* selected = m_site ? m_site->GetDome(m_site->GetSelectedCamera()) : nullptr;
    if (!selected)
        return;
    CDomeState* state = selected->GetDomeState();
    m_sequenceButton->SetCheck(state && state->GetValue() != 0);
    UpdateButtons();
}

void CDomeControlPanel::UpdateButtons()
{
    // With no dome or with status bit 0 clear, nothing counts as supported. The test also keeps
    // the lambda below from using a null m_dome.
    const bool available = m_dome && m_dome->GetStatusBit0() != 0;
    auto supported = [&](DWORD code) { return available && m_dome->IsCommandSupported(code) != 0; };
    const bool move = supported(dome_code::kPanTilt);
    for (int i : {kLeft, kRight, kUp, kDown})
        m_moveButtons[static_cast<size_t>(i)]->setVisible(move);
    for (CCustomButton* button : m_speedButtons)
        button->setVisible(move);
    // The bottom row of buttons is disabled when it has no use, while the controls above it are
    // hidden.
    m_stepButton->setEnabled(move);
    const bool zoom = supported(dome_code::kZoom);
    m_moveButtons[kZoomIn]->setVisible(zoom);
    m_moveButtons[kZoomOut]->setVisible(zoom);
    // The slider sends its value through SendValue28, so it depends on support for that same code.
    m_slider->setVisible(supported(28));
    const bool presets = supported(11);
    for (CCustomButton* button : m_presetButtons)
        button->setVisible(presets);
    m_sequenceButton->setEnabled(presets);
    // Needs just an available dome, because BuildCommandMenu checks the single commands itself.
    m_menuButton->setEnabled(available);
}

LRESULT CDomeControlPanel::OnWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case dome_ui::kMsgMoveButton:
        OnMoveButtonState(wParam != 0, static_cast<int>(lParam));
        return 0;
    case dome_ui::kMsgSelection:
        // The selection message carries the camera number in wParam.
        TakeCamera(static_cast<int>(wParam));
        return 0;
    case dome_ui::kMsgDomeState:
        OnDomeStateChanged();
        return 0;
    case dome_ui::kMsgDomeDevice:
        // A dome's status bits changed: the current camera again.
        TakeCamera(m_currentCamera);
        return 0;
    default:
        return DefWindowProc(GetSafeHwnd(), message, wParam, lParam);
    }
}

void CDomeControlPanel::OnMoveButtonState(bool pressed, int index)
{
    // With the step button down, OnMoveButtonClicked does the work instead. The index comes from a
    // message, so its range is checked as well.
    if (!m_dome || m_stepButton->IsChecked() || index < 0 || index >= kMoveButtonCount)
        return;
    // A release sends speed 0, which stops the motion. At normal speed, Left sends a pan of -0.4
    // when pressed and 0 when released.
    const double s = pressed ? m_speed : 0.0;
    // Zoom does not follow the chosen speed: 0.2, 0.4 and 0.7 are all positive, so it runs at 1.0,
    // and the button gives the sign.
    const double zoom = m_speed > 0 ? 1.0 : -1.0;
    switch (index) {
    case kLeft:
        m_dome->SetPanTiltSpeed(-s, 0.0);
        break;
    case kRight:
        m_dome->SetPanTiltSpeed(s, 0.0);
        break;
    case kUp:
        m_dome->SetPanTiltSpeed(0.0, s);
        break;
    case kDown:
        m_dome->SetPanTiltSpeed(0.0, -s);
        break;
    case kZoomIn:
        m_dome->SetZoomSpeed(pressed ? zoom : 0.0);
        break;
    case kZoomOut:
        m_dome->SetZoomSpeed(pressed ? -zoom : 0.0);
        break;
    default:
        break;
    }
}

void CDomeControlPanel::OnMoveButtonClicked(int index)
{
    // The reverse of the test in OnMoveButtonState. A click comes once per press and release, so
    // the dome makes one step however long the button was held.
    if (!m_dome || !m_stepButton->IsChecked())
        return;
    const double s = m_speed;
    const double zoom = m_speed > 0 ? 1.0 : -1.0;
    switch (index) {
    case kLeft:
        m_dome->StepPanTilt(-s, 0.0);
        break;
    case kRight:
        m_dome->StepPanTilt(s, 0.0);
        break;
    case kUp:
        m_dome->StepPanTilt(0.0, s);
        break;
    case kDown:
        m_dome->StepPanTilt(0.0, -s);
        break;
    case kZoomIn:
        m_dome->StepZoom(zoom);
        break;
    case kZoomOut:
        m_dome->StepZoom(-zoom);
        break;
    default:
        break;
    }
}

void CDomeControlPanel::OnSpeedClicked(int index)
{
    static constexpr double kSpeeds[kSpeedButtonCount] = {0.2, 0.4, 0.7};
    // The three buttons act as one choice: all are released before the chosen one is checked.
    // Index 2 then sets 0.7.
    for (CCustomButton* button : m_speedButtons)
        button->Uncheck();
    m_speedButtons[static_cast<size_t>(index)]->Check();
    m_speed = kSpeeds[index];
}

void CDomeControlPanel::OnPresetClicked(int index)
{
    if (m_dome)
        m_dome->RecallPosition(static_cast<DWORD>(index));
}

void CDomeControlPanel::OnSequenceClicked()
{
    // The running state is read from the selected camera's dome, while the command goes to m_dome,
    // so both have to exist.
    IDomeDevice* selected = m_site ? m_site->GetDome(m_site->GetSelectedCamera()) : nullptr;
    if (!selected || !m_dome)
        return;
    CDomeState* state = selected->GetDomeState();
    // The button's checked state follows the dome state's notification.
    m_sequenceButton->SetCheck(state && state->GetValue() != 0);
    // A dome without a state object counts as not browsing, so the click starts the sequence.
    if (!state || state->GetValue() == 0)
        m_dome->BrowsePositions();
    else
        m_dome->EndBrowse();
}

void CDomeControlPanel::OnSliderReleased()
{
    if (!m_dome)
        return;
    // Position -50 is sent as -0.5, but the state below keeps the whole number, which is what the
    // slider takes back.
    const int position = m_slider->value();
    m_dome->SendValue28(position / 100.0);
    if (CDomeState* state = m_dome->GetDomeState())
        state->SetAuxValue(position);
}

void CDomeControlPanel::BuildCommandMenu(QMenu& menu)
{
    // The menu is built from nothing on each call, since the entries depend on the dome.
    menu.clear();
    if (!m_dome)
        return;
    auto supported = [&](DWORD code) { return m_dome->IsCommandSupported(code) != 0; };
    auto add = [&](const QString& text, UINT id) {
        QAction* action = menu.addAction(text);
        // The id travels in the action's data, where OnMenuButton finds it; the separator has
        // none.
        action->setData(id);
    };
    if (supported(23))
        add(LoadResourceQText(dome_ui::kTextShowMenu), dome_ui::kMenuShowMenu);
    if (supported(9))
        add(LoadResourceQText(dome_ui::kTextAutoIris), dome_ui::kMenuAutoIris);
    if (supported(10))
        add(LoadResourceQText(dome_ui::kTextAutoFocus), dome_ui::kMenuAutoFocus);
    if (supported(22))
        add(LoadResourceQText(dome_ui::kTextDomeReset), dome_ui::kMenuDomeReset);
    menu.addSeparator();
    for (DWORD code = dome_code::kFirstUserCommand; code < dome_code::kCount; ++code) {
        if (!supported(code))
            continue;
        BSTR name = nullptr;
        DWORD kind = 0;
        // A command without readable information is left out of the menu.
        if (FAILED(m_dome->GetCommandInfo(code, &name, &kind)))
            continue;
        // A BSTR carries its own length, and a null name becomes an empty text. The characters are
        // copied here, so the string can be freed on the next line.
        const QString text = name ? QString::fromUtf16(name, static_cast<qsizetype>(SysStringLen(name))) : QString();
        SysFreeString(name);
        if (!text.isEmpty())
            add(text, dome_ui::kMenuFirstId + code);
    }
}

void CDomeControlPanel::OnMenuButton()
{
    if (!m_dome)
        return;
    QMenu menu(this);
    BuildCommandMenu(menu);
    // exec waits until the menu closes and gives null if it was dismissed. Messages still arrive
    // meanwhile, so m_dome may change, and OnMenuCommand tests it again.
    if (QAction* chosen = menu.exec(QCursor::pos()))
        if (chosen->data().isValid())
            OnMenuCommand(chosen->data().toUInt());
}

void CDomeControlPanel::OnMenuCommand(UINT id)
{
    if (!m_dome || id < dome_ui::kMenuFirstId || id > dome_ui::kMenuLastId)
        return;
    // The lower bound is tested first, because the unsigned difference would wrap round to a huge
    // number for a smaller id. Offsets 0 to 95 are user commands and go to the dome by that
    // offset.
    if (id >= dome_ui::kMenuFirstUserCommand && id - dome_ui::kMenuFirstUserCommand <= 95) {
        m_dome->RunUserCommand(id - dome_ui::kMenuFirstUserCommand, 0.0);
        return;
    }
    switch (id) {
    case dome_ui::kMenuAutoIris:
        m_dome->ToggleAutoIris();
        break;
    case dome_ui::kMenuAutoFocus:
        m_dome->ToggleAutoFocus();
        break;
    case dome_ui::kMenuDomeReset: {
        // The message box lets other messages in while it waits, and the selection may move. The
        // dome is remembered, so the reset runs only if it is still the current one.
        IDomeDevice* dome = m_dome;
        if (ShowMessageBox(LoadResourceText(dome_ui::kTextDomeReset), MB_YESNO, nullptr) == IDYES && m_dome == dome)
            dome->ResetDome();
        break;
    }
    case dome_ui::kMenuShowMenu:
        m_dome->ShowMenu();
        break;
    default:
        break;
    }
}

// Turns a Qt key event into the Win32 message that the accelerators and the input object expect,
// and returns true when one of them took it. A key without a virtual key code is left to Qt.
bool CDomeControlPanel::HandleKey(QKeyEvent* event)
{
    const bool down = event->type() == QEvent::KeyPress;
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const UINT vk = VirtualKeyFromQt(event->key(), modifiers);
    if (vk == 0)
        return false;
    MSG msg{};
    msg.hwnd = GetSafeHwnd();
    const bool alt = modifiers & Qt::AltModifier;
    // A key pressed together with Alt goes out as the system variant of the message.
    msg.message = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
    msg.wParam = vk;
    // Repeat count 1; bit 30 the key was down before, bit 31 it is going up.
    LPARAM lParam = 1;
    // A first press has lParam 1, a repeated one 0x40000001 and a release 0xC0000001.
    if (!down || event->isAutoRepeat())
        lParam |= LPARAM(1) << 30;
    if (!down)
        lParam |= LPARAM(1) << 31;
    msg.lParam = lParam;
    // The key states are set before the two handlers run, so a handler that asks for Shift, Ctrl
    // or Alt sees them as they were for this event.
    SetKeyState(VK_SHIFT, (modifiers & Qt::ShiftModifier) != 0);
    SetKeyState(VK_CONTROL, (modifiers & Qt::ControlModifier) != 0);
    SetKeyState(VK_MENU, alt);
    // The accelerators are optional and come first; a key they take does not reach the dome input.
    if (m_accelerators && m_accelerators(msg))
        return true;
    return m_input && m_input->PreTranslateInput(&msg);
}

bool CDomeControlPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the focused control does not react to a key that was
    // already used.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
        if (HandleKey(static_cast<QKeyEvent*>(event)))
            return true;
    return QWidget::eventFilter(watched, event);
}

void CDomeControlPanel::closeEvent(QCloseEvent* event)
{
    // The close is refused and the window just hidden, so the panel keeps its camera and
    // subscriptions.
    event->ignore();
    hide();
}

void CDomeControlPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ToQColor(ThemeColor(0)));
}

void CDomeControlPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The window has no frame to drag it by, so a left press on its free area starts the move.
    m_dragging = true;
    m_dragWindowPos = pos();
    m_dragStart = event->globalPosition().toPoint();
    // With the mouse grabbed, the moves and the release still arrive when the pointer leaves the
    // panel.
    grabMouse();
}

void CDomeControlPanel::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // Works from the start of the drag and not from the last move: a window at x = 100 whose
    // pointer went from 300 to 320 is placed at 120.
    move(m_dragWindowPos + (event->globalPosition().toPoint() - m_dragStart));
    update();
}

void CDomeControlPanel::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end the drag; the left one has to go up before the mouse
    // is let go.
    if (!m_dragging || event->button() != Qt::LeftButton)
        return;
    m_dragging = false;
    releaseMouse();
}
