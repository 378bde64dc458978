#pragma once
// CEventReceiverSettings: how the client takes events from outside systems:
// whether and on which port it listens, the password every event must
// carry, and what the main window does on an event. Every accessor takes the
// object's lock; the listener thread reads, the GUI thread reads and writes.
//
// The password is only ever compared with what an event carries, so it is
// kept, in memory and in the settings hive (which may be the machine's,
// every user's to read), as a salted hash (SettingsPassword.h) and never
// logged. A password an older version stored as typed is replaced by its
// hash when loaded.

#include "platform/sync/CriticalSection.h"

#include <string>

class CEventReceiverSettings : public CCriticalSection {
public:
    static constexpr UINT kDefaultPort = 8000;

    // A value missing from the key leaves its field as it is. Both take the
    // whole under the object's lock; FALSE when the key cannot be opened.
    BOOL Load(const std::string& keyPath);
    BOOL Save(const std::string& keyPath);

    BOOL GetEnabled();
    void SetEnabled(BOOL value);
    UINT GetPort();
    void SetPort(UINT value);
    // Whether events must carry a password (one is set).
    BOOL HasPassword();
    // Sets the password as typed (kept hashed); "" for none.
    void SetPassword(const std::string& value);
    BOOL GetConnect();
    void SetConnect(BOOL value);
    BOOL GetShow();
    void SetShow(BOOL value);
    BOOL GetSound();
    void SetSound(BOOL value);
    BOOL GetNotify();
    void SetNotify(BOOL value);
    std::string GetPath();
    void SetPath(const std::string& value);
    BOOL GetSourceAlarm();
    void SetSourceAlarm(BOOL value);

    // Exact, case-sensitive check of a candidate against the configured
    // password. The salted hash is slow on purpose (about a tenth of a
    // second), and an outside system sends the same password with every
    // event: the last candidate checked against the current record and its
    // answer are kept in memory, so a burst of events costs one hash, not
    // one per event. Only a candidate that differs from the last one is
    // hashed again.
    BOOL PasswordMatches(const std::string& candidate);

private:
    BOOL m_bEnabled = FALSE;
    UINT m_nPort = kDefaultPort;
    std::string m_password; // the hash record, "" for none
    // The last check: the record it was made against, the candidate (in
    // memory only, never stored) and its answer.
    std::string m_checkedRecord;
    std::string m_checkedCandidate;
    bool m_checkedMatch = false;
    BOOL m_bConnect = FALSE;
    BOOL m_bShow = TRUE;
    BOOL m_bSound = TRUE;
    BOOL m_bNotify = TRUE;
    std::string m_path = "sounds/zemc_alarm.wav";  // the program's own, in the program folder
    BOOL m_bSourceAlarm = FALSE;
};
