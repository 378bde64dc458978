#pragma once
// CInputAlarmListDlg: the running log of the input alarms of all 64
// connections, a modeless, resizable window with the system's frame owned by
// the main dialog. One row per activation (time, "IN" n, server, input name)
// whose last column gets "OFF" and the time when the input goes off again;
// at most 1000 rows, the oldest going first. New rows follow the tail unless
// the operator selected a row further up; with "Auto pop-up" checked every
// activation shows the window and brings it to the top.
//
// Escape hides the window and saves its placement; the close box only
// hides it. Hidden, it keeps logging. A double click opens the row input's
// pop-up; a right click resets the selected row input's latched alarm and
// stops the alarm sound. The placement ("left", "top", "right", "bottom",
// "showcmd", "visible", "autopopup") lives under "alarm_list_dlg".
//
// GUI thread only; the inputs' notifiers reach it as posted messages.

#include "client/ui/dialogs/alarm/InputAlarmRows.h"
#include "controls/BaseDialog.h"

#include <functional>

class CAppcCoreInput;
class CAppcHolder;
class CCustomButton;
class QCheckBox;
class QTreeWidget;

inline constexpr UINT IDD_INPUT_ALARM_LIST = 12256;
inline constexpr UINT IDC_ALARM_LIST = 11119;
inline constexpr UINT IDC_ALARM_LIST_CLEAR = 1088;
inline constexpr UINT IDC_ALARM_LIST_AUTOPOPUP = 1096;

class CInputAlarmListDlg : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kInputOnMessage = WM_APP + 100;
    static constexpr UINT kChangeMessage = WM_APP + 101;
    static constexpr const char* kPlacementKey = "alarm_list_dlg";
    enum Column { kColumnTime, kColumnInput, kColumnServer, kColumnName, kColumnInfo, kColumnCount };

    CInputAlarmListDlg(QWidget* parent, CAppcHolder* holder);
    ~CInputAlarmListDlg() override;

    // The handlers of the window's commands and notices.
    void OnInputOn(int connection, int input);
    void OnClearAll();
    void OnRowDoubleClick(int row);
    void OnRightClick();
    void SavePlacement();

    // What stops the alarm sound (StopSound unless replaced, for tests).
    void SetStopSound(std::function<void()> stop) { m_stopSound = std::move(stop); }

    const CInputAlarmRows& Rows() const { return m_rows; }
    bool IsShownFlag() const { return m_visible; }
    // Whether the settings held a placement when the window was made; the
    // main window places one without over itself the first time.
    bool HasStoredPlacement() const { return m_storedPlacement; }
    QTreeWidget* List() const { return m_list; }
    QCheckBox* AutoPopup() const { return m_autoPopup; }
    CCustomButton* ClearButton() const { return m_clear; }
    CCustomButton* CloseButton() const { return m_close; }

public slots:
    void reject() override;

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CAppcCoreInput* FindInput(int connection, int input) const;
    void Subscribe(bool add);
    void LoadPlacement();
    void Layout();

    CAppcHolder* m_holder;
    CInputAlarmRows m_rows;
    bool m_visible = false;
    bool m_storedPlacement = false;
    QTreeWidget* m_list = nullptr;
    CCustomButton* m_clear = nullptr;
    CCustomButton* m_close = nullptr;
    QCheckBox* m_autoPopup = nullptr;
    std::function<void()> m_stopSound;
};
