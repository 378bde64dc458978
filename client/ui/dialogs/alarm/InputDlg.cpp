/*
 * Edits the alarm settings of one input at a time through a single set of controls. An input is
 * addressed by one flat number, connection * 32 + input, and m_current holds the one whose values
 * are on screen. Load copies settings into the controls; Write checks the camera edits and copies
 * the controls back through WriteValid; Input resolves the flat number to the object or null. The
 * combo handlers write the old input, move m_current and then load the new one, in that order.
 * OnShowLayout works apart from this path and puts a layout into the settings directly.
 */
#include "client/ui/dialogs/alarm/InputDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/AppcGuiDisplay.h"
#include "client/core/ConnectionStatus.h"
#include "client/display/DisplaySurface.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "controls/Branding.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kConnections = 64;
constexpr int kInputs = 32;
constexpr const char* kWavFilter = "(*.wav)|*.wav|";

// A whole decimal number in low..high, else -1.
int ReadNumber(const QLineEdit* edit, int low, int high)
{
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok, 10);
    // toInt clears ok for empty or non-numeric text, so ok is tested along with the range. Callers
    // pass 1 as the lower bound, which keeps -1 distinct from a valid result.
    return ok && value >= low && value <= high ? value : -1;
}

CCustomButton* MakeToggle(QWidget* parent, UINT id, const char* text, int x, int y)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setText(QString::fromLatin1(text));
    button->SetToggleMode(TRUE);
    // A QDialog lets a focused auto-default button take over the Enter key. With this off, Enter
    // stays with the button the constructor marks as default, OK.
    button->setAutoDefault(false);
    button->setGeometry(x, y, 150, 26);
    return button;
}

CCustomButton* MakeButton(QWidget* parent, UINT id, const QString& text, QRect where)
{
    auto* button = new CCustomButton(parent);
    SetDlgCtrlID(button, id);
    button->setText(text);
    button->setAutoDefault(false);
    button->setGeometry(where);
    return button;
}

bool Checked(const CCustomButton* button)
{
    return button->IsChecked() != FALSE;
}

}  // namespace

