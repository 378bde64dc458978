#pragma once
// CInputAlarmDlg: the modal pop-up of one alarm input. It names the input
// and its server, lists the last ten activation times the server keeps for
// the input, shows the input's state on its status button (active, alarm
// latched, idle) and, by opening, confirms the input's alarm towards the
// server (control message 32). The server sends the history only in answer
// to that confirmation; it arrives as the state's history notice.
//
// The caller runs DoModal and ignores the result; Close ends it with IDOK.
//
// GUI thread only; the input's notifiers reach it as posted messages.

#include "controls/BaseDialog.h"

#include <functional>

class CAppc;
class CAppcCoreInput;
class CCustomButton;
class QLabel;
class QTreeWidget;

inline constexpr UINT IDD_INPUT_ALARM = 514;
inline constexpr UINT IDC_INPUT_ALARM_TEXT = 1544;
inline constexpr UINT IDC_INPUT_ALARM_LIST = 11070;
inline constexpr UINT IDC_INPUT_ALARM_STATUS = 1298;

class CInputAlarmDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kHistoryMessage = WM_APP + 100;
    static constexpr UINT kChangeMessage = WM_APP + 101;
    static constexpr UINT kActiveMessage = WM_APP + 102;

    enum class Status { Idle, Latched, Active };

    CInputAlarmDlg(QWidget* parent, CAppcCoreInput* input);
    ~CInputAlarmDlg() override;

    Status GetStatus() const { return m_status; }
    QTreeWidget* List() const { return m_list; }
    QLabel* Text() const { return m_text; }
    CCustomButton* CloseButton() const { return m_close; }
    CCustomButton* StatusButton() const { return m_statusButton; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Subscribe(bool add);
    void OnHistory();
    void UpdateStatus();

    CAppcCoreInput* m_input;
    QLabel* m_text = nullptr;
    QTreeWidget* m_list = nullptr;
    CCustomButton* m_close = nullptr;
    CCustomButton* m_statusButton = nullptr;
    Status m_status = Status::Idle;
};

// Opens the pop-up of input `index` of connection `connection` of the tree
// modally over parent; nothing when the tree has no such input.
void ShowInputAlarmDlg(CAppc* root, QWidget* parent, int connection, int index);
// Makes the pop-up the e-map's input dialog (a double click on an input).
void InstallInputAlarmDlgForEMap(CAppc* root);
