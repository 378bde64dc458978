#pragma once
// CCamDlg: the modal dialog in which the operator sets, camera by camera,
// what the client shows and how it reacts ("Display" and "Alarms" pages),
// with a live preview of the camera edited.
//
// While it is open the main window shows the edited camera alone (so the
// camera streams) and the layout cycling is stopped; closing detaches the
// preview, puts the main window's layout back and starts the cycling again
// when it was running at opening.
//
// Every change of camera or server first applies both pages to the camera
// left. "Apply" applies to the edited camera, "Apply to server" to the 32
// cameras of its server, "Apply to all" to every camera of every server;
// "OK" applies and closes; "Cancel" closes, and what was applied stays.
//
// The preview is drawn by the video threads into its own back buffer; the
// dialog's paintEvent copies it after the frame and the tab strip.
// GUI thread only.

#include "client/display/DisplayLayout.h"
#include "controls/BaseDialog.h"
#include "controls/TabPageStrip.h"
#include "platform/ui/UiServices.h"

class CAppc;
class CAppcCore;
class CAppcGui;
class CCamPanel1;
class CCamPanel2;
class CCustomButton;
class QComboBox;

inline constexpr UINT IDD_CAM_DLG = 603;

class CCamDlg : public CBaseDialog {
public:
    static constexpr int kWidth = 700;
    static constexpr int kHeight = 440;

    CCamDlg(CAppc* root, QWidget* parent = nullptr);
    ~CCamDlg() override;

    // The camera edited (connection x 32 + camera index), -1 before opening.
    int GetCurrentCamera() const { return m_camera; }
    RECT GetPreviewRect() const { return m_previewRect; }
    const CDisplayLayout& GetSavedLayout() const { return m_savedLayout; }

    // The controls, for the tests.
    QComboBox* ServerList() const { return m_servers; }
    QComboBox* CameraList() const { return m_cameras; }
    CCamPanel1* DisplayPage() const { return m_page1; }
    CCamPanel2* AlarmsPage() const { return m_page2; }
    CTabPageStrip& Tabs() { return m_tabs; }
    CCustomButton* ApplyButton() const { return m_apply; }
    CCustomButton* ApplyServerButton() const { return m_applyServer; }
    CCustomButton* ApplyAllButton() const { return m_applyAll; }
    CCustomButton* OkButton() const { return m_ok; }
    CCustomButton* CancelButton() const { return m_cancel; }

    // Selection changes of the two lists (the lists' activated signal).
    void OnSelChangeCamera();
    void OnSelChangeServer();
    void OnApply();
    void OnApplyServer();
    void OnApplyAll();

    void done(int result) override;
    void reject() override { done(IDCANCEL); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillCameraList(int connection);
    void SelectServer(int connection);
    void SelectCamera(int index);
    void SetPreviewCamera(int camera);
    void ApplyPages(int camera);
    void LoadPages(int camera);
    // Detaches the preview and restores the layout and the cycling; once.
    void Close();

    CAppc* m_root;
    CAppcGui* m_gui;
    CAppcCore* m_core;
    int m_camera = -1;
    RECT m_previewRect{};
    CDisplayLayout m_savedLayout;
    int m_savedLayoutIndex = -1;
    bool m_sequencerWasRunning = false;
    bool m_closed = false;
    QComboBox* m_servers = nullptr;
    QComboBox* m_cameras = nullptr;
    CCamPanel1* m_page1 = nullptr;
    CCamPanel2* m_page2 = nullptr;
    CTabPageStrip m_tabs;
    CCustomButton* m_applyAll = nullptr;
    CCustomButton* m_applyServer = nullptr;
    CCustomButton* m_ok = nullptr;
    CCustomButton* m_apply = nullptr;
    CCustomButton* m_cancel = nullptr;
};
