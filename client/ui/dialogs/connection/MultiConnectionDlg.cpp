/*
 * Runs two dialogs over one network object. The connect dialog copies the chosen group's servers
 * into its own list, shows a credential field only where that copy has a gap, and fills the gaps
 * when the operator accepts, so the caller reads complete records afterwards. The list dialog
 * holds four pages whose rows map to connection slots by number. A page registers its window with
 * its slots' statuses; a state change then arrives as a message and ends in RefreshRow, while a
 * button click goes the other way, to the slot itself. Rows must exist before they are registered,
 * and registrations must go before the window does.
 */
#include "client/ui/dialogs/connection/MultiConnectionDlg.h"

#include "client/core/AddressBook1.h"
#include "client/core/AppcCoreConnection.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/core/ConnectionStatus.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/dialogs/connection/ConnectionDlg.h"
#include "client/ui/common/DialogFields.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/SystemUtil.h"
#include "platform/ui/QtText.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include <cstdio>

namespace {

constexpr int kConnectWidth = 300;
constexpr int kConnectHeight = 176;

// LoadGroup and accept both skip records without a name, so an unnamed one neither brings up a
// credential field nor blocks acceptance.
bool IsNamed(const CAddress1& record) { return !record.m_name.empty(); }

} // namespace

// ---------------------------------------------------------------------------
// The connect dialog.

CMultiConnection1Dlg::CMultiConnection1Dlg(CAppcCoreNetwork* network, QWidget* parent)
    : CBaseDialog(IDD_MULTI_CONNECTION1, parent), m_pNetwork(network)
{
    resize(kConnectWidth, kConnectHeight);
    SetTitle(LoadResourceText(IDS_CONNECTION), IDI_CONNECTION);

    m_groups = new QComboBox(this);
    SetDlgCtrlID(m_groups, IDC_MULTI_GROUPS);
    m_groups->setGeometry(12, 38, kConnectWidth - 66, 24);
    m_listButton = MakeDialogButton(this, IDC_MULTI_LIST_BUTTON, QRect(kConnectWidth - 46, 38, 34, 24), QString());
    m_listButton->SetIcon(0, IDI_CONNECTION_LIST, TRUE);
    m_listButton->SetTooltipTextById(IDS_GO_TO_CONNECTION_LIST);
    m_loginLabel = MakeDialogLabel(this, QStringLiteral("Login"), QRect(12, 77, 90, 16));
    m_login = MakeDialogEdit(this, IDC_MULTI_LOGIN, QRect(104, 74, kConnectWidth - 116, 22));
    m_passwordLabel = MakeDialogLabel(this, QStringLiteral("Password"), QRect(12, 103, 90, 16));
    m_password = MakePasswordField(this, IDC_MULTI_PASSWORD, QRect(104, 100, kConnectWidth - 116, 22), 0);
    m_ok = MakeDialogButton(this, IDOK, QRect(kConnectWidth - 148, kConnectHeight - 36, 66, 24),
                            QStringLiteral("Connect"));
    m_ok->setDefault(true);
    m_cancel = MakeDialogButton(this, IDCANCEL, QRect(kConnectWidth - 78, kConnectHeight - 36, 66, 24),
                                LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CMultiConnection1Dlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CMultiConnection1Dlg::reject);
    connect(m_listButton, &QAbstractButton::clicked, this, &CMultiConnection1Dlg::OnListButton);

    const CAddressGroupList* groups = m_pNetwork ? m_pNetwork->GetGroups() : nullptr;
    if (groups) {
        for (int i = 0; i < groups->GetCount(); ++i)
            m_groups->addItem(AnsiToQString(groups->GetAt(i).GetName()));
    }
    // Connected only after the list is filled, because adding the first item to an empty combo box
    // already makes it current and would run LoadGroup during the filling.
    connect(m_groups, &QComboBox::currentIndexChanged, this, &CMultiConnection1Dlg::LoadGroup);
    if (m_groups->count() == 0) {
        m_ok->setEnabled(false);
        m_groups->setEnabled(false);
        m_login->setEnabled(false);
        m_password->setEnabled(false);
        // Index -1 empties the server list and hides both credential fields, so the disabled
        // dialog shows no stale input.
        LoadGroup(-1);
        return;
    }
    m_groups->setCurrentIndex(0);
    // Called directly because index 0 is normally current already, and setting the same index
    // again emits no signal.
    LoadGroup(0);
}

