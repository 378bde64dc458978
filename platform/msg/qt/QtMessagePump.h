#pragma once
// Drains the GUI thread's message queue from Qt's event loop, so that hidden
// windows, timers and messages sent from other threads keep working in every
// loop Qt runs: the main loop, QDialog::exec() and other modal loops.
//
// Create one on the GUI thread after the QApplication, and destroy it there
// before the application object. Any thread may post to the GUI thread's
// windows meanwhile: the queue's wake-up hook posts one coalesced event to the
// pump, and a single-shot timer follows the earliest window timer. A WM_QUIT
// for the GUI thread (PostQuitMessage) ends the Qt event loops with its code.

#include <QObject>
#include <QTimer>

#include <atomic>

class CQtMessagePump final : public QObject {
public:
    CQtMessagePump();
    ~CQtMessagePump() override;
    CQtMessagePump(const CQtMessagePump&) = delete;
    CQtMessagePump& operator=(const CQtMessagePump&) = delete;

    // Handles what is waiting now (at most one batch) and re-arms the timer.
    void Drain();

protected:
    bool event(QEvent* e) override;

private:
    void ScheduleDrain(); // any thread
    void ArmTimer();

    std::atomic<bool> m_drainPending{false};
    QTimer m_timer;
};
