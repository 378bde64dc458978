#pragma once
// The events that outside systems deliver, and their list.
//
// CNetworkEventRecord: one event, read from the 396-byte body of an event
// message. CNetworkEventList keeps the 21 newest events for the events panel
// and, apart from them, every accepted event not yet taken by the main
// window, in order of arrival: the added notification may arrive late or
// coalesce with others, so the main window takes what is new with
// FetchNew instead of reading one record by the notified index; each event
// is taken exactly once. Any thread; every operation takes the list's lock,
// and the notifiers fire inside it.

#include "framework/Notify.h"
#include "platform/sync/CriticalSection.h"

#include <deque>
#include <string>
#include <vector>

inline constexpr LONG kEventMessageType = 1;
inline constexpr LONG kEventBodyLength = 396;
inline constexpr LONG kEventAckType = 2;

struct CNetworkEventRecord {
    std::string source;        // ANSI
    std::string senderAddress; // the connection's peer
    DWORD port = 8000;         // of the sender's server
    std::string login;         // ANSI, for the sender's server
    std::string password;      // ANSI, for the sender's server
    DWORD loginOption = 0;
    std::string eventText;     // ANSI
    WORD actionKind = 0;
    WORD actionParameter = 0;
};

// Reads an event body of exactly kEventBodyLength bytes (FALSE for any other
// length): the record's fields from the body, and the receiver password.
// Texts end at their first zero byte or at the end of their field.
BOOL ReadNetworkEvent(const BYTE* body, LONG length, CNetworkEventRecord& record, std::string& receiverPassword);

class CNetworkEventList : public CCriticalSection {
public:
    static constexpr size_t kMaxRecords = 21;
    // Accepted events the main window has not taken yet. Beyond this the
    // oldest of them is dropped (and the drop logged): the newest events
    // are the ones the operator needs, and a receiver that refused events
    // while nobody took them would go deaf.
    static constexpr size_t kMaxUndelivered = 4096;

    // Appends the record (the oldest of the 21 goes) and fires the added
    // notifier with the record's index (20 once the list is full).
    void Add(const CNetworkEventRecord& record);
    // 1 when 0 <= index < count (the record copied), else 0.
    BOOL GetAt(int index, CNetworkEventRecord& record);
    int GetCount();
    // Empties the shown list and fires the cleared notifier. Events not yet
    // taken stay to be taken.
    void Clear();
    // Moves every event not yet taken, oldest first, to out (appended).
    // Returns how many were taken. The main window's handler of the added
    // notification calls it each time, which keeps the list drained.
    size_t FetchNew(std::vector<CNetworkEventRecord>& out);
    // Events dropped untaken since the list was made.
    size_t GetDroppedCount();

    CNotify& GetAddedNotify() { return m_added; }
    CNotify& GetClearedNotify() { return m_cleared; }

private:
    std::deque<CNetworkEventRecord> m_records;     // guarded by the lock
    std::deque<CNetworkEventRecord> m_undelivered; // guarded by the lock
    size_t m_dropped = 0;                          // guarded by the lock
    size_t m_droppedSinceFetch = 0;                // guarded by the lock
    CNotify m_added;
    CNotify m_cleared;
};
