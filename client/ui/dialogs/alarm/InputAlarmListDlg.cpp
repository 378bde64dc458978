/*
 * Logs input alarms in a modeless window that keeps working while hidden. Subscribe links every
 * input to the window with its connection and input numbers as message parameters; OnMessage hands
 * each alarm notice to OnInputOn, which reads the input's current state and either adds a row or
 * completes an open one. The widget m_list and the bookkeeping m_rows describe the same rows, so
 * each append, drop or clear must be done on both. The placement is read at the end of the
 * constructor and written by reject and the destructor.
 */
#include "client/ui/dialogs/alarm/InputAlarmListDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "client/ui/dialogs/alarm/InputAlarmDlg.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/AlarmSound.h"
#include "framework/DateTimeText.h"
#include "framework/RegStorage.h"
#include "framework/SystemFileTime.h"
#include "framework/WndPlacement.h"
#include "platform/ui/GdiTypes.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHeaderView>
#include <QPainter>
#include <QTreeWidget>

namespace {

// Each row carries its packed connection and input under this role in column 0; the click handlers
// find the input through it, not through the visible texts.
constexpr int kDataRole = Qt::UserRole;

struct ColumnSpec {
    const char* header;
    int width;
};
// The entries must follow the order of the Column enum, because the index serves as the column
// number. The widths add up to 420 and so fit the 456 pixels the list gets in a window 470 wide.
constexpr ColumnSpec kColumns[CInputAlarmListDlg::kColumnCount] = {
    {"TIME", 80}, {"INPUT", 50}, {"SERVER", 80}, {"INPUT_NAME", 100}, {"INFO", 110},
};

}  // namespace

CInputAlarmListDlg::CInputAlarmListDlg(QWidget* parent, CAppcHolder* holder)
    : CBaseDialog(IDD_INPUT_ALARM_LIST, parent), m_holder(holder), m_stopSound(&StopSound)
{
    // A resizable window with the system's frame and caption.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint);
    setModal(false);
    resize(470, 300);
    // The caption goes to the system's title bar through setWindowTitle, so the base dialog gets
    // an empty title of its own.
    SetTitle(std::string(), 0);
    SetFrameLines(FALSE);
    setWindowTitle(LoadResourceQText(alarm_text::kAlarmInputs));

    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, IDC_ALARM_LIST);
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Without this policy Qt does not emit customContextMenuRequested, and a right click would
    // never reach OnRightClick.
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OnRowDoubleClick(m_list->indexOfTopLevelItem(item)); });
    connect(m_list, &QWidget::customContextMenuRequested, this, [this] { OnRightClick(); });

    m_autoPopup = new QCheckBox(QStringLiteral("Auto pop-up"), this);
    SetDlgCtrlID(m_autoPopup, IDC_ALARM_LIST_AUTOPOPUP);
    m_autoPopup->setChecked(true);

    m_close = new CCustomButton(this);
    SetDlgCtrlID(m_close, IDCANCEL);
    m_close->SetIcon(1, IDI_ALARM_CLOSE, TRUE);
    m_close->setAutoDefault(false);
    // The template has it without the visible style: Escape is its way in.
    m_close->hide();
    connect(m_close, &QAbstractButton::clicked, this, &CInputAlarmListDlg::reject);

    m_clear = new CCustomButton(this);
    SetDlgCtrlID(m_clear, IDC_ALARM_LIST_CLEAR);
    m_clear->setText(QStringLiteral("Clear all"));
    // Push buttons in a QDialog are auto-default unless told otherwise; Enter could then press
    // this one.
    m_clear->setAutoDefault(false);
    connect(m_clear, &QAbstractButton::clicked, this, &CInputAlarmListDlg::OnClearAll);

    ApplyListCtrlTheme(m_list, FALSE);
    // Notices come as posted messages, so none is handled before the constructor is through and
    // the columns exist.
    Subscribe(true);
    m_list->setColumnCount(kColumnCount);
    QStringList headers;
    for (const ColumnSpec& c : kColumns)
        headers << QString::fromLatin1(c.header);
    m_list->setHeaderLabels(headers);
    m_list->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A stretched last section would ignore the width given for INFO.
    m_list->header()->setStretchLastSection(false);
    for (int i = 0; i < kColumnCount; ++i)
        m_list->setColumnWidth(i, kColumns[i].width);

    // Layout needs all four children, and LoadPlacement sets the check box and may show the
    // window, so these two come last.
    Layout();
    LoadPlacement();
}

