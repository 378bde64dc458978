/*
 * Binds sixteen numbered buttons to inputs or outputs of the servers, one button at a time. One
 * class serves both kinds: Traits supplies the ids, texts and icons, and the small accessors pick
 * the matching half of the shared settings object. SelectButton sets m_selected and loads that
 * button's binding into the lists; the other handlers write straight back for m_selected. The
 * lists carry zero-based slot and item numbers as item data, so the settings never depend on row
 * positions.
 */
#include "client/ui/dialogs/alarm/IoButtonDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/AppcGui.h"
#include "client/core/ConnectionStatus.h"
#include "client/core/IoButtonSettings.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kConnections = 64;
constexpr int kItems = 32;

// The control ids are not consecutive, so they are looked up by button index instead of being
// computed from a base id. The order of the entries is the order of the buttons on screen.
constexpr UINT kInputButtonIds[CIoButtonDlg::kButtonCount] = {1300, 1301, 1302,  1303,  1304,  1305, 1306, 1307,
                                                              1308, 1309, 10416, 10417, 10418, 1327, 1328, 1329};
constexpr UINT kOutputButtonIds[CIoButtonDlg::kButtonCount] = {1300, 1301, 1302, 1303, 1024, 1025, 1026, 1027,
                                                               1028, 1029, 1030, 1031, 1032, 1033, 1034, 1035};

// Holds what differs between the two kinds as plain data, so the constructor and FillItems need
// few branches. buttonIds points at a static table with kButtonCount entries, which the
// constructor indexes without a further check.
struct KindTraits {
    UINT templateId;
    UINT title;
    UINT titleIcon;
    UINT icon;
    UINT checkedIcon;
    UINT itemCombo;
    UINT itemText; // "IN" or "OUT"
    const UINT* buttonIds;
};

const KindTraits& Traits(CIoButtonDlg::Kind kind)
{
    // Function-local statics live until the program ends, so the returned reference stays valid
    // for callers that keep it.
    static const KindTraits input{IDD_INPUT_BUTTONS,  alarm_text::kInputButtons, IDI_INPUT_BUTTON,
                                  IDI_INPUT_BUTTON,   IDI_INPUT_BUTTON_ON,       IDC_IOBUTTON_INPUT,
                                  alarm_text::kIn,    kInputButtonIds};
    static const KindTraits output{IDD_OUTPUT_BUTTONS, alarm_text::kOutputButtons, IDI_OUTPUT_BUTTON,
                                   IDI_OUTPUT_BUTTON,  IDI_OUTPUT_BUTTON_ON,       IDC_IOBUTTON_OUTPUT,
                                   alarm_text::kOut,   kOutputButtonIds};
    return kind == CIoButtonDlg::Kind::Input ? input : output;
}

}  // namespace

