#pragma once
// The main dialog's input part: the first receiver of the operator's keys
// and of the mouse on the video area (one application event filter in
// front of every widget of the main window; the display widget's
// coordinates are the surface's), the dome input's client
// actions (CMainInputObserver over this host) and the screen-saver request
// while the window is active. Included only by the dialog's own sources.
//
// GUI thread only.

#include "client/ui/app/MainDlg.h"
#include "client/ui/app/MainDlgInput.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class QKeyEvent;
class QMouseEvent;

class CZemora_CDlg::CInputPart final : public QObject, public IMainInputHost {
public:
    explicit CInputPart(CZemora_CDlg& dlg);
    ~CInputPart() override;
    CInputPart(const CInputPart&) = delete;
    CInputPart& operator=(const CInputPart&) = delete;

    // Registers the observer with the dome input, installs the filters.
    void Start(CDomeControlInput* dome, QWidget* video);
    void Stop();

    bool eventFilter(QObject* watched, QEvent* event) override;

    // IMainInputHost.
    bool IsMainWindowEnabled() override;
    void SendKey(UINT virtualKey) override;
    void RemoveFirstPopup() override;
    void ClosePopup() override;
    void ActivateWindows() override;
    void TakeFocus() override;
    CDisplaySurface* GetActiveSurface() override;
    void SetActiveMonitor(int monitor) override;
    void SetDomeMode(DWORD mode) override;
    void ApplyPendingMode() override;
    bool IsCameraAvailable(int camera) override;
    bool IsAutoCameraSelect() override;
    void PostTask(std::function<void()> task) override;
    bool AskLayoutNumber(int& layout) override;
    bool AskNumbers(int kind, int firstChar, int& first, int& second) override;

    CMainInputObserver& Observer() { return m_observer; }
    CDomeControlInput* Dome() const { return m_pDome; }
    CameraView Drag() const { return m_drag; }
    void SetInhibitor(std::unique_ptr<IScreenSaverInhibitor> inhibitor);
    bool IsInhibited() const;
    PopupQueueHooks& Popups() { return m_popups; }
    QWidget* Video() const { return m_video; }
    CZemcCameraPanel* Panel() const { return m_pPanel.get(); }

private:
    // TRUE when the key was taken (accelerator, bound key, Enter, Escape).
    bool OnKey(QWidget* receiver, QKeyEvent* event);
    bool OnVideoMouse(QEvent* event);
    void OnLeftDown(QMouseEvent* event);
    void OnMouseMove(QMouseEvent* event);
    void OnLeftUp(QMouseEvent* event);
    void OnDoubleClick(QMouseEvent* event);
    void OnRightDown(QMouseEvent* event);
    void UpdateInhibit();
    void StopSequencer();

    CZemora_CDlg& m_dlg;
    CMainInputObserver m_observer{*this};
    CDomeControlInput* m_pDome = nullptr;
    QPointer<QWidget> m_video;
    bool m_started = false;
    // A key event passes the application filter once per widget it is
    // offered to; only its first receiver counts.
    const QEvent* m_pKeyEvent = nullptr;
    QPointer<QWidget> m_keyReceiver;
    // The camera drag and the window drag (Preview only).
    CameraView m_drag = kEmptyCell;
    bool m_windowDrag = false;
    QPoint m_dragWindow;
    QPoint m_dragCursor;
    std::unique_ptr<IScreenSaverInhibitor> m_pInhibitor;
    // The camera tool panel over the video area; a child of the video
    // widget, destroyed before it.
    std::unique_ptr<CZemcCameraPanel> m_pPanel;
    PopupQueueHooks m_popups;
};