CInputAlarmListDlg::~CInputAlarmListDlg()
{
    // The child widgets still exist here, since Qt deletes them in the base class destructor.
    // SavePlacement needs that for the check box, and m_visible still tells whether the window was
    // open.
    Subscribe(false);
    SavePlacement();
}

// Null when there is no holder, no core, no such slot or no such input. Rows can outlast what they
// name, so callers look the input up anew each time and test the result.
CAppcCoreInput* CInputAlarmListDlg::FindInput(int connection, int input) const
{
    if (!m_holder || !m_holder->GetAppc()->GetCore())
        return nullptr;
    CAppcCoreConnection* slot = m_holder->GetAppc()->GetCore()->GetNetwork()->GetConnection(connection);
    return slot ? slot->GetState()->GetInout()->GetInput(input) : nullptr;
}

void CInputAlarmListDlg::Subscribe(bool add)
{
    if (!m_holder || !m_holder->GetAppc()->GetCore())
        return;
    CAppcCoreNetwork* network = m_holder->GetAppc()->GetCore()->GetNetwork();
    const HWND w = GetSafeHwnd();
    for (int c = 0; c < network->GetConnectionCount(); ++c) {
        CAppcCoreConnection* slot = network->GetConnection(c);
        if (!slot)
            continue;
        CAppcCoreInout* inout = slot->GetState()->GetInout();
        for (int i = 0; i < inout->GetInputCount(); ++i) {
            CInputState* state = inout->GetInput(i)->GetState();
            // The parameters of Remove must repeat those of Add. They are also all that OnMessage
            // learns about the sender, hence c and i in each link.
            const std::pair<CNotify*, UINT> links[] = {
                {&state->GetAlarmNotify(), kInputOnMessage},
                {&state->GetChangeNotify(), kChangeMessage},
            };
            for (const auto& [notify, message] : links) {
                if (add)
                    notify->Messages().Add(w, message, static_cast<WPARAM>(c), static_cast<LPARAM>(i));
                else
                    notify->Messages().Remove(w, message, static_cast<WPARAM>(c), static_cast<LPARAM>(i));
            }
        }
    }
}

// Serves both edges: the message does not say whether the alarm came or went, so the state at the
// time of handling decides.
void CInputAlarmListDlg::OnInputOn(int connection, int input)
{
    if (CAppcCoreInput* node = FindInput(connection, input)) {
        CInputState* state = node->GetState();
        if (!state->IsAlarm()) {
            // Close turns the stored sequence number into today's index. A row added at index 10
            // after 3 drops has number 13; after 2 more drops it is found at 13 - 5 = 8. A row
            // dropped or cleared meanwhile gives -1 and nothing is written.
            const int row = m_rows.Close(connection, input);
            if (QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr) {
                const ULONGLONG now = static_cast<ULONGLONG>(GetLocalFileTime());
                item->setText(kColumnInfo, AnsiToQString(LoadResourceText(alarm_text::kOff) + " " +
                                                         FormatFileTimeClock(now)));
            }
        } else {
            // The bookkeeping row and the widget row are added in the same branch, so their
            // indexes stay equal.
            m_rows.Append(connection, input);
            const std::string server = node->GetConnection()->GetStatus()->GetServerName();
            auto* item = new QTreeWidgetItem(m_list);
            // An alarm without a contact has no activation time: no time
            // rather than midnight.
            const INT64 activated = state->GetActivationTime();
            if (activated != 0)
                item->setText(kColumnTime, AnsiToQString(FormatFileTimeClock(static_cast<ULONGLONG>(activated))));
            item->setText(kColumnInput,
                          AnsiToQString(LoadResourceText(alarm_text::kIn) + std::to_string(input + 1)));
            item->setText(kColumnServer, AnsiToQString(server));
            item->setText(kColumnName, AnsiToQString(state->GetName()));
            // Connection 2 and input 5, both counted from 0, are stored as 2 * 65536 + 5 = 131077.
            item->setData(0, kDataRole, static_cast<uint>(CInputAlarmRows::ItemData(connection, input)));
            if (m_autoPopup->isChecked()) {
                show();
                raise();
            }
        }
        // One notice adds at most one row, so one drop is enough to return from 1001 rows to 1000.
        if (m_rows.DropOverflow())
            delete m_list->takeTopLevelItem(0);
    }
    // This runs after the drop, so that selection and count both refer to the shortened list. If
    // the last of 1000 rows (999) was selected, the append and drop move it to 998 of 1000, which
    // is the last but one, and row 999 gets selected. A selection further up is kept.
    const int select = CInputAlarmRows::TailSelection(GetSelectedListItem(m_list), m_list->topLevelItemCount());
    if (select != CInputAlarmRows::kNone) {
        SelectListItem(m_list, select);
        m_list->setCurrentItem(m_list->topLevelItem(select));
    }
}

