#pragma once
// Connecting servers from the main window.
//
// CMultiConnection1Dlg: the operator picks a connection group and, when some
// of its servers are stored without a login or password, types the missing
// credentials once for all of them. The typed values fill only what is
// missing and only in the records handed back (GetServers); the address book
// is not changed. Without groups the connection list opens at once and the
// dialog ends with IDCANCEL before it is shown.
//
// CMultiConnection2Dlg: the 64 connection slots on four tabs of 16
// (CMultiConnection2Panel1). Each row shows the slot's server, its state in
// words and a button that connects an idle slot through CConnectionDlg or
// breaks the connection after a question. Rows follow the slots' status
// notifications (WM_APP + 101 posted to the page, wParam the state, lParam
// the row), not a poll; a page removes its registrations when it goes.
//
// GUI thread only. The status is read through its locked getters.

#include "client/core/Address1.h"
#include "client/core/AddressGroup.h"
#include "client/ui/common/TabHostDialog.h"

#include <array>
#include <string>
#include <vector>

class CAppcCoreConnection;
class CAppcCoreNetwork;
class CCustomButton;
class QComboBox;
class QLabel;
class QLineEdit;

inline constexpr UINT IDD_MULTI_CONNECTION1 = 12210;
inline constexpr UINT IDD_MULTI_CONNECTION2 = 12211;
inline constexpr UINT IDD_MULTI_CONNECTION2_PANEL = 12212;
inline constexpr UINT IDC_MULTI_GROUPS = 1170;
inline constexpr UINT IDC_MULTI_LOGIN = 1171;
inline constexpr UINT IDC_MULTI_PASSWORD = 1172;
inline constexpr UINT IDC_MULTI_LIST_BUTTON = 1173;
inline constexpr UINT IDC_MULTI_MESSAGE = 1174;

class CMultiConnection1Dlg : public CBaseDialog {
public:
    CMultiConnection1Dlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);

    // Without groups: the connection list, then IDCANCEL.
    int exec() override;

    CAddressGroup GetGroup() const { return m_group; }
    std::vector<CAddress1> GetServers() const { return m_servers; }

    QComboBox* GetGroupList() const { return m_groups; }
    QLineEdit* GetLoginEdit() const { return m_login; }
    QLineEdit* GetPasswordEdit() const { return m_password; }
    CCustomButton* GetConnectButton() const { return m_ok; }
    CCustomButton* GetListButton() const { return m_listButton; }

    void accept() override;
    void reject() override { done(IDCANCEL); }

private:
    void LoadGroup(int index);
    void OnListButton();

    CAppcCoreNetwork* m_pNetwork;
    CAddressGroup m_group;
    std::vector<CAddress1> m_servers;
    QComboBox* m_groups = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_login = nullptr;
    QLineEdit* m_password = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_cancel = nullptr;
    CCustomButton* m_listButton = nullptr;
};

class CMultiConnection2Panel1 : public CBaseDialog {
public:
    static constexpr int kRows = 16;
    static constexpr UINT kStateMessage = WM_APP + 101;

    explicit CMultiConnection2Panel1(int page);
    ~CMultiConnection2Panel1() override;

    // Builds the rows, registers each row with its slot's status and shows
    // each slot's current state.
    void Create(CAppcCoreNetwork* network, QWidget* parent, const QRect& rect);

    int GetPage() const { return m_page; }
    QLabel* GetServerLabel(int row) const { return m_rows[row].server; }
    QLabel* GetStateLabel(int row) const { return m_rows[row].state; }
    CCustomButton* GetRowButton(int row) const { return m_rows[row].button; }
    QLabel* GetMessageLine() const { return m_message; }

    // Row r shows state s (what a status message does).
    void RefreshRow(int row, int state);
    void OnRowButton(int row);

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CAppcCoreConnection* RowConnection(int row) const;
    void Unregister();

    struct Row {
        QLabel* server = nullptr;
        QLabel* state = nullptr;
        CCustomButton* button = nullptr;
        bool registered = false;
    };
    int m_page;
    CAppcCoreNetwork* m_pNetwork = nullptr;
    std::array<Row, kRows> m_rows{};
    QLabel* m_message = nullptr;
};

class CMultiConnection2Dlg : public CTabHostDialog {
public:
    CMultiConnection2Dlg(CAppcCoreNetwork* network, QWidget* parent = nullptr);

    CMultiConnection2Panel1* GetPanel(int page) const { return m_panels[page]; }
    CCustomButton* GetCloseButton() const { return m_close; }

    void accept() override { done(IDOK); }
    void reject() override { done(IDCANCEL); }

private:
    CAppcCoreNetwork* m_pNetwork;
    std::array<CMultiConnection2Panel1*, 4> m_panels{};
    CCustomButton* m_close = nullptr;
};
