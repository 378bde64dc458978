/*
 * Shows one alarm input in a modal pop-up whose content arrives in two stages. The constructor
 * builds the widgets with a loading row, reads the input's present state, subscribes to three
 * notifiers of that state and then confirms the alarm, which makes the server send the history.
 * From then on OnMessage drives everything: a history notice rebuilds the list, a change or active
 * notice refreshes the status lamp. The destructor takes the subscriptions back, so the input must
 * outlive the dialog.
 */
#include "client/ui/dialogs/alarm/InputAlarmDlg.h"

#include "client/core/Appc.h"
#include "client/core/AppcCore.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreInout.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/emap/EMapImplActionS.h"
#include "client/ui/dialogs/alarm/AlarmResources.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/ResourceText.h"
#include "controls/Theme.h"
#include "framework/DateTimeText.h"
#include "platform/ui/QtText.h"
#include "platform/ui/UiServices.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTreeWidget>

namespace {

// CInputState gives a zero time for a history slot without an entry, and OnHistory leaves such
// slots out.
bool IsZero(const FILETIME& t)
{
    return t.dwLowDateTime == 0 && t.dwHighDateTime == 0;
}

}  // namespace

CInputAlarmDlg::CInputAlarmDlg(QWidget* parent, CAppcCoreInput* input)
    : CBaseDialog(IDD_INPUT_ALARM, parent), m_input(input)
{
    resize(300, 290);
    CInputState* state = m_input->GetState();
    // Input numbers count from 0 inside the program and from 1 for the user: input number 0 is
    // shown as "IN1", followed by its name.
    SetTitle(LoadResourceText(alarm_text::kIn) + std::to_string(m_input->GetInputNumber() + 1) + " " +
                 state->GetName(),
             IDI_ALARM_INPUT);

    // The server name stays empty when the input has no connection; the label then holds just the
    // caption of the list.
    std::string server;
    if (CAppcCoreConnection* connection = m_input->GetConnection())
        server = connection->GetStatus()->GetServerName();
    m_text = new QLabel(this);
    SetDlgCtrlID(m_text, IDC_INPUT_ALARM_TEXT);
    // The server name is outside text; as plain text, any markup in it is shown literally instead
    // of being interpreted by QLabel.
    m_text->setTextFormat(Qt::PlainText);
    m_text->setGeometry(12, 38, 230, 20);
    m_text->setText(AnsiToQString(server + " " + LoadResourceText(alarm_text::kLastAlarms)));

    m_statusButton = new CCustomButton(this);
    SetDlgCtrlID(m_statusButton, IDC_INPUT_ALARM_STATUS);
    m_statusButton->setGeometry(250, 32, 38, 34);
    m_statusButton->setAutoDefault(false);

    m_list = new QTreeWidget(this);
    SetDlgCtrlID(m_list, IDC_INPUT_ALARM_LIST);
    m_list->setGeometry(12, 70, 276, 170);
    m_list->setColumnCount(1);
    m_list->setHeaderLabels({QString()});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // This row stands until the first history notice, whose handler clears the list.
    new QTreeWidgetItem(m_list, QStringList{LoadResourceQText(alarm_text::kLoading)});
    ApplyListCtrlTheme(m_list, TRUE);

    m_close = new CCustomButton(this);
    SetDlgCtrlID(m_close, IDOK);
    m_close->setGeometry(200, 250, 88, 28);
    m_close->setText(LoadResourceQText(455));
    m_close->setDefault(true);
    connect(m_close, &QAbstractButton::clicked, this, [this] { done(IDOK); });

    UpdateStatus();
    // Subscribing must come before the confirmation: the history is sent only in answer to it, and
    // without a subscription the notice would pass the dialog by and leave the loading row
    // standing.
    Subscribe(true);
    // The server answers with the input's history (control message 33).
    m_input->ConfirmAlarm();
}