int CMultiConnection1Dlg::exec()
{
    // The list gets this dialog's parent, since this dialog is never shown here. done() does not
    // run on this path, so setResult keeps result() equal to the value returned.
    if (m_groups->count() == 0) {
        CMultiConnection2Dlg list(m_pNetwork, parentWidget());
        list.DoModal();
        setResult(IDCANCEL);
        return IDCANCEL;
    }
    return CBaseDialog::exec();
}

// Starts from an empty group and server list on each call, so an index out of range leaves both
// empty, and values filled in for an earlier group are dropped. A non-null group list implies a
// network, but the address book is dereferenced without a check and must exist.
void CMultiConnection1Dlg::LoadGroup(int index)
{
    const CAddressGroupList* groups = m_pNetwork ? m_pNetwork->GetGroups() : nullptr;
    m_servers.clear();
    m_group = CAddressGroup();
    if (groups && index >= 0 && index < groups->GetCount()) {
        m_group = groups->GetAt(index);
        m_group.ResolveServers(*m_pNetwork->GetAddressBook(), m_servers);
    }
    // One gap in any named record is enough to show a field. With three servers that all have
    // passwords and one that lacks a login, only the login row appears.
    bool needsLogin = false, needsPassword = false;
    for (const CAddress1& record : m_servers) {
        if (!IsNamed(record))
            continue;
        needsLogin = needsLogin || record.m_login.empty();
        needsPassword = needsPassword || record.m_password.empty();
    }
    m_loginLabel->setVisible(needsLogin);
    m_login->setVisible(needsLogin);
    m_passwordLabel->setVisible(needsPassword);
    m_password->setVisible(needsPassword);
}

void CMultiConnection1Dlg::OnListButton()
{
    CMultiConnection2Dlg list(m_pNetwork, this);
    list.DoModal();
    // Whatever the list returned, this dialog ends as cancelled, so a caller that waits for IDOK
    // does not connect the group as well.
    done(IDCANCEL);
}

void CMultiConnection1Dlg::accept()
{
    if (m_servers.empty()) {
        ShowMessageBoxById(IDS_FORM_NOT_FILLED, MB_OK, this);
        return;
    }
    // A hidden field may still hold text typed for another group; it has no effect, because the
    // field is hidden only when no named record lacks that value.
    const std::string login = EditText(m_login);
    const std::string password = EditText(m_password);
    bool complete = true;
    for (CAddress1& record : m_servers) {
        if (!IsNamed(record))
            continue;
        // A stored value wins over the typed one: with "op" typed, a record stored with "admin"
        // keeps it and a blank one becomes "op". The completeness test follows the filling, so
        // typed values count.
        if (record.m_login.empty())
            record.m_login = login;
        if (record.m_password.empty())
            record.m_password = password;
        // An empty password is the server's to refuse: many take any login.
        complete = complete && !record.m_login.empty() && !record.m_port.empty() && !record.m_host.empty();
    }
    if (!complete) {
        ShowMessageBoxById(IDS_FORM_NOT_FILLED, MB_OK, this);
        return;
    }
    done(IDOK);
}

// ---------------------------------------------------------------------------
// A page of the connection list.

namespace {

constexpr int kRowTop = 8;
constexpr int kRowPitch = 24;

} // namespace

CMultiConnection2Panel1::CMultiConnection2Panel1(int page) : m_page(page) {}

// The registrations refer to this window by its handle, so they are withdrawn here, before the
// base class destroys it.
CMultiConnection2Panel1::~CMultiConnection2Panel1() { Unregister(); }

