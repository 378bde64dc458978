#pragma once
// The settings-password prompt and the new-password dialog.
//
// CPassword1Dlg asks for the password (one masked edit of at most 29
// characters; "OK" with an empty edit does nothing). AskPassword runs a
// fresh prompt until the entry matches or the operator cancels, with
// "Incorrect password !" after each wrong entry and no limit on attempts.
// The expected value is the stored record (SettingsPassword.h): a salted
// hash, or an older plain password.
//
// CPassword2Dlg asks for a new password twice. It starts empty: the stored
// password is a hash and is never shown. "OK" refuses two different entries
// and an empty one; otherwise GetPassword is the new password (in clear: the
// caller stores MakeSettingsPasswordRecord of it).
//
// GUI thread only.

#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

#include <string>

class CCustomButton;
class CSystemSettings;
class QLineEdit;

inline constexpr UINT IDD_PASSWORD1 = 12250;
inline constexpr UINT IDD_PASSWORD2 = 12251;
inline constexpr UINT IDC_PASSWORD_EDIT1 = 1150;
inline constexpr UINT IDC_PASSWORD_EDIT2 = 1151;

class CPassword1Dlg : public CBaseDialog {
public:
    explicit CPassword1Dlg(QWidget* parent = nullptr);

    const std::string& GetEntered() const { return m_entered; }
    QLineEdit* GetEdit() const { return m_edit; }
    CCustomButton* GetOkButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    QLineEdit* m_edit = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    std::string m_entered;
};

class CPassword2Dlg : public CBaseDialog {
public:
    // The current password is not shown: the dialog starts empty.
    explicit CPassword2Dlg(QWidget* parent = nullptr);

    // The new password after IDOK; empty before.
    std::string GetPassword() const { return m_password; }
    QLineEdit* GetEdit1() const { return m_edit1; }
    QLineEdit* GetEdit2() const { return m_edit2; }
    CCustomButton* GetOkButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    QLineEdit* m_edit1 = nullptr;
    QLineEdit* m_edit2 = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    std::string m_password;
};

// 1 when access is granted (at once for an empty record), 0 when the
// operator cancelled.
int AskPassword(QWidget* parent, const std::string& expected);

// AskPassword against the system settings' stored password; a plain value
// that was entered correctly is replaced by its hash at once.
int AskSettingsPassword(QWidget* parent, CSystemSettings& settings);
