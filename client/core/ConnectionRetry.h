#pragma once
// What a connection slot was last asked to connect to, and the decision, on
// every tick of the slot's 5-second timer, whether to connect it again.
//
// Armed exactly while a target is set. An armed slot that is idle (dropped
// and reset, or reset by the watchdog) or has failed is connected again at
// the first tick after the failure, without limit; a slot that is still
// connecting or is connected is left alone. Two login refusals cannot be
// cured by trying again, error 1239 (not allowed at this time of day) and
// 1931 (the account has expired): they disarm the retry and the slot stays
// failed until the operator connects it again. The operator's disconnect
// disarms the retry before the link is stopped, so the timer never undoes it.
//
// A login refused for wrong credentials (error 5) is tried again too (the
// server's accounts may be fixed meanwhile), but not every 5 s: a server
// that locks an account after a few bad logins would lock it for good. After
// each such refusal the wait doubles, 5 s, 10 s, 20 s ... up to 5 minutes,
// counted in ticks; a login that succeeds, a new target (ConnectTo) and the
// operator's disconnect start it at 5 s again.
//
// GUI thread only (the slot's notification window calls OnTimer). The
// status is read through its locked getters; no lock is held across Connect.

#include "client/core/Address1.h"

class CConnectionStatus;

// What the retry drives: the connection slot. Kept this small so that the
// decision can be shown without sockets.
class IConnectionRetryTarget {
public:
    virtual CConnectionStatus* GetStatus() = 0;
    // Stops the old link, resets the status and starts a new link.
    virtual void Connect(const CAddress1& address, int mode) = 0;

protected:
    ~IConnectionRetryTarget() = default;
};

class CConnectionRetry {
public:
    // The two refusals that are never retried.
    static constexpr int kErrorLoginTimeRestriction = 1239;
    static constexpr int kErrorAccountExpired = 1931;
    // Wrong user name or password.
    static constexpr int kErrorAccessDenied = 5;
    // The longest wait after a refusal 5, in ticks of 5 s (5 minutes).
    static constexpr int kMaxBackoffTicks = 60;

    CConnectionRetry() = default;
    CConnectionRetry(const CConnectionRetry&) = delete;
    CConnectionRetry& operator=(const CConnectionRetry&) = delete;

    // mode: 0 for an address-book entry, 1 for a record built from an
    // outside event; passed back to Connect unchanged.
    void Set(const CAddress1& address, int mode, IConnectionRetryTarget* connection);
    void Clear();
    void OnTimer();
    // The slot logged in: the next refusal waits 5 s again.
    void OnLoggedIn() { ResetBackoff(); }

    bool IsArmed() const { return m_pConnection != nullptr; }
    const CAddress1& GetAddress() const { return m_address; }
    int GetMode() const { return m_mode; }
    // Ticks the next refusal 5 will wait before the slot is connected again.
    int GetNextBackoffTicks() const { return m_nextBackoff; }

private:
    void ResetBackoff()
    {
        m_nextBackoff = 1;
        m_waitTicks = 0;
    }

    int m_mode = 0;
    CAddress1 m_address;
    IConnectionRetryTarget* m_pConnection = nullptr;
    // The wait of the next refusal 5, and the ticks left of the current one
    // (0: no refusal is being waited out).
    int m_nextBackoff = 1;
    int m_waitTicks = 0;
};
