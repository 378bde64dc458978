#include "platform/msg/qt/QtMessagePump.h"

#include "platform/msg/MessageQueue.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

// A batch bounds how long one drain keeps Qt from painting and handling input
// when other threads flood the GUI thread; the rest follows in the next event.
constexpr int kBatch = 256;

QEvent::Type DrainEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace

CQtMessagePump::CQtMessagePump()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CQtMessagePump::Drain);
    zem::msg::SetQueueWakeHook([this] { ScheduleDrain(); });
}

CQtMessagePump::~CQtMessagePump() { zem::msg::SetQueueWakeHook({}); }

void CQtMessagePump::ScheduleDrain()
{
    if (!m_drainPending.exchange(true))
        QCoreApplication::postEvent(this, new QEvent(DrainEventType()));
}

bool CQtMessagePump::event(QEvent* e)
{
    if (e->type() != DrainEventType())
        return QObject::event(e);
    Drain();
    return true;
}

void CQtMessagePump::Drain()
{
    // Cleared first: input that arrives while we dispatch schedules another
    // drain, so nothing is left waiting for a wake-up that already happened.
    m_drainPending = false;
    MSG msg;
    int handled = 0;
    while (handled < kBatch && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            QCoreApplication::exit(static_cast<int>(msg.wParam));
            return;
        }
        DispatchMessage(&msg);
        ++handled;
    }
    if (handled == kBatch)
        ScheduleDrain();
    ArmTimer();
}

void CQtMessagePump::ArmTimer()
{
    DWORD delay = zem::msg::NextTimerDelay();
    if (delay == INFINITE) {
        m_timer.stop();
        return;
    }
    m_timer.start(static_cast<int>(delay));
}
