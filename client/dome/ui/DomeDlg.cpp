/*
 * Builds the dome settings window and the page inside it, where a joystick is picked and tested,
 * its dead zone set and shortcuts edited per mode. The page fills its controls from the input
 * object in Load and hands them back in Apply, which the window's OK and Apply buttons call.
 * Leaving a mode also saves that mode's shortcuts, so the input object can change before Apply. A
 * timer redraws the test picture from the controls as they stand, so a choice can be tried out
 * before it is applied. CreatePage has to run first, because the other page methods use the
 * controls it makes.
 */
#include "client/dome/ui/DomeDlg.h"

#include "client/dome/DomeControlInput.h"
#include "client/dome/DomeJoystick.h"
#include "client/dome/ui/DomeUiIds.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/CustomSlider.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/UserTextFormat.h"
#include "platform/msg/MessageQueue.h"
#include "platform/ui/DialogUnits.h"
#include "platform/ui/DrawContext.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdio>

namespace {

// Takes a corner and a size in dialog units, as a template lists them. MapDialogRect wants edges,
// hence the sums, and returns pixels.
QRect DialogRect(int x, int y, int cx, int cy)
{
    return ToQRect(MapDialogRect(RECT{x, y, x + cx, y + cy}));
}

const QColor kViewGrey(196, 196, 196);

// Counts the frames in which the stick lies outside the dead zone, over
// every test view: the circle's outline shows on odd counts only.
int g_outsideFrames = 0;

// A rounded rectangle as GDI's RoundRect(left, top, right, bottom, corner)
// draws it: right and bottom excluded, corner the ellipse's diameter.
void RoundRect(QPainter& p, int left, int top, int right, int bottom, int corner)
{
    const double radius = corner / 2.0;
    // The half pixel puts the one-pixel pen on pixel centres and the minus one keeps the far edge
    // excluded: left 10 and right 25 give a line from 10.5 to 24.5, so column 24 is the last one
    // drawn.
    p.drawRoundedRect(QRectF(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1), radius, radius);
}

// Draws one bar whose length shows the axis position, with its text right-aligned inside. A length
// of 0, an axis at its lowest end, draws neither bar nor text.
void DrawAxisBar(QPainter& p, const char* label, int x, int y, int length, int percent)
{
    constexpr int kHeight = 15;
    if (length == 0)
        return;
    RoundRect(p, x, y, x + length, y + kHeight - 1, kHeight / 2);
    const std::string text = FormatUserText(LoadResourceText(dome_ui::kTextAxisBar), {label, percent});
    p.drawText(QRect(x, y, length - kHeight / 2, kHeight - 1), Qt::AlignRight | Qt::AlignVCenter,
               AnsiToQString(text));
}

// The box covers 14 pixels each way, so callers that step by 15 leave a one-pixel gap between
// boxes.
void DrawButtonBox(QPainter& p, int number, int x, int y)
{
    constexpr int kSize = 15;
    RoundRect(p, x, y, x + kSize - 1, y + kSize - 1, kSize / 2 + 1);
    p.drawText(QRect(x, y, kSize - 1, kSize - 1), Qt::AlignCenter, QString::number(number));
}

} // namespace

void CJoystickTestView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // There is no picture until the page's timer has fired for the first time.
    if (m_picture.isNull())
        return;
    // DrawTestPicture makes the image one pixel larger than the view each way; taking two off here
    // shows 99 columns of the 101 made for a view 100 wide.
    painter.drawImage(QPoint(0, 0), m_picture, QRect(0, 0, m_picture.width() - 2, m_picture.height() - 2));
}

// ---- The settings page

CDomeDlg::CDomeDlg() = default;

CDomeDlg::~CDomeDlg()
{
    // Stops the timer CreatePage started while the window handle it is keyed by still exists; the
    // base class is destroyed after this body.
    KillTimer(GetSafeHwnd(), kTestViewTimer);
}