void CInputAlarmListDlg::OnClearAll()
{
    if (ShowMessageBoxById(alarm_text::kRemoveSelected, MB_YESNO, this) != IDYES)
        return;
    // Clearing both sides also forgets the open rows: an input that is still on writes no "OFF"
    // when it goes off later.
    m_list->clear();
    m_rows.Clear();
}

void CInputAlarmListDlg::OnRowDoubleClick(int row)
{
    const QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr;
    if (!item)
        return;
    // The data is copied out first and the item is not touched again: while the modal pop-up runs,
    // new alarms may drop the row and delete the item.
    const DWORD data = item->data(0, kDataRole).toUInt();
    if (CAppcCoreInput* input = FindInput(CInputAlarmRows::ConnectionOf(data), CInputAlarmRows::InputOf(data))) {
        CInputAlarmDlg dialog(this, input);
        dialog.DoModal();
    }
}

void CInputAlarmListDlg::OnRightClick()
{
    // The selected row counts, not the one under the pointer.
    const int row = GetSelectedListItem(m_list);
    if (const QTreeWidgetItem* item = row >= 0 ? m_list->topLevelItem(row) : nullptr) {
        const DWORD data = item->data(0, kDataRole).toUInt();
        if (CAppcCoreInput* input = FindInput(CInputAlarmRows::ConnectionOf(data), CInputAlarmRows::InputOf(data)))
            input->GetState()->ResetAlarm();
    }
    // The sound is stopped even when no row is selected or the input is gone. The test covers an
    // empty function set through SetStopSound.
    if (m_stopSound)
        m_stopSound();
}

void CInputAlarmListDlg::reject()
{
    // Hiding first lets hideEvent reset m_visible, so that the placement is saved as not visible.
    // The base reject is not called, which would finish the dialog.
    hide();
    SavePlacement();
}

void CInputAlarmListDlg::closeEvent(QCloseEvent* event)
{
    // The close box only hides the window; it is not ended.
    event->ignore();
    hide();
}

void CInputAlarmListDlg::showEvent(QShowEvent* event)
{
    CBaseDialog::showEvent(event);
    // SavePlacement stores this flag as "visible", so it must follow each show and hide.
    m_visible = true;
}

void CInputAlarmListDlg::hideEvent(QHideEvent* event)
{
    CBaseDialog::hideEvent(event);
    m_visible = false;
}

