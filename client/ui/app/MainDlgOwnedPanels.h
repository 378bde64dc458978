#pragma once
// The floating windows the main dialog owns: the photos panel, the events
// panel, the dome panel and the alarm-input list. They are made while the
// dialog initialises (the alarm list once the tree's settings are loaded,
// since it follows the inputs those settings name), hidden unless their own
// saved placement shows them, and deleted with the dialog, which saves
// their placements. Each plugs its command into the dialog's command table
// (menu item and tool button alike):
//
//   33098 / 11002 "Browse photos"        the photos panel, shown or hidden
//   32845 / 11004 "Server events"        the events panel, shown or hidden
//   32808 / 11000 "Dome panel"           the dome panel, shown or hidden
//   33007 / 11003 "Watch alarm inputs"   the alarm list, shown on top
//
// Keys pressed on the dome panel reach the dialog's accelerators first.
//
// A window opens where it was last closed (its stored placement; the dome
// panel's is kept under "panels\\panel_dome"); one never placed opens over
// the main window's video area, the alarm list and the photos and events
// panels at its top-left corner, the dome panel at its top-right corner,
// never over the menu bar.
//
// A window whose part of the tree is missing (no core or gui node) is not
// made, and its command stays grayed.
//
// GUI thread only.

#include <memory>

class CAppc;
class CAppcDomePanelSite;
class CAppcHolder;
class CDomeControlPanel;
class CInputAlarmListDlg;
class CPanelAEvents;
class CPanelPhotos;
class CZemora_CDlg;
class QWidget;

class CMainDlgPanels {
public:
    explicit CMainDlgPanels(CZemora_CDlg& dialog);
    ~CMainDlgPanels();
    CMainDlgPanels(const CMainDlgPanels&) = delete;
    CMainDlgPanels& operator=(const CMainDlgPanels&) = delete;

    // The photos and events panels, then the dome panel.
    void CreatePanels(CAppc* root);
    // The alarm-input list, after the settings are loaded.
    void CreateAlarmList(CAppcHolder* holder);

    CPanelPhotos* GetPhotosPanel() const { return m_photos.get(); }
    CPanelAEvents* GetEventsPanel() const { return m_events.get(); }
    CDomeControlPanel* GetDomePanel() const { return m_dome.get(); }
    CInputAlarmListDlg* GetAlarmList() const { return m_alarmList.get(); }

    static constexpr const char* kDomePlacementKey = "panels\\panel_dome";

private:
    enum Corner { kTopLeft, kTopRight };
    class CFirstShow;
    // Watches the window's showing, by a command or by itself (the alarm
    // list pops up on an alarm): the first time, without a stored
    // placement, it is placed over the main window.
    void Watch(QWidget* window, Corner corner, bool stored);
    void PlaceOverMainWindow(QWidget* window, Corner corner);

    CZemora_CDlg& m_dialog;
    std::unique_ptr<CFirstShow> m_firstShow;
    std::unique_ptr<CPanelPhotos> m_photos;
    std::unique_ptr<CPanelAEvents> m_events;
    std::unique_ptr<CAppcDomePanelSite> m_domeSite;
    std::unique_ptr<CDomeControlPanel> m_dome;
    std::unique_ptr<CInputAlarmListDlg> m_alarmList;
};
