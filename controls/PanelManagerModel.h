#pragma once
// CPanelManagerModel: the queue of pop-up messages of the main window and the
// status text of its panel strip.
//
// Any thread may add messages and set the status (alarm and connection
// notices come from the socket and tree threads); the pop-up window and the
// strip read them on the GUI thread when their notification arrives. Every
// operation takes the model's lock. The queue holds at most kMaxMessages:
// adding one more drops the oldest, so a flood of alarms cannot grow it
// without bound while nobody reads them.
//
// Notifications post window messages (CNotifyMessage), never call back:
// AddMessage fires after releasing the lock, SetStatus, RemoveFirst and Clear
// fire while holding it. A reader therefore always finds the change it was
// told of, or a later one.

#include "framework/Notify.h"
#include "platform/base/Types.h"
#include "platform/sync/CriticalSection.h"

#include <deque>
#include <string>

class CPanelManagerModel {
public:
    static constexpr int kMaxMessages = 10;

    struct UPOPUP_MESSAGE {
        std::string title;
        std::string text;
        UINT displaySeconds = 0;  // 0: shown until dismissed
    };

    CPanelManagerModel() = default;
    virtual ~CPanelManagerModel() = default;
    CPanelManagerModel(const CPanelManagerModel&) = delete;
    CPanelManagerModel& operator=(const CPanelManagerModel&) = delete;

    // Targets told when the status changes, and when the queue changes.
    virtual CNotifyMessage* GetStatusNotify() { return &m_statusNotify; }
    virtual CNotifyMessage* GetMessagesNotify() { return &m_messagesNotify; }
    // A null text counts as empty.
    virtual void SetStatus(const char* text);
    // Appends a message (null texts count as empty); the oldest goes when
    // the queue would hold more than kMaxMessages.
    virtual void AddMessage(const char* title, const char* text, UINT displaySeconds);

    std::string GetStatus() const;
    int GetCount() const;
    BOOL HasMessages() const { return GetCount() > 0 ? TRUE : FALSE; }
    // Of the oldest message; empty texts and 0 when the queue is empty.
    std::string GetFirstTitle() const;
    std::string GetFirstText() const;
    UINT GetFirstDisplaySeconds() const;
    // FALSE, without a notification, when the queue is empty.
    BOOL RemoveFirst();
    BOOL Clear();

private:
    mutable CCriticalSection m_lock;
    CNotifyMessage m_statusNotify;
    CNotifyMessage m_messagesNotify;
    std::string m_status;                  // guarded by m_lock
    std::deque<UPOPUP_MESSAGE> m_messages; // guarded by m_lock; oldest first
};
