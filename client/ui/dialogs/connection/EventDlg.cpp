/*
 * Edits the settings of the server-event receiver and restarts its listener on OK. The constructor
 * copies the settings into the controls, and they stay unchanged until accept writes them back, so
 * Cancel has nothing to undo. The stored password is never put into its field; the dialog shows
 * only that one exists. Without a node the dialog still opens with defaults, and OK then closes it
 * without storing anything.
 */
#include "client/ui/dialogs/connection/EventDlg.h"

#include "client/core/AppcCoreNetwork.h"
#include "client/core/EventReceiverSettings.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/common/DialogFields.h"
#include "client/ui/common/SettingsPassword.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"

#include <QLineEdit>
#include <QSpinBox>

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 318;

// Builds an on/off button that starts in the given state. The text is read as Latin-1, so captions
// must stay within that character set.
CCustomButton* Toggle(QWidget* parent, UINT id, const QRect& where, const char* text, BOOL checked)
{
    CCustomButton* button = MakeDialogButton(parent, id, where, QString::fromLatin1(text));
    button->SetToggleMode(TRUE);
    button->SetCheck(checked);
    return button;
}

} // namespace

CEventDlg::CEventDlg(CAppcCoreNetworkEvents* node, QWidget* parent) : CBaseDialog(IDD_EVENT, parent), m_pNode(node)
{
    resize(kWidth, kHeight);
    SetTitle(LoadResourceText(IDS_SERVER_EVENTS), IDI_SERVER_EVENTS);
    CEventReceiverSettings* settings = m_pNode ? m_pNode->GetReceiverSettings() : nullptr;

    MakeDialogLabel(this, QStringLiteral("Listening for server events"), QRect(12, 36, 300, 16));
    // The test of settings comes first in each such expression, so without settings the button
    // starts off and no null pointer is followed.
    m_enabled = Toggle(this, 1241, QRect(20, 56, 100, 24), "Enabled", settings && settings->GetEnabled());
    MakeDialogLabel(this, QStringLiteral("Listen on port "), QRect(130, 60, 100, 16));
    m_port = new QSpinBox(this);
    m_port->setGeometry(236, 56, 90, 24);
    // The range has to be set before the value: a new QSpinBox ends at 99 and would cut 8000 down
    // to 99.
    m_port->setRange(0, 65535);
    m_port->setValue(settings ? static_cast<int>(settings->GetPort()) : 8000);
    MakeDialogLabel(this, QStringLiteral("My password "), QRect(130, 90, 100, 16));
    m_password = MakePasswordField(this, 1242, QRect(236, 86, 130, 22), static_cast<int>(kPasswordMaxChars));
    ShowKeptPassword(m_password, settings && settings->HasPassword());

    MakeDialogLabel(this, QStringLiteral("After event "), QRect(12, 122, 300, 16));
    m_connect = Toggle(this, 1243, QRect(20, 142, 100, 24), "Auto connect", settings && settings->GetConnect());
    m_sound = Toggle(this, 1244, QRect(130, 142, 100, 24), "Play sound", settings && settings->GetSound());
    m_notify = Toggle(this, 1245, QRect(240, 142, 100, 24), "Show notify", settings && settings->GetNotify());

    MakeDialogLabel(this, QStringLiteral("Options"), QRect(12, 178, 300, 16));
    m_show = Toggle(this, 1246, QRect(20, 198, 100, 24), "Show window", settings && settings->GetShow());
    MakeDialogLabel(this, QStringLiteral("Sound file path ( *.wav )"), QRect(20, 230, 300, 16));
    m_path = MakeDialogEdit(this, 1247, QRect(20, 248, 260, 22));
    if (settings)
        SetEditText(m_path, settings->GetPath());
    m_browse = MakeDialogButton(this, 1248, QRect(286, 247, 80, 24), QStringLiteral("Browse ..."));

    m_ok = MakeDialogButton(this, IDOK, QRect(kWidth - 152, kHeight - 36, 66, 24), LoadResourceQText(IDS_OK));
    m_ok->setDefault(true);
    m_cancel = MakeDialogButton(this, IDCANCEL, QRect(kWidth - 78, kHeight - 36, 66, 24),
                                LoadResourceQText(IDS_CANCEL));
    connect(m_ok, &QAbstractButton::clicked, this, &CEventDlg::accept);
    connect(m_cancel, &QAbstractButton::clicked, this, &CEventDlg::reject);
    connect(m_browse, &QAbstractButton::clicked, this, &CEventDlg::OnBrowse);
}

void CEventDlg::OnBrowse()
{
    const std::optional<std::string> file =
        GetUiServices().dialogs->OpenFileName(this, std::string(), EditText(m_path), "(*.wav)|*.wav|");
    // No result leaves the typed path as it is. A chosen file only fills the field; it reaches the
    // settings on OK.
    if (file)
        SetEditText(m_path, *file);
}

void CEventDlg::accept()
{
    const BOOL enabled = m_enabled->IsChecked();
    const std::string password = EditText(m_password);
    // Tells an empty field that stands for a stored password from one with nothing behind it.
    // Enabled with an empty field passes if a password is kept and is refused if not; with
    // listening off, no password is needed.
    const bool kept = m_pNode && m_pNode->GetReceiverSettings()->HasPassword();
    if (enabled && password.empty() && !kept) {
        ShowMessageBoxById(IDS_EVENT_PASSWORD_REQUIRED, MB_OK, this);
        // Leaves before the first setter runs, so a refused OK changes no setting and the listener
        // keeps its state.
        return;
    }
    if (m_pNode) {
        CEventReceiverSettings* settings = m_pNode->GetReceiverSettings();
        settings->SetEnabled(enabled);
        settings->SetPath(EditText(m_path));
        // Empty input keeps the stored password, which means that this dialog can replace a
        // password but not clear it.
        if (!password.empty())
            settings->SetPassword(password);
        // The spin box holds 0 to 65535, so the cast to unsigned cannot wrap. The port is stored
        // before the listener is restarted below, so the restart comes with the new value in
        // place.
        settings->SetPort(static_cast<UINT>(m_port->value()));
        settings->SetShow(m_show->IsChecked());
        settings->SetSound(m_sound->IsChecked());
        settings->SetNotify(m_notify->IsChecked());
        settings->SetConnect(m_connect->IsChecked());
        // Off first: a listener on the old port closes before the new one opens.
        m_pNode->SetListening(FALSE);
        // With the toggle off, this repeats FALSE and the receiver stays closed.
        m_pNode->SetListening(enabled);
    }
    done(IDOK);
}
