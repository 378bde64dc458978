#pragma once
// CPanelPhotos: the floating "PHOTOS" window of the main window, a browser
// over the photo folder. It shows the photos as tiles with lazily loaded
// thumbnails, filters them by name text, by cameras and optionally by
// month, opens a photo in the photo viewer on a double click (with the
// result of its mark check), deletes the selected photo when Delete is
// released in the list, and follows changes of the folder while it is
// visible. Its placement lives in the registry under "panels\panel_photos".
//
// The folder is watched by polling a change notification (timer 9999,
// every 2 s) instead of waiting on a thread. At each tick the watch is
// opened again when the settings name another folder than the one watched,
// or when none could be opened before (the folder did not exist yet), and
// the list is refreshed then; hiding the window stops the watch at the
// next tick.
//
// Created hidden; the owner shows it on demand and deletes it (the
// placement is saved then).
//
// GUI thread only.

#include "client/display/Photo.h"
#include "controls/BaseDialog.h"
#include "platform/base/Types.h"

#include <cstdint>
#include <string>

class CCustomButton;
class CCustomList;
class CPhotoSettings;
class QLabel;
class QLineEdit;

inline constexpr UINT IDD_PANEL_PHOTOS = 679;
inline constexpr UINT IDC_PHOTOS_LIST = 1524;
inline constexpr UINT IDC_PHOTOS_CAMERAS = 1522;
inline constexpr UINT IDC_PHOTOS_TEXT = 1413;
inline constexpr UINT IDC_PHOTOS_SEARCH = 1481;
inline constexpr UINT IDC_PHOTOS_PREVIOUS_MONTH = 1639;
inline constexpr UINT IDC_PHOTOS_MONTH_LABEL = 1641;
inline constexpr UINT IDC_PHOTOS_NEXT_MONTH = 1638;
inline constexpr UINT IDC_PHOTOS_MONTH = 1024;

class CPanelPhotos : public CBaseDialog {
    Q_OBJECT
public:
    static constexpr UINT_PTR kWatchTimerId = 9999;
    static constexpr UINT kWatchMs = 2000;
    // The list posts this when Delete is released in it.
    static constexpr UINT kDeleteMessage = WM_APP + 101;
    // At most this many photos are listed.
    static constexpr int kMaxListed = 1000;
    static constexpr const char* kPlacementKey = "panels\\panel_photos";

    CPanelPhotos(CPhotoSettings* settings, QWidget* parent = nullptr);
    ~CPanelPhotos() override;

    // Lists the folder of the settings with the current filters.
    void Refresh();

    // The handlers of the panel's commands and notices.
    void OnSearch();
    void OnCameras();
    void OnNextMonth();
    void OnPreviousMonth();
    void OnMonthButton();
    void OnOpenPhoto();
    void OnDeletePhoto();
    void OnWatchTimer();

    const CPhotoFilter& GetFilter() const { return m_filter; }
    bool IsWatching() const { return m_watching; }
    // The folder the change notification is open on; empty when none is.
    const std::string& GetWatchedFolder() const { return m_watchedFolder; }
    // The selected tile, -1 when none.
    int GetSelectedIndex() const;

    CCustomList* PhotoList() const { return m_list; }
    QLineEdit* SearchEdit() const { return m_searchEdit; }
    QLabel* MonthLabel() const { return m_monthLabel; }
    CCustomButton* SearchButton() const { return m_searchButton; }
    CCustomButton* CameraButton() const { return m_cameraButton; }
    CCustomButton* NextMonthButton() const { return m_nextMonthButton; }
    CCustomButton* PreviousMonthButton() const { return m_prevMonthButton; }
    CCustomButton* MonthButton() const { return m_monthButton; }

public slots:
    // Escape and Enter do not end the panel; Enter searches.
    void accept() override { OnSearch(); }
    void reject() override { hide(); }

protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void UpdateMonthControls();
    void Layout();
    void StartWatching();
    void StopWatching();
    void OpenWatch(const std::string& folder);
    void CloseWatch();

    QLabel* m_monthLabel = nullptr;
    QLineEdit* m_searchEdit = nullptr;
    CCustomList* m_list = nullptr;
    CCustomButton* m_searchButton = nullptr;
    CCustomButton* m_cameraButton = nullptr;
    CCustomButton* m_nextMonthButton = nullptr;
    CCustomButton* m_prevMonthButton = nullptr;
    CCustomButton* m_monthButton = nullptr;
    CPhotoSettings* m_settings;
    CPhotoFilter m_filter;
    BOOL m_confirmDelete = TRUE;
    std::uint32_t m_cameraMask = 0xFFFFFFFFu;
    bool m_watching = false;
    HANDLE m_changeHandle;
    std::string m_watchedFolder;
    // Set while a refresh runs: its note is modal, and a tick meanwhile
    // must not start a second one.
    bool m_refreshing = false;
};