BOOL CDomeDlg::CreatePage(CDomeControlInput* input, const RECT& area, QWidget* parent)
{
    m_input = input;
    // Qt::Widget drops the dialog's window flags, so the page is embedded in its parent. setParent
    // also hides the widget, which is why show is called at the end.
    setParent(parent, Qt::Widget);
    setGeometry(ToQRect(area));

    // Template 10133.
    auto* joystickGroup = new QGroupBox(QStringLiteral("Joystick"), this);
    joystickGroup->setGeometry(DialogRect(7, 3, 460, 92));
    auto* settingsGroup = new QGroupBox(QStringLiteral("Settings"), this);
    settingsGroup->setGeometry(DialogRect(7, 90, 460, 220));
    // The frame line runs through the middle of the title, as the template's
    // group boxes draw it, so that it passes above the test view.
    const QString groupStyle =
        QStringLiteral("QGroupBox { border: 1px solid %1; margin-top: 6px; }"
                       "QGroupBox::title { subcontrol-origin: margin; left: 8px; padding: 0 2px; top: 0; }")
            .arg(ToQColor(ThemeColor(3)).name());
    joystickGroup->setStyleSheet(groupStyle);
    settingsGroup->setStyleSheet(groupStyle);

    m_testView = new CJoystickTestView(this);
    m_testView->setGeometry(DialogRect(100, 13, 96, 74));
    // Without a callback the ticks arrive as WM_TIMER in OnMessage.
    SetTimer(GetSafeHwnd(), kTestViewTimer, kTestViewPeriodMs, nullptr);

    m_joystick1 = new CCustomButton(this);
    m_joystick1->setGeometry(DialogRect(29, 24, 55, 14));
    m_joystick1->setText(QStringLiteral("Joystick 1"));
    m_joystick2 = new CCustomButton(this);
    m_joystick2->setGeometry(DialogRect(30, 41, 55, 14));
    m_joystick2->setText(QStringLiteral("Joystick 2"));
    connect(m_joystick1, &QAbstractButton::clicked, this, [this] { OnJoystickButton(0); });
    connect(m_joystick2, &QAbstractButton::clicked, this, [this] { OnJoystickButton(1); });

    auto* deadZoneLabel = new QLabel(QStringLiteral("Dead zone"), this);
    deadZoneLabel->setGeometry(DialogRect(33, 65, 52, 8));
    m_deadZone = new CCustomSlider(Qt::Horizontal, this);
    m_deadZone->setGeometry(DialogRect(29, 76, 58, 8));
    // Whole percents: 0 to 50 stands for a dead zone of 0.00 to 0.50. Load multiplies by 100 and
    // Apply and DrawTestPicture divide by it.
    m_deadZone->setRange(0, 50);
    m_deadZone->setEnabled(true);

    auto* modeLabel = new QLabel(QStringLiteral("Edit shortcuts for mode :"), this);
    modeLabel->setGeometry(DialogRect(80, 112, 103, 8));
    m_modeCombo = new QComboBox(this);
    m_modeCombo->setGeometry(DialogRect(185, 110, 103, 12));
    // An item's index is used directly as the number of the shortcut set, so the order here must
    // match the sets' numbering.
    m_modeCombo->addItems({QStringLiteral("All modes"), QStringLiteral("Camera view mode"),
                           QStringLiteral("PTZ control mode"), QStringLiteral("Text input mode")});
    m_modeCombo->setCurrentIndex(static_cast<int>(m_currentSet));
    // Connected only once the items are in and the index is set: adding items to an empty combo
    // box selects the first, and the slot would then reach for pages that are not made yet.
    connect(m_modeCombo, &QComboBox::currentIndexChanged, this, &CDomeDlg::OnModeChanged);

    m_frame = new QWidget(this);
    m_frame->setGeometry(DialogRect(73, 142, 328, 158));
    // The frame stays hidden and only lends its rectangle to the three pages and the tab strip.
    m_frame->hide();
    const RECT pageArea = FromQRect(m_frame->geometry());
    m_keyboard = std::make_unique<CDomeKeyboardDlg>(input);
    m_joystickPage = std::make_unique<CDomeJoystickDlg>(input);
    m_mouse = std::make_unique<CDomeMouseDlg>(input);
    m_keyboard->CreatePage(pageArea, this);
    m_joystickPage->CreatePage(pageArea, this);
    m_mouse->CreatePage(pageArea, this);

    RECT strip = pageArea;
    strip.left -= 1;
    // The strip's rectangle starts one tab height above the pages, so the tabs sit on top of them.
    strip.top -= CTabPageStrip::kTabHeight;
    m_tabs.SetOwner(this);
    m_tabs.SetRect(&strip);
    m_tabs.AddPage(LoadResourceText(dome_ui::kTextKeyboardTab), m_keyboard.get(), 0);
    m_tabs.AddPage(LoadResourceText(dome_ui::kTextJoystickTab), m_joystickPage.get(), 0);
    m_tabs.AddPage(LoadResourceText(dome_ui::kTextMouseTab), m_mouse.get(), 0);
    m_tabs.SelectPage(0);

    Load();
    show();
    return TRUE;
}