void CInputAlarmListDlg::LoadPlacement()
{
    // The current placement first, so missing values keep it.
    RECT rect = FromQRect(geometry());
    // Coordinates are stored as unsigned values and cast back: a left edge of -1200 is kept as
    // 4294966096 and read as -1200 again, as on a screen left of the main one.
    DWORD showCmd = SW_SHOWNORMAL;
    CRegStorage store(kPlacementKey);
    DWORD value = 0;
    m_storedPlacement = false;
    // "left" alone decides whether a placement counts as stored.
    if (store.ReadDword("left", &value)) {
        rect.left = static_cast<LONG>(value);
        m_storedPlacement = true;
    }
    if (store.ReadDword("top", &value))
        rect.top = static_cast<LONG>(value);
    if (store.ReadDword("right", &value))
        rect.right = static_cast<LONG>(value);
    if (store.ReadDword("bottom", &value))
        rect.bottom = static_cast<LONG>(value);
    store.ReadDword("showcmd", &showCmd);
    // The defaults apply on a first start: not visible, so showCmd becomes SW_HIDE whatever was
    // read, and automatic pop-up on.
    BOOL visible = FALSE, autoPopup = TRUE;
    store.ReadBool("visible", &visible);
    store.ReadBool("autopopup", &autoPopup);
    if (!visible)
        showCmd = SW_HIDE;
    m_autoPopup->setChecked(autoPopup != FALSE);
    // An empty or inverted rectangle, such as left 100 with right 50, is ignored and the present
    // geometry stays.
    if (rect.right > rect.left && rect.bottom > rect.top)
        setGeometry(ToQRect(rect));
    switch (showCmd) {
    case SW_HIDE:
        hide();
        break;
    case SW_SHOWMINIMIZED:
        showMinimized();
        break;
    case SW_SHOWMAXIMIZED:
        showMaximized();
        break;
    default:
        showNormal();
        break;
    }
}

void CInputAlarmListDlg::SavePlacement()
{
    // For a maximized or minimized window the normal geometry is saved, so that restoring it later
    // gives the former size. Like the setGeometry in LoadPlacement it leaves out the frame, so the
    // window does not creep from one start to the next.
    const RECT r = FromQRect((isMaximized() || isMinimized()) ? normalGeometry() : geometry());
    const DWORD showCmd = isMaximized() ? SW_SHOWMAXIMIZED : isMinimized() ? SW_SHOWMINIMIZED : SW_SHOWNORMAL;
    CRegStorage store(kPlacementKey);
    store.WriteDword("left", static_cast<DWORD>(r.left));
    store.WriteDword("top", static_cast<DWORD>(r.top));
    store.WriteDword("right", static_cast<DWORD>(r.right));
    store.WriteDword("bottom", static_cast<DWORD>(r.bottom));
    store.WriteDword("showcmd", showCmd);
    store.WriteBool("visible", m_visible ? TRUE : FALSE);
    store.WriteBool("autopopup", m_autoPopup->isChecked() ? TRUE : FALSE);
}

LRESULT CInputAlarmListDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kInputOnMessage:
        OnInputOn(static_cast<int>(wParam), static_cast<int>(lParam));
        return 0;
    // A change notice alters no row: name and server stay as they were when the alarm was logged.
    case kChangeMessage:
        return 0;
    default:
        return CBaseDialog::OnMessage(message, wParam, lParam);
    }
}

void CInputAlarmListDlg::resizeEvent(QResizeEvent* event)
{
    CBaseDialog::resizeEvent(event);
    Layout();
}

void CInputAlarmListDlg::Layout()
{
    // A resize event may come before the children are made.
    if (!m_list)
        return;
    const int L = 0, T = 0, R = width(), B = height();
    // QRect takes its second corner as inclusive, hence the - 1. At 470 x 300 the list runs from
    // (7, 7) to (462, 264), that is 456 x 258 pixels, and leaves the 35 pixels below it to the
    // check box and the clear button.
    m_list->setGeometry(QRect(QPoint(L + 7, T + 7), QPoint(R - 7 - 1, B - 35 - 1)));
    m_close->setGeometry(R - 30, 3, 25, 25);
    m_clear->setGeometry(QRect(QPoint(R - 200, B - 30), QPoint(R - 5 - 1, B - 7 - 1)));
    m_autoPopup->setGeometry(QRect(QPoint(L + 5, B - 30), QPoint(R - 210 - 1, B - 7 - 1)));
}

void CInputAlarmListDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}