// The base class needs the template id before any member is set, so it is taken from the kind
// parameter and not from m_kind.
CIoButtonDlg::CIoButtonDlg(Kind kind, CAppc* root, QWidget* parent)
    : CBaseDialog(Traits(kind).templateId, parent), m_kind(kind), m_root(root)
{
    const KindTraits& traits = Traits(kind);
    // Without a root or a gui node m_settings stays null. The dialog still opens: the readers
    // below then answer 0 and the writers do nothing.
    if (m_root && m_root->GetGui())
        m_settings = &m_root->GetGui()->GetButtonSettings();
    resize(360, 250);
    SetTitle(LoadResourceText(traits.title), traits.titleIcon);

    for (int i = 0; i < kButtonCount; ++i) {
        auto* button = new CCustomButton(this);
        SetDlgCtrlID(button, traits.buttonIds[i]);
        button->setText(QString::number(i + 1));
        button->SetIcons(traits.icon, traits.checkedIcon, TRUE);
        button->setAutoDefault(false);
        // Two rows of eight: index 10, labelled "11", falls in column 2 of row 1, at x = 15 + 2 *
        // 42 = 99 and y = 40 + 1 * 44 = 84.
        button->setGeometry(15 + (i % 8) * 42, 40 + (i / 8) * 44, 40, 40);
        // i is captured by value, so each button keeps its own index after the loop has ended.
        connect(button, &QAbstractButton::clicked, this, [this, i] { SelectButton(i); });
        m_numbers[static_cast<size_t>(i)] = button;
    }
    auto* serverLabel = new QLabel(QStringLiteral("Server :"), this);
    serverLabel->setGeometry(15, 136, 80, 20);
    m_serverCombo = new QComboBox(this);
    SetDlgCtrlID(m_serverCombo, IDC_IOBUTTON_SERVER);
    m_serverCombo->setGeometry(95, 134, 250, 24);
    auto* itemLabel = new QLabel(
        kind == Kind::Input ? QStringLiteral("Input :") : QStringLiteral("Output :"), this);
    itemLabel->setGeometry(15, 168, 80, 20);
    m_itemCombo = new QComboBox(this);
    SetDlgCtrlID(m_itemCombo, traits.itemCombo);
    m_itemCombo->setGeometry(95, 166, 250, 24);

    m_enable = new CCustomButton(this);
    SetDlgCtrlID(m_enable, IDC_IOBUTTON_ENABLE);
    m_enable->setText(QStringLiteral("Enable"));
    m_enable->setAutoDefault(false);
    m_enable->setGeometry(15, 208, 120, 28);
    m_close = new CCustomButton(this);
    SetDlgCtrlID(m_close, IDOK);
    m_close->setText(LoadResourceQText(455));
    m_close->setGeometry(255, 208, 90, 28);
    m_close->setDefault(true);

    connect(m_enable, &QAbstractButton::clicked, this, &CIoButtonDlg::OnEnable);
    connect(m_close, &QAbstractButton::clicked, this, [this] { done(IDOK); });
    connect(m_serverCombo, &QComboBox::activated, this, [this] { OnServerChanged(); });
    connect(m_itemCombo, &QComboBox::activated, this, [this] { OnItemChanged(); });

    // The servers have to be listed before the first selection, because SelectButton looks up the
    // bound slot there and adds a bare number when it finds none. Both calls need the controls
    // created above.
    FillServers();
    SelectButton(0);
}

CCustomButton* CIoButtonDlg::NumberButton(int index) const
{
    // An index outside 0..15 gives null instead of reading past the array.
    return index >= 0 && index < kButtonCount ? m_numbers[static_cast<size_t>(index)] : nullptr;
}

int CIoButtonDlg::Enabled(int index)
{
    if (!m_settings)
        return 0;
    return m_kind == Kind::Input ? m_settings->GetInputEnabled(index) : m_settings->GetOutputEnabled(index);
}

int CIoButtonDlg::Connection(int index)
{
    if (!m_settings)
        return 0;
    return m_kind == Kind::Input ? m_settings->GetInputServer(index) : m_settings->GetOutputButtonConnection(index);
}

int CIoButtonDlg::Number(int index)
{
    if (!m_settings)
        return 0;
    return m_kind == Kind::Input ? m_settings->GetInputNumber(index) : m_settings->GetOutputButtonNumber(index);
}

void CIoButtonDlg::SetEnabledFlag(int value)
{
    // The writers act on m_selected, while the readers take an index. SelectButton therefore has
    // to set m_selected before a handler stores anything.
    if (!m_settings)
        return;
    if (m_kind == Kind::Input)
        m_settings->SetInputButtonEnabled(m_selected, value);
    else
        m_settings->SetOutputButtonEnabled(m_selected, value);
}

void CIoButtonDlg::SetConnection(int value)
{
    if (!m_settings)
        return;
    if (m_kind == Kind::Input)
        m_settings->SetInputButtonConnection(m_selected, value);
    else
        m_settings->SetOutputButtonConnection(m_selected, value);
}

void CIoButtonDlg::SetNumber(int value)
{
    if (!m_settings)
        return;
    if (m_kind == Kind::Input)
        m_settings->SetInputButtonNumber(m_selected, value);
    else
        m_settings->SetOutputButtonNumber(m_selected, value);
}

void CIoButtonDlg::FillServers()
{
    m_serverCombo->clear();
    if (m_root && m_root->GetCore()) {
        CAppcCoreNetwork* network = m_root->GetCore()->GetNetwork();
        for (int c = 0; c < kConnections; ++c) {
            CAppcCoreConnection* slot = network->GetConnection(c);
            const std::string name = slot ? slot->GetStatus()->GetServerName() : std::string();
            // Unnamed slots are left out, so the slot number is stored with the row: with names
            // only in slots 2 and 5, row 1 stands for slot 5.
            if (!name.empty())
                m_serverCombo->addItem(AnsiToQString(name), c);
        }
    }
    if (m_kind == Kind::Output)
        m_serverCombo->setEnabled(m_serverCombo->count() > 0);
}

