#pragma once
// A held Enter as the window system delivers it, for tests of windows that
// follow one another.

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace zemtest {

// Delivers a held Enter as the window system does: the press, a repeat
// (release and press), the release, one per turn of the event loop, each to
// the modal window that has the focus when it arrives (an event that comes
// while none is up reaches no window). Nothing is left pending once the
// object is gone.
class HeldEnter {
public:
    std::vector<std::string> receivers; // the title of the window each event reached
    std::function<void()> done;

    void Start()
    {
        QTimer::singleShot(0, &m_context, [this] { Step(0); });
    }

private:
    struct Event {
        QEvent::Type type;
        bool repeat;
    };
    void Step(size_t i)
    {
        static const Event kEvents[] = {
            {QEvent::KeyPress, false}, {QEvent::KeyRelease, true}, {QEvent::KeyPress, true}, {QEvent::KeyRelease, false}};
        if (i == std::size(kEvents)) {
            if (done)
                done();
            return;
        }
        QWidget* window = QApplication::activeModalWidget();
        receivers.push_back(window ? window->windowTitle().toStdString() : std::string());
        if (window) {
            QWidget* target = window->focusWidget() ? window->focusWidget() : window;
            QKeyEvent event(kEvents[i].type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), kEvents[i].repeat);
            QApplication::sendEvent(target, &event);
        }
        QTimer::singleShot(0, &m_context, [this, i] { Step(i + 1); });
    }

    QObject m_context;
};


} // namespace zemtest