void CMultiConnection2Panel1::Create(CAppcCoreNetwork* network, QWidget* parent, const QRect& rect)
{
    m_pNetwork = network;
    // Qt::Widget makes the dialog an embedded child of the tab host; with its dialog flags it
    // would stay a separate window.
    setParent(parent, Qt::Widget);
    setGeometry(rect);
    const int width = rect.width();
    for (int r = 0; r < kRows; ++r) {
        const int y = kRowTop + r * kRowPitch;
        Row& row = m_rows[r];
        row.server = MakeDialogLabel(this, QString(), QRect(6, y + 2, width - 226, 18));
        row.state = MakeDialogLabel(this, QString(), QRect(width - 214, y + 2, 100, 18));
        row.button = MakeDialogButton(this, static_cast<UINT>(1200 + r), QRect(width - 106, y, 98, 22),
                                      LoadResourceQText(IDS_ROW_CONNECT));
        // The row number is captured by value, because r changes with the loop and is gone by the
        // time a button is clicked.
        connect(row.button, &QAbstractButton::clicked, this, [this, r] { OnRowButton(r); });
    }
    m_message = MakeDialogLabel(this, QString(), QRect(6, kRowTop + kRows * kRowPitch + 4, width - 14, 40));
    SetDlgCtrlID(m_message, IDC_MULTI_MESSAGE);
    m_message->setWordWrap(true);
    // A QLabel has no click signal, so the page watches its events to let a click dismiss the
    // message.
    m_message->installEventFilter(this);

    for (int r = 0; r < kRows; ++r) {
        CAppcCoreConnection* connection = RowConnection(r);
        if (!connection)
            continue;
        CConnectionStatus* status = connection->GetStatus();
        // Registered before the state is read: a change that falls between the two steps still
        // arrives as a message, while the reverse order could miss it. The row number travels with
        // the registration and tells the handler which row to redraw.
        status->GetStateNotify().GetNotifyMessage()->Add(GetSafeHwnd(), kStateMessage, 0, r);
        m_rows[r].registered = true;
        RefreshRow(r, status->GetState());
    }
}

void CMultiConnection2Panel1::Unregister()
{
    for (int r = 0; r < kRows; ++r) {
        if (!m_rows[r].registered)
            continue;
        // Cleared first, so a repeated call finds nothing left to do. Remove gets the same window,
        // message and row that Add was given, which is how the entry is identified.
        m_rows[r].registered = false;
        if (CAppcCoreConnection* connection = RowConnection(r))
            connection->GetStatus()->GetStateNotify().GetNotifyMessage()->Remove(GetSafeHwnd(), kStateMessage, 0,
                                                                                 r);
    }
}

// Turns a row into a slot number: page 2, row 5 is slot 16 * 2 + 5 = 37. The range check also
// covers row numbers taken from messages, since RefreshRow asks here before it indexes m_rows.
CAppcCoreConnection* CMultiConnection2Panel1::RowConnection(int row) const
{
    if (!m_pNetwork || row < 0 || row >= kRows)
        return nullptr;
    return m_pNetwork->GetConnection(kRows * m_page + row);
}

LRESULT CMultiConnection2Panel1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kStateMessage)
        RefreshRow(static_cast<int>(lParam), static_cast<int>(wParam));
    return 0;
}

bool CMultiConnection2Panel1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_message && event->type() == QEvent::MouseButtonPress)
        m_message->clear();
    // The event is passed on after the message is cleared, so the label still gets its click.
    return CBaseDialog::eventFilter(watched, event);
}

// The server text follows the slot's present state, while the words and the button follow the
// state passed in. A posted notice can be older than the present state, so the two may differ
// until the next notice is handled.
void CMultiConnection2Panel1::RefreshRow(int row, int state)
{
    CAppcCoreConnection* connection = RowConnection(row);
    if (!connection || !m_rows[row].server)
        return;
    CConnectionStatus* status = connection->GetStatus();
    Row& r = m_rows[row];
    const std::string name = status->GetServerName();
    if (status->GetState() == CConnectionStatus::kStateIdle) {
        r.server->clear();
    } else {
        const CAddress1 address = status->GetAddress();
        char where[512];
        // Text beyond 511 characters is cut off, not written past the buffer. For name "Gate",
        // login "op", host "cam1" and port "80" the label reads " Gate  op@cam1:80".
        std::snprintf(where, sizeof(where), " %s@%s:%s", address.m_login.c_str(), address.m_host.c_str(),
                      address.m_port.c_str());
        r.server->setText(AnsiToQString(" " + name + " " + where));
    }
    switch (state) {
    case CConnectionStatus::kStateIdle:
        r.state->setText(LoadResourceQText(IDS_STATE_DISCONNECTED));
        r.button->setText(LoadResourceQText(IDS_ROW_CONNECT));
        // Null images take away the icon that the other states set.
        r.button->SetIconHandles(QImage(), QImage(), TRUE);
        break;
    case CConnectionStatus::kStateConnecting:
    case CConnectionStatus::kStateConnected:
        r.state->setText(LoadResourceQText(state == CConnectionStatus::kStateConnecting ? IDS_STATE_CONNECTING
                                                                                       : IDS_STATE_CONNECTED));
        r.button->setText(LoadResourceQText(IDS_ROW_DISCONNECT));
        r.button->SetIcon(0, IDI_CONNECTION, TRUE);
        break;
    // A failed slot is not idle, so its button offers to disconnect, matching what OnRowButton
    // does. The message line is shared by all rows of the page, and a later failure replaces the
    // text of an earlier one.
    case CConnectionStatus::kStateFailed: {
        r.state->setText(LoadResourceQText(IDS_STATE_ERROR));
        r.button->setText(LoadResourceQText(IDS_ROW_DISCONNECT));
        r.button->SetIcon(0, IDI_CONNECTION, TRUE);
        std::string error;
        FormatErrorText(error, static_cast<DWORD>(status->GetError()));
        m_message->setText(AnsiToQString(" " + name + "\r\n " + error));
        break;
    }
    default: r.state->clear(); break;
    }
}