CInputDlg::CInputDlg(QWidget* parent, CAppcHolder* holder) : CBaseDialog(IDD_INPUT, parent), m_holder(holder)
{
    resize(420, 370);
    SetTitle(LoadResourceText(alarm_text::kAlarmInputs), IDI_ALARM_INPUT);

    m_serverCombo = new QComboBox(this);
    SetDlgCtrlID(m_serverCombo, IDC_INPUT_SERVER_COMBO);
    m_serverCombo->setGeometry(15, 40, 220, 24);
    m_inputCombo = new QComboBox(this);
    SetDlgCtrlID(m_inputCombo, IDC_INPUT_INPUT_COMBO);
    m_inputCombo->setGeometry(245, 40, 160, 24);

    auto label = [this](const char* text, int x, int y, int w) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        l->setGeometry(x, y, w, 20);
    };
    label("Server :", 15, 78, 60);
    m_serverEdit = new QLineEdit(this);
    SetDlgCtrlID(m_serverEdit, IDC_INPUT_SERVER);
    m_serverEdit->setGeometry(75, 76, 50, 22);
    label("[1..64]", 130, 78, 50);
    label("Camera :", 200, 78, 60);
    m_cameraEdit = new QLineEdit(this);
    SetDlgCtrlID(m_cameraEdit, IDC_INPUT_CAMERA);
    m_cameraEdit->setGeometry(262, 76, 50, 22);
    label("[1..32]", 317, 78, 50);

    m_sound = MakeToggle(this, IDC_INPUT_SOUND, "Play sound", 15, 112);
    m_soundOnce = new QCheckBox(QStringLiteral("Play sound once"), this);
    SetDlgCtrlID(m_soundOnce, IDC_INPUT_SOUND_ONCE);
    m_soundOnce->setGeometry(180, 115, 200, 20);
    label("Sound file path ( *.wav ) :", 15, 146, 250);
    m_pathEdit = new QLineEdit(this);
    SetDlgCtrlID(m_pathEdit, IDC_INPUT_PATH);
    m_pathEdit->setGeometry(15, 168, 290, 22);
    m_browse = MakeButton(this, IDC_INPUT_BROWSE, QStringLiteral("Browse ..."), QRect(312, 166, 93, 26));
    m_notify = MakeToggle(this, IDC_INPUT_NOTIFY, "Show notify", 15, 204);
    m_show = MakeToggle(this, IDC_INPUT_SHOW, "Show camera", 180, 204);
    m_layout = MakeToggle(this, IDC_INPUT_LAYOUT, "Show layout", 15, 240);
    m_layoutConfirm = new QCheckBox(QStringLiteral("Show layout after confirmation"), this);
    SetDlgCtrlID(m_layoutConfirm, IDC_INPUT_LAYOUT_CONFIRM);
    m_layoutConfirm->setGeometry(180, 243, 230, 20);

    m_apply = MakeButton(this, IDC_INPUT_APPLY, QStringLiteral("Apply"), QRect(15, 285, 120, 28));
    m_applyAll = MakeButton(this, IDC_INPUT_APPLY_ALL, QStringLiteral("Apply to all"), QRect(145, 285, 120, 28));
    m_ok = MakeButton(this, IDOK, LoadResourceQText(454), QRect(215, 328, 90, 28));
    m_cancel = MakeButton(this, IDCANCEL, LoadResourceQText(453), QRect(315, 328, 90, 28));
    m_ok->setDefault(true);
    for (QLineEdit* edit : {m_serverEdit, m_cameraEdit, m_pathEdit})
        SetEditTextMargins(edit);

    connect(m_apply, &QAbstractButton::clicked, this, [this] { OnApply(); });
    connect(m_applyAll, &QAbstractButton::clicked, this, [this] { OnApplyToAll(); });
    connect(m_browse, &QAbstractButton::clicked, this, &CInputDlg::OnBrowse);
    connect(m_layout, &QAbstractButton::clicked, this, &CInputDlg::OnShowLayout);
    connect(m_ok, &QAbstractButton::clicked, this, &CInputDlg::OnOk);
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
    // activated is emitted when the user picks a row, not when code calls setCurrentIndex. The
    // fill and select helpers can therefore change the combos without re-entering the handlers and
    // writing controls that are only half loaded.
    connect(m_serverCombo, &QComboBox::activated, this, [this] { OnServerChanged(); });
    connect(m_inputCombo, &QComboBox::activated, this, [this] { OnInputChanged(); });

    FillServers();
    // The first row's data is a slot number, not a row index. If the first named server sits in
    // slot 2 and its first available input is 4, m_current becomes 2 * 32 + 4 = 68. Without any
    // row both parts fall back to 0.
    const int connection = m_serverCombo->count() > 0 ? m_serverCombo->itemData(0).toInt() : 0;
    FillInputs(connection);
    const int input = m_inputCombo->count() > 0 ? m_inputCombo->itemData(0).toInt() : 0;
    SelectServer(connection);
    SelectInput(input);
    m_current = connection * kInputs + input;
    Load(m_current);
}

CAppcCoreInput* CInputDlg::Input(int number) const
{
    // Valid numbers run from 0 to 64 * 32 - 1 = 2047. The check comes before the division and
    // remainder below, so they yield a connection in 0..63 and an input in 0..31; 2047 gives 63
    // and 31. Callers have to expect null, also for an empty slot or before the core exists.
    if (!m_holder || number < 0 || number >= kConnections * kInputs || !m_holder->GetAppc()->GetCore())
        return nullptr;
    CAppcCoreConnection* slot = m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(number / kInputs);
    return slot ? slot->GetState()->GetInout()->GetInput(number % kInputs) : nullptr;
}