CInputAlarmDlg::~CInputAlarmDlg()
{
    // The notifiers belong to the input's state and live on after the dialog; a link left behind
    // would keep addressing a window that is gone.
    Subscribe(false);
}

void CInputAlarmDlg::Subscribe(bool add)
{
    CInputState* state = m_input->GetState();
    const HWND w = GetSafeHwnd();
    // One table serves adding and removing, so both use the same window, message and zero
    // parameters. A new notifier needs one more row here and a case in OnMessage.
    const std::pair<CNotify*, UINT> links[] = {
        {&state->GetHistoryNotify(), kHistoryMessage},
        {&state->GetChangeNotify(), kChangeMessage},
        {&state->GetActiveNotify(), kActiveMessage},
    };
    for (const auto& [notify, message] : links) {
        if (add)
            notify->Messages().Add(w, message, 0, 0);
        else
            notify->Messages().Remove(w, message, 0, 0);
    }
}

void CInputAlarmDlg::OnHistory()
{
    // The list is rebuilt from all slots each time, so a repeated notice cannot double the rows.
    m_list->clear();
    CInputState* state = m_input->GetState();
    for (int slot = 0; slot < CInputState::kHistoryCount; ++slot) {
        const FILETIME t = state->GetHistoryTime(slot);
        if (IsZero(t))
            continue;
        const ULONGLONG time = FileTimeToU64(t);
        new QTreeWidgetItem(m_list,
                            QStringList{AnsiToQString(FormatFileTimeClock(time) + " " + FormatFileTimeDate(time))});
    }
    // With every slot zero the list would be blank, which could be taken for loading still going
    // on.
    if (m_list->topLevelItemCount() == 0)
        new QTreeWidgetItem(m_list, QStringList{LoadResourceQText(alarm_text::kNoAlarms)});
    ApplyListCtrlTheme(m_list, TRUE);
}

void CInputAlarmDlg::UpdateStatus()
{
    CInputState* state = m_input->GetState();
    // Active wins over latched: an input that is both shows the active lamp, and the latched one
    // appears once it goes off with its alarm still pending.
    if (state->IsActive())
        m_status = Status::Active;
    else if (state->IsLatched())
        m_status = Status::Latched;
    else
        m_status = Status::Idle;
    const UINT icon = m_status == Status::Active    ? IDI_ALARM_ACTIVE
                      : m_status == Status::Latched ? IDI_ALARM_LATCHED
                                                    : IDI_ALARM_IDLE;
    m_statusButton->SetIcon(1, icon, TRUE);
    m_statusButton->update();
}

LRESULT CInputAlarmDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kHistoryMessage:
        OnHistory();
        return 0;
    case kChangeMessage:
    case kActiveMessage:
        UpdateStatus();
        return 0;
    default:
        return CBaseDialog::OnMessage(message, wParam, lParam);
    }
}

void CInputAlarmDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    CDrawContext dc(painter);
    dc.FillSolidRect(RECT{0, 0, width(), height()}, ThemeColor(0));
    DrawFrame(dc);
}

void ShowInputAlarmDlg(CAppc* root, QWidget* parent, int connection, int index)
{
    if (!root || !root->GetCore())
        return;
    // The slot may be empty and the input may not exist; either way no window is opened.
    CAppcCoreConnection* slot = root->GetCore()->GetNetwork()->GetConnection(connection);
    CAppcCoreInput* input = slot ? slot->GetState()->GetInout()->GetInput(index) : nullptr;
    if (!input)
        return;
    CInputAlarmDlg dialog(parent, input);
    dialog.DoModal();
}

void InstallInputAlarmDlgForEMap(CAppc* root)
{
    // The hook keeps the bare root pointer, so root must stay alive as long as the e-map can call
    // it.
    EMAP::SetEMapInputDialogHook(
        [root](QWidget* parent, int connection, int index) { ShowInputAlarmDlg(root, parent, connection, index); });
}