void CMultiConnection2Panel1::OnRowButton(int row)
{
    CAppcCoreConnection* connection = RowConnection(row);
    m_message->clear();
    if (!connection)
        return;
    CConnectionStatus* status = connection->GetStatus();
    // The choice rests on the slot's state at the moment of the click, not on the button's
    // caption, which may lag behind it.
    if (status->GetState() == CConnectionStatus::kStateIdle) {
        CConnectionDlg dlg(m_pNetwork, this);
        if (dlg.DoModal() == IDOK)
            connection->ConnectTo(dlg.GetAddress());
        return;
    }
    const std::string question = "'" + status->GetServerName() + "'" + "\r\n" + LoadResourceText(IDS_BREAK_CONNECTION);
    // Any answer but Yes, including closing the box, leaves the connection as it is.
    if (ShowMessageBox(question, MB_YESNO, this) == IDYES)
        connection->Disconnect();
}

// ---------------------------------------------------------------------------
// The connection list.

namespace {

constexpr int kListWidth = 500;
// 8 + 16 * 24 + 50 = 442 pixels, the last 50 leaving room for the message line under the rows. The
// dialog height follows as 58 + 442 + 46 = 546, so a change in the row count resizes both.
constexpr int kPageHeight = kRowTop + CMultiConnection2Panel1::kRows * kRowPitch + 50;
constexpr QRect kListPageRect{11, 58, kListWidth - 22, kPageHeight};
constexpr int kListHeight = 58 + kPageHeight + 46;

} // namespace

CMultiConnection2Dlg::CMultiConnection2Dlg(CAppcCoreNetwork* network, QWidget* parent)
    : CTabHostDialog(IDD_MULTI_CONNECTION2, parent), m_pNetwork(network)
{
    resize(kListWidth, kListHeight);
    SetTitle(LoadResourceText(IDS_CONNECTION_LIST), IDI_CONNECTION);
    m_close = MakeDialogButton(this, IDOK, QRect(kListWidth - 90, kListHeight - 36, 78, 24),
                               LoadResourceQText(IDS_CLOSE));
    connect(m_close, &QAbstractButton::clicked, this, &CMultiConnection2Dlg::accept);
    // Must come before the loop, which reads the rectangle back for each page.
    SetPageRect(kListPageRect);
    // All pages are built at once, so slots on hidden tabs are followed too. Page 3 covers slots
    // 48 to 63 and its tab is numbered 4. The dialog is the pages' Qt parent and deletes them.
    for (int p = 0; p < 4; ++p) {
        m_panels[p] = new CMultiConnection2Panel1(p);
        m_panels[p]->Create(m_pNetwork, this, GetPageRect());
        m_panels[p]->hide();
        // No page message: the panels' WM_APP + 101 is their slots' state
        // notice, and a "page shown" message would read as row 0's state.
        AddPage(LoadResourceText(IDS_CONNECTIONS_TAB) + " " + std::to_string(p + 1), m_panels[p], 0);
    }
    GetStrip().SelectPage(0);
}