void CInputDlg::FillServers()
{
    m_serverCombo->clear();
    if (m_holder && m_holder->GetAppc()->GetCore()) {
        CAppcCoreNetwork* network = m_holder->GetAppc()->GetCore()->GetNetwork();
        for (int c = 0; c < kConnections; ++c) {
            CAppcCoreConnection* slot = network->GetConnection(c);
            const std::string name = slot ? slot->GetStatus()->GetServerName() : std::string();
            // Slots without a name get no row, so row and slot numbers drift apart. The slot
            // travels as item data, and lookups go through findData or currentData rather than the
            // row index.
            if (!name.empty())
                m_serverCombo->addItem(AnsiToQString(name), c);
        }
    }
    // Decided before SelectServer can add its placeholder row, so a list without named servers
    // stays disabled even though it then holds one blank entry.
    m_serverCombo->setEnabled(m_serverCombo->count() > 0);
}

void CInputDlg::FillInputs(int connection)
{
    m_inputCombo->clear();
    for (int i = 0; i < kInputs; ++i) {
        CAppcCoreInput* input = Input(connection * kInputs + i);
        // Only available inputs are listed, so the zero-based input number is kept as item data
        // while the text counts from 1: input 0 named Gate reads "IN1 Gate".
        if (!input || !input->GetState()->IsAvailable())
            continue;
        char text[64];
        std::snprintf(text, sizeof text, "IN%d ", i + 1);
        m_inputCombo->addItem(AnsiToQString(text + input->GetState()->GetName()), i);
    }
    m_inputCombo->setEnabled(m_inputCombo->count() > 0);
}

void CInputDlg::SelectServer(int connection)
{
    int index = m_serverCombo->findData(connection);
    // The wanted slot may have no named server and thus no row. A blank row carrying the slot
    // number is added, so that currentData still gives the right connection.
    if (index < 0) {
        m_serverCombo->addItem(QString(), connection);
        index = m_serverCombo->count() - 1;
    }
    m_serverCombo->setCurrentIndex(index);
}

void CInputDlg::SelectInput(int input)
{
    int index = m_inputCombo->findData(input);
    // Same fallback as for the servers, but with a readable text: input 4 without a row is added
    // as "IN5". FillInputs clears the list, so such rows do not pile up across server changes.
    if (index < 0) {
        m_inputCombo->addItem(QStringLiteral("IN%1").arg(input + 1), input);
        index = m_inputCombo->count() - 1;
    }
    m_inputCombo->setCurrentIndex(index);
}

int CInputDlg::ShownCamera() const
{
    const int server = ReadNumber(m_serverEdit, 1, kConnections);
    const int camera = ReadNumber(m_cameraEdit, 1, kInputs);
    if (server < 0 || camera < 0)
        return -1;
    // Turns the two one-based edits into the zero-based flat camera number: server 2, camera 5
    // gives (2 - 1) * 32 + (5 - 1) = 36. Load does the reverse.
    return (server - 1) * kInputs + (camera - 1);
}

bool CInputDlg::Write(int number)
{
    const int camera = ShownCamera();
    if (camera < 0) {
        // "Server 2, camera 0" would otherwise become camera 31 of the
        // first server: nothing is written until both are in range.
        ShowMessageBox(LoadResourceText(alarm_text::kBadCamera), MB_OK, this);
        return false;
    }
    // An input that cannot be resolved is skipped silently and still counts as success; false is
    // reserved for a refused camera, which is what keeps the combo handlers and OnOk from moving
    // on.
    WriteValid(number, camera);
    return true;
}

void CInputDlg::WriteValid(int number, int camera)
{
    // Expects a camera already checked by ShownCamera, since it is stored as given. The remaining
    // values are read from the controls on each call. The layout itself is not among them: only
    // the two layout flags are written here.
    CAppcCoreInput* input = Input(number);
    if (!input)
        return;
    CInputSettings* s = input->GetSettings();
    s->SetSound(Checked(m_sound));
    s->SetCamera(camera);
    s->SetSoundPath(QStringToAnsi(m_pathEdit->text()));
    s->SetSoundOnce(m_soundOnce->isChecked());
    s->SetShow(Checked(m_show));
    s->SetNotify(Checked(m_notify));
    s->SetLayoutShow(Checked(m_layout));
    s->SetLayoutShowConfirm(m_layoutConfirm->isChecked());
}