void CIoButtonDlg::FillItems(int connection)
{
    m_itemCombo->clear();
    CAppcCoreConnection* slot =
        m_root && m_root->GetCore() ? m_root->GetCore()->GetNetwork()->GetConnection(connection) : nullptr;
    // An empty slot or a missing core leaves the list cleared, and the last line of this method
    // then disables it.
    if (slot) {
        CAppcCoreInout* inout = slot->GetState()->GetInout();
        const std::string prefix = LoadResourceText(Traits(m_kind).itemText);
        for (int i = 0; i < kItems; ++i) {
            BOOL present = FALSE;
            std::string name;
            if (m_kind == Kind::Input) {
                CInputState* state = inout->GetInput(i)->GetState();
                present = state->IsAvailable();
                name = state->GetName();
            } else {
                COutputState* state = inout->GetOutput(i)->GetState();
                present = state->IsAvailable();
                name = state->GetName();
            }
            // Only available items get a row, and the text counts from 1 while the data counts
            // from 0: item 3 is shown with number 4.
            if (present)
                m_itemCombo->addItem(AnsiToQString(prefix + std::to_string(i + 1) + " " + name), i);
        }
    }
    m_itemCombo->setEnabled(m_itemCombo->count() > 0);
}

void CIoButtonDlg::SelectItem(int number)
{
    int index = m_itemCombo->findData(number);
    // A binding can name an item that is unavailable or whose server slot is empty. A row is added
    // for it, so the stored number stays visible and selected instead of the list showing some
    // other item. This does not enable a list that FillItems has disabled.
    if (index < 0) {
        const std::string prefix = m_kind == Kind::Input ? std::string("IN") : LoadResourceText(alarm_text::kOut);
        m_itemCombo->addItem(AnsiToQString(prefix + std::to_string(number + 1)), number);
        index = m_itemCombo->count() - 1;
    }
    m_itemCombo->setCurrentIndex(index);
}

void CIoButtonDlg::SelectButton(int index)
{
    if (index < 0 || index >= kButtonCount)
        return;
    m_selected = index;
    // The numbered buttons behave like a radio group: all are cleared first, then the picked one
    // is checked, so exactly one is marked even when the same button is clicked again.
    for (CCustomButton* button : m_numbers)
        button->SetCheck(FALSE);
    m_numbers[static_cast<size_t>(index)]->SetCheck(TRUE);
    m_enable->SetCheck(Enabled(index) ? TRUE : FALSE);
    const int connection = Connection(index);
    int server = m_serverCombo->findData(connection);
    if (server < 0) {
        // A slot without a server name still shows its binding.
        m_serverCombo->addItem(QString::number(connection), connection);
        server = m_serverCombo->count() - 1;
    }
    m_serverCombo->setCurrentIndex(server);
    // Refills the list for the bound server before the item is looked up, since FillItems clears
    // whatever SelectItem chose. Setting the combos from code does not emit activated, so showing
    // a binding does not write it back.
    FillItems(connection);
    SelectItem(Number(index));
}

void CIoButtonDlg::OnEnable()
{
    // The constructor does not put this button into toggle mode, so the handler flips the check
    // itself, and the state read on the next line is the new one. Each call flips it, including a
    // direct one.
    m_enable->ToggleCheck();
    const bool on = m_enable->IsChecked() != FALSE;
    m_serverCombo->setEnabled(on);
    m_itemCombo->setEnabled(on);
    SetEnabledFlag(on ? 1 : 0);
}

void CIoButtonDlg::OnServerChanged()
{
    const int connection = m_serverCombo->currentData().toInt();
    FillItems(connection);
    // The old item number belonged to the previous server, so the first available item of the new
    // one is taken, or 0 if it has none.
    const int number = m_itemCombo->count() > 0 ? std::clamp(m_itemCombo->itemData(0).toInt(), 0, kItems - 1) : 0;
    SelectItem(number);
    // Server and item are stored together; writing the server alone would pair it with the
    // previous server's item number.
    SetConnection(connection);
    SetNumber(number);
}

void CIoButtonDlg::OnItemChanged()
{
    // The item data is the zero-based number, so picking the row labelled with 5 stores 4. The
    // server part of the binding stays as it is.
    SetNumber(m_itemCombo->currentData().toInt());
}

void CIoButtonDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    // The background covers the full area and therefore goes first; the frame is drawn on top of
    // it.
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}
