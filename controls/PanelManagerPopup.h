#pragma once
// CPanelManagerPopup: the small window that shows the oldest message of the
// panel strip's pop-up queue, just above the strip's top right corner.
//
// It is a frameless tool window owned by the strip's window (so it stays
// with it and off the taskbar) and draws its own small caption with the
// number of waiting messages, "(n) " and the first title, and a close box:
// there may be no window manager to draw one. It is shown while the queue
// holds messages and the strip is visible, and hidden otherwise; it fades in
// and out by animating the window opacity (only the end state matters).
//
// The queue's and the strip's notices reach it through its message window
// (queue changed WM_APP+100, strip shown or hidden WM_APP+101), so messages
// added on any thread are shown on the GUI thread. A message with display
// seconds is removed by timer 9999 after that time; a click or Enter, Esc
// (or Ctrl+Break) removes the shown one and stops the alarm sound; the close
// box empties the whole queue.
//
// GUI thread only.

#include "controls/PanelManagerModel.h"
#include "platform/base/Types.h"
#include "platform/msg/Window.h"
#include "platform/ui/GdiTypes.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>

class QPropertyAnimation;

class CPanelManagerPopup : public QWidget, private IMessageHandler {
    Q_OBJECT

public:
    static constexpr UINT kQueueChangedMessage = WM_APP + 100;
    static constexpr UINT kOwnerShownMessage = WM_APP + 101;
    static constexpr UINT_PTR kDisplayTimerId = 9999;
    static constexpr int kWidth = 190;
    static constexpr int kHeight = 110;
    static constexpr int kCaptionHeight = 16;
    static constexpr int kFadeMs = 200;

    CPanelManagerPopup();
    ~CPanelManagerPopup() override;
    CPanelManagerPopup(const CPanelManagerPopup&) = delete;
    CPanelManagerPopup& operator=(const CPanelManagerPopup&) = delete;

    // owner: the strip the window sits above; model: its queue; showNotify:
    // the strip's notice of being shown or hidden (wParam 1 or 0). The window
    // starts hidden. FALSE without an owner or a model, or when called twice.
    BOOL Create(QWidget* owner, CPanelManagerModel* model, CNotifyMessage* showNotify);
    // Stops the timer and the subscriptions (done by the destructor too).
    void Destroy();

    // Where notices and the display timer arrive.
    HWND GetSafeHwnd() const { return m_messageWindow.GetSafeHwnd(); }
    // "(n) " and the first title; empty while the queue is empty.
    std::string GetTitle() const { return m_title; }
    std::string GetText() const { return m_text; }
    // The state the window is in or fading to.
    bool IsPopupShown() const { return m_shown; }
    // The close box, in client coordinates.
    RECT GetCloseBoxRect() const;
    // What stops the alarm sound (StopSound unless replaced, for tests).
    void SetStopSound(std::function<void()> stop) { m_stopSound = std::move(stop); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    LRESULT OnWindowMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Refresh();
    void Place();
    void FadeTo(bool shown);
    void Dismiss();

    QPointer<QWidget> m_owner;
    CPanelManagerModel* m_model = nullptr;
    CNotifyMessage* m_showNotify = nullptr;
    QFont m_font;
    QFont m_captionFont;
    std::string m_title;
    std::string m_text;
    bool m_timerRunning = false;
    bool m_shown = false;
    QPropertyAnimation* m_fade = nullptr;  // child of this window
    std::function<void()> m_stopSound;
    // Last member: destroyed first, so no notice reaches a half-destroyed window.
    CMessageWindow m_messageWindow{this};
};
