/*
 * Gathers passwords in masked edits and decides whether an entry opens access. The dialogs only
 * collect text and check its form; the comparison with the stored record happens in AskUntilRight,
 * the loop behind both ask functions. They let an empty record through before any prompt appears,
 * and the settings variant also uses the accepted entry to renew an old record.
 */
#include "client/ui/dialogs/connection/PasswordDlg.h"

#include "client/core/SystemSettings.h"
#include "client/ui/dialogs/connection/ConnectionDialogResources.h"
#include "client/ui/common/SettingsPassword.h"
#include "controls/ControlIds.h"
#include "controls/CustomButton.h"
#include "controls/MessageBox.h"
#include "controls/ResourceText.h"

#include <QLabel>
#include <QLineEdit>

namespace {

constexpr int kWidth = 236;

QLabel* MakeLabel(QWidget* parent, const char* text, int y)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(12, y, kWidth - 24, 16);
    return label;
}

QLineEdit* MakePasswordEdit(QWidget* parent, UINT id, int y)
{
    auto* edit = new QLineEdit(parent);
    SetDlgCtrlID(edit, id);
    edit->setGeometry(12, y, kWidth - 24, 22);
    edit->setEchoMode(QLineEdit::Password);
    // The same limit applies in both dialogs, so a password that can be chosen can also be typed
    // at the prompt.
    edit->setMaxLength(static_cast<int>(kPasswordMaxChars));
    SetEditTextMargins(edit);
    return edit;
}

// The buttons are connected to QDialog's accept and reject, which are virtual, so each click
// reaches the override of the dialog passed in.
void MakeButtons(CBaseDialog* dialog, int y, CCustomButton*& ok, CCustomButton*& cancel)
{
    ok = new CCustomButton(dialog);
    SetDlgCtrlID(ok, IDOK);
    ok->setGeometry(kWidth - 128, y, 56, 24);
    ok->setText(LoadResourceQText(IDS_OK));
    ok->setDefault(true);
    cancel = new CCustomButton(dialog);
    SetDlgCtrlID(cancel, IDCANCEL);
    cancel->setGeometry(kWidth - 68, y, 56, 24);
    cancel->setText(LoadResourceQText(IDS_CANCEL));
    QObject::connect(ok, &QAbstractButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, &QDialog::reject);
}

// Yields UTF-8, so an accented letter takes two or more bytes although the edit's length limit
// counts it as one character.
std::string Text(const QLineEdit* edit) { return edit->text().toStdString(); }

} // namespace

CPassword1Dlg::CPassword1Dlg(QWidget* parent) : CBaseDialog(IDD_PASSWORD1, parent)
{
    resize(kWidth, 124);
    SetTitle(LoadResourceText(IDS_ENTER_PASSWORD), IDI_KEY);
    MakeLabel(this, "Enter password :", 36);
    m_edit = MakePasswordEdit(this, IDC_PASSWORD_EDIT1, 54);
    MakeButtons(this, 88, m_ok, m_cancel);
    m_edit->setFocus();
}

void CPassword1Dlg::accept()
{
    m_entered = Text(m_edit);
    // An empty entry keeps the prompt open and does not count as a wrong attempt.
    if (m_entered.empty())
        return;
    done(IDOK);
}

CPassword2Dlg::CPassword2Dlg(QWidget* parent) : CBaseDialog(IDD_PASSWORD2, parent)
{
    resize(kWidth, 170);
    SetTitle(LoadResourceText(IDS_CHOOSE_PASSWORD), IDI_KEY);
    MakeLabel(this, "Enter password :", 36);
    m_edit1 = MakePasswordEdit(this, IDC_PASSWORD_EDIT1, 54);
    MakeLabel(this, "Repeat password :", 82);
    m_edit2 = MakePasswordEdit(this, IDC_PASSWORD_EDIT2, 100);
    MakeButtons(this, 134, m_ok, m_cancel);
    m_edit1->setFocus();
}

void CPassword2Dlg::accept()
{
    const std::string first = Text(m_edit1);
    const std::string second = Text(m_edit2);
    // Compared before the test for emptiness, so "abc" against an empty repeat is reported as a
    // difference and only two empty edits reach the second message. Both refusals leave the dialog
    // open with its text.
    if (first != second) {
        ShowMessageBoxById(IDS_PASSWORDS_DIFFER, MB_OK, this);
        return;
    }
    if (first.empty()) {
        ShowMessageBoxById(IDS_PASSWORD_EMPTY, MB_OK, this);
        return;
    }
    // Set only on success, so a cancelled dialog hands back an empty password.
    m_password = first;
    done(IDOK);
}

namespace {

// The prompt's loop; the accepted entry goes to `entered`.
int AskUntilRight(QWidget* parent, const std::string& expected, std::string& entered)
{
    for (;;) {
        // A new dialog in each round starts with an empty edit and drops the previous entry.
        CPassword1Dlg dlg(parent);
        if (dlg.DoModal() != IDOK)
            return 0;
        if (CheckSettingsPassword(expected, dlg.GetEntered())) {
            entered = dlg.GetEntered();
            return 1;
        }
        ShowMessageBoxById(IDS_PASSWORD_WRONG, MB_OK, parent);
    }
}

} // namespace

int AskPassword(QWidget* parent, const std::string& expected)
{
    if (expected.empty())
        return 1;
    std::string entered;
    return AskUntilRight(parent, expected, entered);
}

int AskSettingsPassword(QWidget* parent, CSystemSettings& settings)
{
    // A copy, so the value checked here stays the same when the setting is overwritten further
    // down.
    const std::string stored = settings.GetArchFiles();
    if (stored.empty())
        return 1;
    std::string entered;
    // Cancelling leaves before the replacement step, so the stored record stays untouched.
    if (!AskUntilRight(parent, stored, entered))
        return 0;
    // An older installation kept the password itself: it is accepted this
    // once and replaced by its hash.
    if (!IsSettingsPasswordHash(stored))
        settings.SetArchFiles(MakeSettingsPasswordRecord(entered));
    return 1;
}
