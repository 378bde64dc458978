#pragma once
// CConnectionDlg: connects one connection slot. The operator picks an entry
// of the address book and may change, for this connection only, its server
// address, port (digits only), login and password (masked). "Connect" needs
// all four fields; otherwise "Form is not filled" and the dialog stays open.
// The dialog connects nothing: after IDOK the caller hands GetAddress to the
// slot's ConnectTo. The address book itself is never changed.
//
// A record typed into an empty book has no entry name; it is named
// "host:port", since a slot connects only named records.
//
// GUI thread only.

#include "client/core/Address1.h"
#include "controls/BaseDialog.h"
#include "platform/ui/UiServices.h"

class CAppcCoreNetwork;
class CCustomButton;
class QComboBox;
class QLineEdit;

inline constexpr UINT IDD_CONNECTION = 12200;
inline constexpr UINT IDC_CONNECTION_ENTRIES = 1160;
inline constexpr UINT IDC_CONNECTION_HOST = 1161;
inline constexpr UINT IDC_CONNECTION_PORT = 1162;
inline constexpr UINT IDC_CONNECTION_LOGIN = 1163;
inline constexpr UINT IDC_CONNECTION_PASSWORD = 1164;

class CConnectionDlg : public CBaseDialog {
public:
    CConnectionDlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);

    CAddress1 GetAddress() const { return m_address; }

    QComboBox* GetEntryList() const { return m_entries; }
    QLineEdit* GetHostEdit() const { return m_host; }
    QLineEdit* GetPortEdit() const { return m_port; }
    QLineEdit* GetLoginEdit() const { return m_login; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    CCustomButton* GetConnectButton() const { return m_ok; }
    CCustomButton* GetCancelButton() const { return m_cancel; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    void OnEntryChanged(int index);

    CAppcCoreNetwork* m_pNetwork;
    CAddress1 m_address;
    QComboBox* m_entries = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
};
