/*
 * Lets the operator take an address-book entry as a starting point, edit it and hand the result
 * back as a copy. The constructor lists the book's names and loads the first entry; each later
 * choice replaces the working record m_address and the fields. Nothing is read back from the
 * fields until accept, which merges them into m_address and closes with IDOK if the record is
 * complete. The book is only read, and a missing network or book just leaves the list empty.
 */
#include "client/ui/dialogs/connection/ConnectionDlg.h"

#include "client/core/AddressBook1.h"
#include "client/core/AppcCoreNetwork.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/common/DialogFields.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"
#include "framework/Uuid.h"
#include "platform/ui/QtText.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int kWidth = 280;
constexpr int kHeight = 222;
constexpr int kLabelX = 12, kLabelW = 96, kFieldX = 110, kFieldW = 158;

// A label is 16 high and sits 3 lower than its 22 high field, which centres it: 3 + 16 + 3 = 22.
QRect Row(int y, bool field) { return field ? QRect(kFieldX, y, kFieldW, 22) : QRect(kLabelX, y + 3, kLabelW, 16); }

} // namespace

CConnectionDlg::CConnectionDlg(CAppcCoreNetwork* network, QWidget* parent)
    : CBaseDialog(IDD_CONNECTION, parent), m_pNetwork(network)
{
    // A record typed without any book entry still needs an id of its own; choosing an entry
    // replaces the whole record.
    UuidNew(&m_address.m_id);
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(IDS_CONNECTION), IDI_CONNECTION);

    m_entries = new QComboBox(this);
    SetDlgCtrlID(m_entries, IDC_CONNECTION_ENTRIES);
    m_entries->setGeometry(kLabelX, 38, kWidth - 2 * kLabelX, 24);
    MakeDialogLabel(this, QStringLiteral("Server address"), Row(74, false));
    m_host = MakeDialogEdit(this, IDC_CONNECTION_HOST, Row(74, true));
    MakeDialogLabel(this, QStringLiteral("Server port"), Row(100, false));
    m_port = MakeDigitsEdit(this, IDC_CONNECTION_PORT, Row(100, true));
    MakeDialogLabel(this, QStringLiteral("Login"), Row(126, false));
    m_login = MakeDialogEdit(this, IDC_CONNECTION_LOGIN, Row(126, true));
    MakeDialogLabel(this, QStringLiteral("Password"), Row(152, false));
    m_password = MakePasswordField(this, IDC_CONNECTION_PASSWORD, Row(152, true), 0);

    m_ok = MakeDialogButton(this, IDOK, QRect(kWidth - 148, kHeight - 36, 66, 24), QStringLiteral("Connect"));
    m_ok->setDefault(true);
    m_cancel = MakeDialogButton(this, IDCANCEL, QRect(kWidth - 78, kHeight - 36, 66, 24),
                                LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CConnectionDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CConnectionDlg::reject);

    const CAddressBook1* book = m_pNetwork ? m_pNetwork->GetAddressBook() : nullptr;
    if (book) {
        for (int i = 0; i < book->GetCount(); ++i)
            m_entries->addItem(AnsiToQString(book->GetAt(i).m_name));
    }
    // Connected after the list is filled, because the first addItem already makes row 0 current
    // and would fire the handler early. For the same reason setCurrentIndex(0) below changes
    // nothing and emits no signal, so the handler is called directly.
    connect(m_entries, &QComboBox::currentIndexChanged, this, &CConnectionDlg::OnEntryChanged);
    if (m_entries->count() > 0) {
        m_entries->setCurrentIndex(0);
        OnEntryChanged(0);
    }
}

void CConnectionDlg::OnEntryChanged(int index)
{
    const CAddressBook1* book = m_pNetwork ? m_pNetwork->GetAddressBook() : nullptr;
    // Rows were added in book order, so a row number is also the book index. Qt reports -1 when no
    // row is current.
    if (!book || index < 0 || index >= book->GetCount())
        return;
    m_address = book->GetAt(index);
    SetEditText(m_login, m_address.m_login);
    // The field is told only whether a password exists; the password itself stays in m_address.
    ShowKeptPassword(m_password, !m_address.m_password.empty());
    SetEditText(m_host, m_address.m_host);
    SetEditText(m_port, m_address.m_port);
}

void CConnectionDlg::accept()
{
    m_address.m_login = EditText(m_login);
    // An empty field means "keep the entry's password", so only typed text replaces it.
    if (const std::string typed = EditText(m_password); !typed.empty())
        m_address.m_password = typed;
    m_address.m_host = EditText(m_host);
    m_address.m_port = EditText(m_port);
    // An empty password is the server's to refuse: many take any login.
    if (m_address.m_login.empty() || m_address.m_host.empty() || m_address.m_port.empty()) {
        ShowMessageBoxById(IDS_FORM_NOT_FILLED, MB_OK, this);
        return;
    }
    // A slot connects named records only; a server typed into an empty book
    // would otherwise be dropped without a word.
    if (m_address.m_name.empty())
        m_address.m_name = m_address.m_host + ":" + m_address.m_port;
    // Host "srv" and port "8080" give the name "srv:8080"; the check above ensures that neither
    // part is empty.
    done(IDOK);
}
