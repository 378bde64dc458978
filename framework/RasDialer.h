#pragma once
// Dials a dial-up phone-book entry before a server group is reached, and
// reports the progress as small codes posted to a window (wParam = code,
// lParam 0): 1 dial started, 2 opening the port, 3 connecting the device,
// 4 authenticating, 5 connected (or nothing to dial), 6 failed (the error
// text tells why), 7 the connection was dropped.
//
// Dial, Reset and HangUpByEntryName run on the GUI thread; the progress
// callback runs on a thread of the dial-up service. The texts and the
// connection handle are shared between the two and guarded by one lock;
// the readers get copies. Reset may block its caller for up to 5 seconds
// while a connection goes down. The dialer must outlive a dial it started
// (the network node owns it for the program's life).

#include "platform/base/Types.h"
#include "platform/dialup/Ras.h"

#include <mutex>
#include <string>
#include <vector>

class CRasDialer {
public:
    CRasDialer() = default;
    ~CRasDialer() = default;
    CRasDialer(const CRasDialer&) = delete;
    CRasDialer& operator=(const CRasDialer&) = delete;

    // message 0: no reports.
    void SetNotifyWindow(HWND window, UINT message);
    // An empty user or password is taken from the entry's saved credentials.
    void Dial(const std::string& entry, const std::string& user, const std::string& password, BOOL hangUpOnReset);
    // Hangs up unless an established connection is to be kept (the flag of
    // the last Dial FALSE), then forgets everything.
    void Reset();
    // Reset, then hangs up every active connection of the same entry name.
    void HangUpByEntryName();

    std::string GetErrorText() const;
    std::string GetLogText() const;
    std::string GetEntry() const;
    HRASCONN GetConnection() const;

    // The RASCONNSTATE's name without its prefix, "Unknown event" for others.
    static const char* StateName(RASCONNSTATE state);

private:
    static DWORD OnRasEvent(ULONG_PTR callbackId, DWORD subEntry, HRASCONN connection, UINT message,
                            RASCONNSTATE state, DWORD error, DWORD extendedError);
    void Post(WPARAM code) const;
    void Fail(DWORD error);
    void HangUp();

    mutable std::mutex m_lock;
    HRASCONN m_hConn = nullptr;     // guarded by m_lock
    HRASCONN m_hungUp = nullptr;    // guarded by m_lock; the last connection hung up
    std::string m_entry;            // guarded by m_lock
    BOOL m_hangUpOnReset = FALSE;   // guarded by m_lock
    std::string m_errorText;        // guarded by m_lock
    std::string m_logText;          // guarded by m_lock
    HWND m_notifyWnd = nullptr;     // set before dialling
    UINT m_notifyMsg = 0;           // set before dialling
};

// The phone book's entries, in its order.
void EnumRasPhonebookEntries(std::vector<std::string>& out);
