#pragma once
// CPanelManager: the strip along the main window. It holds the watch window
// (laid out at its left), draws the themed background with the branding
// band along its bottom, the connected group's name at its lower right and
// the status line (a server's connection error) left of it, and owns the
// pop-up messages of the main window: their queue (the model, which any
// thread fills) and the pop-up window above the strip's right end.
//
// A click on the strip clears the status and stops the alarm sound. Showing
// and hiding the strip is told to the targets of GetShowNotify (the pop-up
// window among them) with wParam 1 or 0. A new status repaints the strip
// through its message window (WM_APP+101), whichever thread set it.
//
// GUI thread only; the model is shared through its own lock.

#include "controls/PanelManagerModel.h"
#include "controls/PanelManagerPopup.h"
#include "framework/Notify.h"
#include "platform/base/Types.h"
#include "platform/msg/Window.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <functional>
#include <string>

class CWatchBase;

class CPanelManager : public QWidget, private IMessageHandler {
    Q_OBJECT

public:
    static constexpr UINT kRepaintMessage = WM_APP + 101;
    static constexpr int kControlId = 9999;
    static constexpr int kBandEdge = 32;
    // The strip's right part that the watch window leaves for the caption.
    static constexpr int kCaptionWidth = 160;
    // The row the strip keeps below the watch window: the band's top and the
    // status line.
    static constexpr int kStatusRowHeight = 10;

    CPanelManager();
    ~CPanelManager() override;

    // Makes the strip a visible child of parent with the band bitmap
    // bitmapId, and its pop-up window. FALSE without a parent or when
    // called twice.
    virtual BOOL Create(QWidget* parent, UINT bitmapId);
    virtual void SetCaptionShown(BOOL shown);
    virtual void SetCaption(const std::string& text);
    virtual void SetStatus(const std::string& text);
    // Places the watch window at (5, 0), W - 160 wide, as high as it needs
    // but at most H - 10.
    virtual void Layout();
    void SetWatchWindow(CWatchBase* watch) { m_watchWindow = watch; }
    CWatchBase* GetWatchWindow() const { return m_watchWindow; }
    // 0 when the strip itself is hidden or has no watch window; else the
    // watch window's height for width - 160, plus 10. A hidden parent does
    // not count: the owner lays the strip out before it shows itself.
    int GetPreferredHeight(int width) const;

    CPanelManagerModel& GetModel() { return m_model; }
    CPanelManagerPopup& GetPopup() { return m_popup; }
    CNotifyMessage& GetShowNotify() { return m_showNotify; }
    std::string GetCaption() const { return m_caption; }
    BOOL IsCaptionShown() const { return m_captionShown; }
    HWND GetSafeHwnd() const { return m_messageWindow.GetSafeHwnd(); }
    // Where the status line and the caption are drawn, in client coordinates.
    RECT GetStatusRect() const;
    RECT GetCaptionRect() const;
    // What stops the alarm sound (StopSound unless replaced, for tests).
    void SetStopSound(std::function<void()> stop);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;

    BOOL m_captionShown = FALSE;
    CWatchBase* m_watchWindow = nullptr;  // not owned
    CPanelManagerModel m_model;
    CNotifyMessage m_showNotify;
    CPanelManagerPopup m_popup;  // after the model and the notice it listens to
    std::string m_caption;
    QFont m_captionFont;
    QFont m_statusFont;
    QImage m_bottomBitmap;
    bool m_created = false;
    std::function<void()> m_stopSound;
    // Last member: destroyed first, so no notice reaches a half-destroyed strip.
    CMessageWindow m_messageWindow{this};
};
