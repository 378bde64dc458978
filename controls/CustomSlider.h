#pragma once
// CCustomSlider: a trackbar drawn in the theme colours (a 2 x 2 rounded
// channel outlined in theme colour 1 on theme colour 0, a thumb filled with
// theme colour 1, the style's own tick marks) that tells the dialog it lives
// in when the user moves it, and when a burst of moves has settled.
//
// Notifications go to the nearest dialog among its ancestors, as WM_NOTIFY
// sent to the dialog's message window with wParam = the control id and lParam
// = an NMHDR {null, control id, code}:
//   kMovedCode (-98) on every move the user makes (click on the channel,
//       key, drag step), after the position has changed;
//   kSettledCode (-97) when the settle timer (kSettleTimerId, 500 ms),
//       started by the first move of a burst, fires: at most one every
//       500 ms during a long drag, the last at most 500 ms after it ends.
// Positions set by the program (setValue) notify nothing.
//
// GUI thread only.

#include "platform/base/Types.h"
#include "platform/msg/NotifyHeader.h"

#include <QSlider>
#include <QTimer>

class CCustomSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr UINT kMovedCode = static_cast<UINT>(-98);
    static constexpr UINT kSettledCode = static_cast<UINT>(-97);
    static constexpr UINT_PTR kSettleTimerId = 9999;
    static constexpr int kSettleMs = 500;

    explicit CCustomSlider(QWidget* parent = nullptr);
    explicit CCustomSlider(Qt::Orientation orientation, QWidget* parent = nullptr);

    BOOL IsTimerRunning() const { return m_timerRunning; }
    // The timer's handler (the settle timer fires it; tests may too).
    void OnTimer(UINT_PTR id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnUserMove();
    void Notify(UINT code);

    bool m_timerRunning = false;
    QTimer m_settleTimer;
};