void CDomeDlg::Load()
{
    if (!m_input)
        return;
    const DWORD id = m_input->GetJoystickId();
    // With any id other than 0 or 1 both buttons end up unchecked.
    m_joystick1->SetCheck(id == 0);
    m_joystick2->SetCheck(id == 1);
    // The added half rounds to the nearest percent: 0.29 * 100.0 is slightly below 29 in floating
    // point and would be cut to 28 without it.
    m_deadZone->setValue(static_cast<int>(m_input->GetDeadZone() * 100.0 + 0.5));
    m_keyboard->Load(m_currentSet);
    m_joystickPage->Load(m_currentSet);
    m_mouse->Load(m_currentSet);
}

// Reads the buttons, not the input object, so the test view follows a choice that has not been
// applied.
DWORD CDomeDlg::CheckedJoystick() const
{
    if (m_joystick1->IsChecked())
        return 0;
    if (m_joystick2->IsChecked())
        return 1;
    return kNoJoystick;
}

void CDomeDlg::Apply()
{
    if (!m_input)
        return;
    std::string error; // shown only by the test view
    m_input->OpenJoystick(CheckedJoystick(), &error);
    m_input->SetDeadZone(m_deadZone->value() / 100.0);
    // Saving the set on display is enough, since OnModeChanged has saved each set that was left
    // before.
    m_keyboard->Save(m_currentSet);
    m_joystickPage->Save(m_currentSet);
    m_mouse->Save(m_currentSet);
}

// Keeps at most one button checked. Clicking the checked one clears it, so neither is checked and
// CheckedJoystick returns kNoJoystick.
void CDomeDlg::OnJoystickButton(int index)
{
    CCustomButton* clicked = index == 0 ? m_joystick1 : m_joystick2;
    CCustomButton* other = index == 0 ? m_joystick2 : m_joystick1;
    if (clicked->IsChecked()) {
        clicked->Uncheck();
    } else {
        other->Uncheck();
        clicked->Check();
    }
}

void CDomeDlg::OnModeChanged(int index)
{
    // Qt reports -1 when nothing is selected, which must not become a set number.
    if (index < 0 || static_cast<DWORD>(index) == m_currentSet)
        return;
    // The edits of the set left reach the input object now.
    m_keyboard->Save(m_currentSet);
    m_joystickPage->Save(m_currentSet);
    m_mouse->Save(m_currentSet);
    // Has to change between the saves and the loads; earlier, the old set's edits would be stored
    // under the new set.
    m_currentSet = static_cast<DWORD>(index);
    m_keyboard->Load(m_currentSet);
    m_joystickPage->Load(m_currentSet);
    m_mouse->Load(m_currentSet);
}

