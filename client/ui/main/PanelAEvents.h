#pragma once
// CPanelAEvents: the floating "EVENTS" window of the main window. It lists
// the events outside systems pushed to the client's event listener (the
// network event list, "source : text", oldest first, the newest selected)
// and shows itself, brought to the top, whenever that list changes. It
// stops the alarm sound when the operator clicks in the list or hides it,
// clears the list on request, and connects to the server the selected
// event came from: a slot already serving that server shows its cameras;
// otherwise the server is connected, and when the connector finds no slot
// the operator may free one in the connection list and the connect is
// tried once more. A second refusal is reported with its reason.
//
// A resizable tool window with the system's caption, created hidden; the
// owner shows it and deletes it. Its placement lives under
// "panels\panel_events", loaded at creation and saved at destruction.
//
// GUI thread only; the list's notifiers reach it as posted messages.

#include "controls/BaseDialog.h"

#include <functional>

class CAppc;
class CAppcCoreNetwork;
class CAppcCoreNetworkEvents;
class CAppcGuiDisplay;
class CCustomButton;
class QTreeWidget;

inline constexpr UINT IDD_PANEL_EVENTS = 442;
inline constexpr UINT IDC_EVENTS_CONNECT = 1057;
inline constexpr UINT IDC_EVENTS_LIST = 11119;
inline constexpr UINT IDC_EVENTS_CLEAR = 1088;

// Runs the connection list modally over parent (the connection list dialog
// in the program; tests put a script in its place). Without one the
// connect is tried again at once.
using ConnectionListRunner = std::function<void(CAppcCoreNetwork* network, QWidget* parent)>;
void SetEventsConnectionListRunner(ConnectionListRunner runner);

class CPanelAEvents : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT kChangedMessage = WM_APP + 100;
    static constexpr const char* kPlacementKey = "panels\\panel_events";

    CPanelAEvents(CAppc* app, QWidget* parent = nullptr);
    ~CPanelAEvents() override;

    // The handlers of the panel's commands and notices.
    void Refresh();
    void OnConnect();
    void OnClearAll();
    void OnListClick();

    // What stops the alarm sound (StopSound unless replaced, for tests).
    void SetStopSound(std::function<void()> stop) { m_stopSound = std::move(stop); }

    QTreeWidget* List() const { return m_list; }
    CCustomButton* ConnectButton() const { return m_connect; }
    CCustomButton* ClearButton() const { return m_clear; }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Subscribe(bool add);
    void Layout();
    void StopAlarmSound();

    QTreeWidget* m_list = nullptr;
    CCustomButton* m_connect = nullptr;
    CCustomButton* m_clear = nullptr;
    CAppc* m_app;
    CAppcGuiDisplay* m_display = nullptr;
    CAppcCoreNetwork* m_network = nullptr;
    CAppcCoreNetworkEvents* m_events = nullptr;
    std::function<void()> m_stopSound;
};
