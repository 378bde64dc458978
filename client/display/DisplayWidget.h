#pragma once
// The window of a display surface: a widget whose whole client area is the
// surface's window. It shows what the surface drew into its back buffer and
// hands the operator's clicks to the surface.
//
// Threads: every operation belongs to the GUI thread, with one exception the
// surface itself makes: its repaint request, which the widget installs, runs
// on whatever video thread drew a picture, under the surface's lock. That
// request only posts an event to this widget; the event's handler (GUI
// thread) takes the surface's dirty rectangle and schedules a paint of it,
// and paintEvent copies the back buffer under the surface's lock. So a video
// thread never touches the widget, and the surface asks again only after the
// GUI thread has taken the rectangle (one posted event per burst of pictures).
// The rectangles are taken at most once per kRepaintIntervalMs: a request
// sooner than that after the last one waits on a timer, so the pictures of
// many cameras go to the screen in one paint instead of one paint each.
//
// Lifetime: the surface must outlive the widget. The destructor removes the
// repaint request under the surface's lock, so no video thread can post to
// the widget once it is gone; events already posted die with the widget.

#include "client/display/CameraView.h"
#include "platform/ui/GdiTypes.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <vector>

class CDisplaySurface;
class QMouseEvent;

// The operator's clicks on a surface's window, the same in both forms of the
// window (this one and the OpenGL one). Each answers false for an event it
// leaves to the widget (not the left button).
namespace displayinput {
// Selects the cell under the mouse.
bool Press(CDisplaySurface& surface, QMouseEvent* e);
// Selects the cell under the mouse and toggles maximise.
bool DoubleClick(CDisplaySurface& surface, QMouseEvent* e);
} // namespace displayinput

class CDisplayWidget : public QWidget {
public:
    explicit CDisplayWidget(CDisplaySurface& surface, QWidget* parent = nullptr);
    ~CDisplayWidget() override;
    CDisplayWidget(const CDisplayWidget&) = delete;
    CDisplayWidget& operator=(const CDisplayWidget&) = delete;

    CDisplaySurface& Surface() const { return m_surface; }

    // The shortest time between two paints of new pictures: about a screen's
    // refresh, so a picture waits at most that long for the screen.
    static constexpr int kRepaintIntervalMs = 16;

protected:
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    // Posted by the repaint request; the type is registered once per process.
    static QEvent::Type RepaintEventType();
    void OnRepaintRequest();
    void TakeDirtyRects();
    void AssertGuiThread() const;

    CDisplaySurface& m_surface;
    // The dirty rectangles of a repaint request; kept so that taking them
    // does not allocate on every picture.
    std::vector<RECT> m_dirtyRects;
    // Since the rectangles were last taken; invalid before the first time.
    QElapsedTimer m_sinceTaken;
    QTimer m_repaintTimer;
};