void CInputDlg::Load(int number)
{
    CAppcCoreInput* input = Input(number);
    if (!input)
        return;
    CInputSettings* s = input->GetSettings();
    m_pathEdit->setText(AnsiToQString(s->GetSoundPath()));
    // Splits the flat number for the edits: 36 shows as server 36 / 32 + 1 = 2 and camera 36 % 32
    // + 1 = 5.
    const int camera = s->GetCamera();
    m_serverEdit->setText(QString::number(camera / kInputs + 1));
    m_cameraEdit->setText(QString::number(camera % kInputs + 1));
    m_sound->SetCheck(s->GetSound());
    m_show->SetCheck(s->GetShow());
    m_notify->SetCheck(s->GetNotify());
    m_layout->SetCheck(s->GetLayoutShow());
    m_soundOnce->setChecked(s->GetSoundOnce() != FALSE);
    m_layoutConfirm->setChecked(s->GetLayoutShowConfirm() != FALSE);
}

bool CInputDlg::OnApply()
{
    return Write(m_current);
}

bool CInputDlg::OnApplyToAll()
{
    // The camera is checked once before the loop, so a bad entry changes no input and raises one
    // message instead of one per input. WriteValid then passes over the numbers that have no input
    // object.
    const int camera = ShownCamera();
    if (camera < 0)
        return Write(m_current);  // refused, with its message
    for (int number = 0; number < kConnections * kInputs; ++number)
        WriteValid(number, camera);
    return true;
}

void CInputDlg::OnServerChanged()
{
    // Must run while m_current still names the input being left, because the controls still hold
    // that input's values.
    if (!Write(m_current)) {
        // Refused: the combos go back to the input whose values are shown.
        SelectServer(m_current / kInputs);
        return;
    }
    // Missing item data converts to 0, and the clamp keeps the result inside the slots, so the
    // flat number built below stays in Input's range.
    const int connection = std::clamp(m_serverCombo->currentData().toInt(), 0, kConnections - 1);
    FillInputs(connection);
    const int input =
        m_inputCombo->count() > 0 ? std::clamp(m_inputCombo->itemData(0).toInt(), 0, kInputs - 1) : 0;
    // Needed after FillInputs, which empties the list: it selects the first available input, or
    // adds a row for input 0 when the server has none.
    SelectInput(input);
    m_current = connection * kInputs + input;
    Load(m_current);
}

void CInputDlg::OnInputChanged()
{
    if (!Write(m_current)) {
        SelectInput(m_current % kInputs);
        return;
    }
    const int input = std::clamp(m_inputCombo->currentData().toInt(), 0, kInputs - 1);
    // The division drops the old input and keeps the server: from 68, picking input 7 gives (68 /
    // 32) * 32 + 7 = 71.
    m_current = (m_current / kInputs) * kInputs + input;
    Load(m_current);
}

void CInputDlg::OnBrowse()
{
    const std::optional<std::string> path = GetUiServices().dialogs->OpenFileName(this, "", "", kWavFilter);
    // Without a returned path the edit keeps its text. A chosen path only reaches the settings
    // with the next Write.
    if (path)
        m_pathEdit->setText(AnsiToQString(*path));
}

void CInputDlg::OnShowLayout()
{
    CAppcCoreInput* input = Input(m_current);
    // Only switching the button on captures a layout; switching it off leaves the stored one
    // alone. The on/off flag itself waits for WriteValid.
    if (!Checked(m_layout) || !input || !m_holder->GetAppc()->GetGui())
        return;
    CAppcGuiDisplay* display = m_holder->GetAppc()->GetGui()->GetDisplay();
    CDisplaySurface* surface = display ? display->GetSurface() : nullptr;
    if (!surface)
        return;
    // Goes straight into the settings, so Cancel does not take it back.
    input->GetSettings()->SetLayout(surface->GetCurrentLayout());
    ShowMessageBoxCaption(LoadResourceText(alarm_text::kLayoutStored), LoadBrandingText(2), MB_OK, this);
}

void CInputDlg::OnOk()
{
    // A refused camera leaves the dialog open with the entries intact for correction.
    if (Write(m_current))
        done(IDOK);
}

void CInputDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    // Fills the whole client area, so it has to come before DrawFrame or it would paint over the
    // frame.
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}
