#pragma once
// Records every state change of a connection status through a window of the
// test's thread, with the slot's reconnect ticks at the moment it was
// handled; the test's message pump wakes on each one and re-reads the status.

#include "client/core/AppcCoreConnection.h"
#include "platform/msg/tests/PumpUntil.h"
#include "framework/NotifyWnd.h"

#include <vector>

class StateWatch : public CNotifyTarget2 {
public:
    static constexpr UINT kStateMessage = WM_APP + 101;

    struct Change {
        int state;
        DWORD ticks; // the slot's reconnect ticks when the change was handled
    };

    explicit StateWatch(CConnectionStatus& status, const CAppcCoreConnection* slot = nullptr)
        : m_status(status), m_slot(slot), m_wnd(this)
    {
        m_status.GetStateNotify().GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kStateMessage, 0, 0);
    }
    ~StateWatch() { m_status.GetStateNotify().GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kStateMessage, 0, 0); }

    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM) override
    {
        if (message == kStateMessage) {
            states.push_back(static_cast<int>(wParam));
            changes.push_back({static_cast<int>(wParam), m_slot ? m_slot->GetReconnectTicks() : 0});
        }
        return 0;
    }

    bool WaitForState(int state) { return PumpUntil([&] { return m_status.GetState() == state; }); }

    // Index of the first recorded change to `state` at or after `from`, or -1.
    int Find(int state, size_t from = 0) const
    {
        for (size_t i = from; i < changes.size(); ++i)
            if (changes[i].state == state)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<int> states;
    std::vector<Change> changes;

private:
    CConnectionStatus& m_status;
    const CAppcCoreConnection* m_slot;
    CNotifyWnd2 m_wnd;
};

// Wakes the test's message loop whenever a model's notifier fires.
class NotifyWake : public CNotifyTarget2 {
public:
    static constexpr UINT kWakeMessage = WM_APP + 301;

    explicit NotifyWake(CNotify& notify) : m_notify(notify), m_wnd(this)
    {
        m_notify.GetNotifyMessage()->Add(m_wnd.GetSafeHwnd(), kWakeMessage, 0, 0);
    }
    ~NotifyWake() { m_notify.GetNotifyMessage()->Remove(m_wnd.GetSafeHwnd(), kWakeMessage, 0, 0); }

    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

private:
    CNotify& m_notify;
    CNotifyWnd2 m_wnd;
};