// Makes one frame of the test view. Later drawing covers earlier, so the order is buttons, axis
// bars, dead zone circle and last the cross for the stick.
QImage CDomeDlg::DrawTestPicture()
{
    const int w = m_testView->width() + 1;
    const int h = m_testView->height() + 1;
    const int cx = w / 2, cy = h / 2;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(ToQColor(ThemeColor(0)));
    QPainter p(&image);
    p.setFont(QFont(QStringLiteral("Tahoma"), 8));
    p.setPen(QPen(kViewGrey, 1));
    p.setBrush(ToQColor(ThemeColor(0)));

    const DWORD id = CheckedJoystick();
    if (id == kNoJoystick)
        return image;

    JOYCAPSA caps{};
    double values[kJoystickSlots];
    double raw[kJoystickSlots];
    const double deadZone = m_deadZone->value() / 100.0;
    // Each step runs only if the one before succeeded, so the text drawn below belongs to the
    // first failure.
    UINT result = joyGetDevCapsA(id, &caps, sizeof caps);
    if (result == JOYERR_NOERROR)
        result = ReadJoystick(values, id, &caps, deadZone);
    // A second reading with no dead zone places the cross, so that it still moves inside the
    // circle; buttons and bars use the first reading.
    if (result == JOYERR_NOERROR)
        result = ReadJoystick(raw, id, &caps, 0.0);
    if (result != JOYERR_NOERROR) {
        std::string text;
        JoystickErrorText(text, result);
        p.drawText(QPoint(5, 5 + p.fontMetrics().ascent()), AnsiToQString(text));
        return image;
    }

    // Maps -1..1 onto 0..w: with w 193, a centred stick gives 96.5, cut to 96, which equals cx.
    const int px = static_cast<int>((raw[0] + 1.0) * 0.5 * w);
    const int py = static_cast<int>((raw[1] + 1.0) * 0.5 * h);
    const double d = std::hypot(px - cx, py - cy);

    int x = 5;
    // The limit keeps the slot index within 32 buttons, whatever count the device reports.
    const UINT buttons = std::min<UINT>(caps.wNumButtons, 32);
    for (UINT i = 0; i < buttons; ++i) {
        if (values[kJoystickFirstButtonSlot + i] != 0.0) {
            DrawButtonBox(p, static_cast<int>(i) + 1, x, h - 19);
            // Moves on only after a pressed button, so the boxes close up to the left: buttons 2
            // and 5 held appear at x 5 and 20.
            x += 15;
        }
    }

    struct Axis {
        const char* label;
        int slot;
        UINT flag; // 0: always
    };
    // Listed from the bottom row upwards. An axis the device lacks takes no row: with X and Y
    // alone, Y is drawn at h - 35 and X at h - 50.
    const Axis axes[] = {{"V", 5, JOYCAPS_HASV}, {"U", 4, JOYCAPS_HASU}, {"R", 3, JOYCAPS_HASR},
                         {"Z", 2, JOYCAPS_HASZ}, {"Y", 1, 0},            {"X", 0, 0}};
    int row = 1;
    for (const Axis& axis : axes) {
        if (axis.flag && !(caps.wCaps & axis.flag))
            continue;
        const double v = values[axis.slot];
        // With v 0.5 and w 193 the bar is 137 pixels long and labelled 25; the label runs from -50
        // to 50 as v goes from -1 to 1.
        DrawAxisBar(p, axis.label, 5, h - 15 * row - 20, static_cast<int>((v + 1.0) * 0.5 * (w - 10)),
                    static_cast<int>(v * 50.0));
        ++row;
    }

    const int rd = static_cast<int>(deadZone * 0.5 * w);
    bool outline = true;
    // Inside the circle the outline is steady. Outside, it changes with each frame and so blinks
    // at the timer's pace.
    if (d > rd)
        outline = (++g_outsideFrames % 2) != 0;
    p.setPen(outline ? QPen(kViewGrey, 1) : QPen(Qt::NoPen));
    // The ellipse is filled with the background colour, so a cross drawn before it would be
    // covered.
    p.drawEllipse(QRectF(cx - rd + 0.5, cy - rd + 0.5, 2 * rd, 2 * rd));

    // The pen may have been switched off for the circle, so it is set again for the cross.
    p.setPen(QPen(kViewGrey, 1));
    const int x0 = px - 1, y0 = py + 1;
    p.drawLine(x0 - 3, y0, x0 + 3, y0);
    p.drawLine(x0, y0 - 3, x0, y0 + 3);
    return image;
}

LRESULT CDomeDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && wParam == kTestViewTimer) {
        m_testView->SetPicture(DrawTestPicture());
        return 0;
    }
    return CBaseDialog::OnMessage(message, wParam, lParam);
}

void CDomeDlg::paintEvent(QPaintEvent* event)
{
    CBaseDialog::paintEvent(event);
    QPainter painter(this);
    CDrawContext dc(painter);
    m_tabs.Draw(dc);
}

void CDomeDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
        // The tabs are painted rather than being widgets, so clicks on them must be found by
        // position; a negative result means no tab was hit.
        const int tab = m_tabs.HitTest(&point);
        if (tab >= 0) {
            m_tabs.SelectPage(tab);
            update();
        }
    }
    CBaseDialog::mousePressEvent(event);
}

// ---- The window

CDomePanelsDlg::CDomePanelsDlg(CDomeControlInput* input, QWidget* parent)
    : CBaseDialog(dome_ui::kPanelsTemplate, parent), m_input(input)
{
    // Template 740: 507 x 385 units.
    resize(DialogRect(0, 0, 507, 385).size());
    SetTitle(LoadResourceText(dome_ui::kTextDomeSettings), dome_ui::kCaptionIcon);

    m_frame = new QWidget(this);
    m_frame->setGeometry(DialogRect(16, 38, 477, 318));
    m_frame->hide();

    m_ok = new CCustomButton(this);
    SetDlgCtrlID(m_ok, IDOK);
    m_ok->setGeometry(DialogRect(327, 364, 53, 14));
    m_ok->setText(LoadResourceQText(IDS_OK));
    m_ok->setDefault(true);
    m_apply = new CCustomButton(this);
    SetDlgCtrlID(m_apply, kApplyId);
    m_apply->setGeometry(DialogRect(384, 364, 53, 14));
    m_apply->setText(QStringLiteral("Apply"));
    m_cancel = new CCustomButton(this);
    SetDlgCtrlID(m_cancel, IDCANCEL);
    m_cancel->setGeometry(DialogRect(440, 364, 53, 14));
    m_cancel->setText(LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CDomePanelsDlg::accept);
    connect(m_apply, &QAbstractButton::clicked, this, [this] { m_page.Apply(); });
    connect(m_cancel, &QAbstractButton::clicked, this, &CDomePanelsDlg::reject);

    const RECT area = FromQRect(m_frame->geometry());
    // m_page becomes a Qt child of this window while remaining its member. Members are destroyed
    // before the QObject base, so the page leaves the child list before Qt would delete it.
    m_page.CreatePage(m_input, area, this);
    RECT strip = area;
    strip.left -= 1;
    strip.top -= CTabPageStrip::kTabHeight;
    m_tabs.SetOwner(this);
    m_tabs.SetRect(&strip);
    m_tabs.AddPage(LoadResourceText(dome_ui::kTextSettingsTab), &m_page, 0);
    m_tabs.SelectPage(0);
}

CDomePanelsDlg::~CDomePanelsDlg() = default;

// Apply reports no result, so a joystick that fails to open does not keep the window from closing.
void CDomePanelsDlg::accept()
{
    m_page.Apply();
    CBaseDialog::accept();
}

void CDomePanelsDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    // The base class's painting is not called here, so the frame is drawn explicitly, with the
    // tabs on top of it.
    DrawFrame(dc);
    m_tabs.Draw(dc);
}

void CDomePanelsDlg::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const POINT point{event->position().toPoint().x(), event->position().toPoint().y()};
        const int tab = m_tabs.HitTest(&point);
        if (tab >= 0) {
            m_tabs.SelectPage(tab);
            update();
        }
    }
    CBaseDialog::mousePressEvent(event);
}
