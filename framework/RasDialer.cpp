/*
 * Drives one dial-up connection through the RAS API and turns its callbacks into posted progress
 * codes. Dial clears the previous attempt through Reset, starts an asynchronous RasDialA with the
 * object itself as callback id, and OnRasEvent then carries the dial forward on the service's
 * thread. Errors from either side meet in Fail, which stores the text, hangs up and posts. The
 * connection handle and the texts are shared under m_lock, which is released before each RAS call,
 * wait or post.
 */
#include "framework/RasDialer.h"

#include "platform/msg/MessageQueue.h"
#include "platform/msg/Window.h"
#include "platform/base/Time.h"

namespace {

// Cuts the entry name, user name, password and stored error text to 256 characters each; longer
// input is shortened silently, not refused.
constexpr size_t kMaxField = 256;

struct StateName {
    RASCONNSTATE state;
    const char* name;
};

// StateName searches this table from the front and compares values, so the order of the rows has
// no meaning. A state without a row is logged as "Unknown event".
constexpr StateName kStateNames[] = {
    {RASCS_OpenPort, "OpenPort"},
    {RASCS_PortOpened, "PortOpened"},
    {RASCS_ConnectDevice, "ConnectDevice"},
    {RASCS_DeviceConnected, "DeviceConnected"},
    {RASCS_AllDevicesConnected, "AllDevicesConnected"},
    {RASCS_Authenticate, "Authenticate"},
    {RASCS_AuthNotify, "AuthNotify"},
    {RASCS_AuthRetry, "AuthRetry"},
    {RASCS_AuthCallback, "AuthCallback"},
    {RASCS_AuthChangePassword, "AuthChangePassword"},
    {RASCS_AuthProject, "AuthProject"},
    {RASCS_AuthLinkSpeed, "AuthLinkSpeed"},
    {RASCS_AuthAck, "AuthAck"},
    {RASCS_ReAuthenticate, "ReAuthenticate"},
    {RASCS_Authenticated, "Authenticated"},
    {RASCS_PrepareForCallback, "PrepareForCallback"},
    {RASCS_WaitForModemReset, "WaitForModemReset"},
    {RASCS_WaitForCallback, "WaitForCallback"},
    {RASCS_Projected, "Projected"},
    {RASCS_StartAuthentication, "StartAuthentication"},
    {RASCS_CallbackComplete, "CallbackComplete"},
    {RASCS_LogonNetwork, "LogonNetwork"},
    {RASCS_SubEntryConnected, "SubEntryConnected"},
    {RASCS_SubEntryDisconnected, "SubEntryDisconnected"},
    {RASCS_Interactive, "Interactive"},
    {RASCS_RetryAuthentication, "RetryAuthentication"},
    {RASCS_CallbackSetByCaller, "CallbackSetByCaller"},
    {RASCS_PasswordExpired, "PasswordExpired"},
    {RASCS_InvokeEapUI, "InvokeEapUI"},
    {RASCS_Connected, "Connected"},
    {RASCS_Disconnected, "Disconnected"},
};

} // namespace

const char* CRasDialer::StateName(RASCONNSTATE state)
{
    for (const ::StateName& s : kStateNames) {
        if (s.state == state)
            return s.name;
    }
    return "Unknown event";
}

void CRasDialer::SetNotifyWindow(HWND window, UINT message)
{
    m_notifyWnd = window;
    m_notifyMsg = message;
}

// Posting instead of sending keeps the service's thread from waiting for the GUI thread. A report
// is dropped when no message is set or the window is gone.
void CRasDialer::Post(WPARAM code) const
{
    if (m_notifyMsg != 0 && IsWindow(m_notifyWnd))
        PostMessage(m_notifyWnd, m_notifyMsg, code, 0);
}

std::string CRasDialer::GetErrorText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_errorText;
}

std::string CRasDialer::GetLogText() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_logText;
}

std::string CRasDialer::GetEntry() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_entry;
}

HRASCONN CRasDialer::GetConnection() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hConn;
}

// Works on a copy of the handle because the mutex is not recursive and OnRasEvent takes it on
// another thread: holding it through the hang-up and the wait would block the callbacks. m_hungUp
// is set before RasHangUpA, so that reports arriving during the hang-up are already ignored.
void CRasDialer::HangUp()
{
    HRASCONN connection = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        connection = m_hConn;
        // From here on the line's reports are no longer passed on: one
        // already under way when the operator cancelled must not report the
        // line up (and so connect the servers) after all.
        if (connection)
            m_hungUp = connection;
    }
    if (!connection)
        return;
    RasHangUpA(connection);
    // The line takes a moment to go down; a new dial on it before then fails.
    for (int i = 0; i < 10; ++i) {
        // A failing status query also ends the wait, since the service then no longer knows the
        // handle. Ten rounds of 500 ms give the limit of 5 seconds.
        RASCONNSTATUSA status;
        if (RasGetConnectStatusA(connection, &status) != 0 || status.state == RASCS_Disconnected)
            break;
        Sleep(500);
    }
    std::lock_guard<std::mutex> guard(m_lock);
    // The lock was free during the wait, so the handle is cleared only if it is still the one hung
    // up here.
    if (m_hConn == connection)
        m_hConn = nullptr;
}

// With the flag FALSE and the line in RASCS_Connected, HangUp is skipped: the line stays up and
// only the handle is forgotten. A dial still in progress is hung up whatever the flag says.
// m_hungUp is left alone, so late reports of the old line stay ignored.
void CRasDialer::Reset()
{
    HRASCONN connection = GetConnection();
    BOOL hangUpOnReset = FALSE;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        hangUpOnReset = m_hangUpOnReset;
    }
    RASCONNSTATUSA status;
    const bool connected = connection && RasGetConnectStatusA(connection, &status) == 0 &&
                           status.state == RASCS_Connected;
    if (hangUpOnReset || !connected)
        HangUp();
    std::lock_guard<std::mutex> guard(m_lock);
    m_hangUpOnReset = FALSE;
    m_hConn = nullptr;
    m_entry.clear();
    m_errorText.clear();
    m_logText.clear();
}

// The text is stored before code 6 is posted, so the window can fetch it with GetErrorText on
// receiving the code. The caller must not hold m_lock, which is taken here and again in HangUp.
void CRasDialer::Fail(DWORD error)
{
    std::string text;
    RasGetErrorStringA(error, text);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_errorText = text.substr(0, kMaxField);
        m_logText += m_errorText;
    }
    HangUp();
    Post(6);
}

void CRasDialer::Dial(const std::string& entry, const std::string& user, const std::string& password,
                      BOOL hangUpOnReset)
{
    Reset();
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_hangUpOnReset = hangUpOnReset;
        m_entry = entry;
    }
    Post(1);
    // With nothing to dial the window gets 1 and then 5, so it can go on as if a line were up.
    if (entry.empty()) {
        Post(5);
        return;
    }
    RASCREDENTIALSA saved;
    RasGetCredentialsA(entry, &saved);
    RASDIALPARAMSA params;
    params.entryName = entry.substr(0, kMaxField);
    // User and password fall back separately: a given user with an empty password is combined with
    // the saved password.
    params.userName = (user.empty() ? saved.userName : user).substr(0, kMaxField);
    params.password = (password.empty() ? saved.password : password).substr(0, kMaxField);
    HRASCONN connection = nullptr;
    const DWORD error = RasDialA(params, &CRasDialer::OnRasEvent, reinterpret_cast<ULONG_PTR>(this), &connection);
    {
        // The service may have reported and failed the dial (and hung it
        // up) before RasDialA returned: a connection already gone stays gone.
        std::lock_guard<std::mutex> guard(m_lock);
        if (connection && connection != m_hungUp)
            m_hConn = connection;
    }
    // Comes after the handle is stored, because RasDialA can fail and still hand back a
    // connection, which HangUp must then release.
    if (error != 0)
        Fail(error);
}

// Returning 0 tells the service to send no more reports for this dial; 1 keeps them coming.
DWORD CRasDialer::OnRasEvent(ULONG_PTR callbackId, DWORD /*subEntry*/, HRASCONN connection, UINT /*message*/,
                             RASCONNSTATE state, DWORD error, DWORD /*extendedError*/)
{
    auto* self = reinterpret_cast<CRasDialer*>(callbackId);
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        // A line this dialer has hung up has nothing more to say.
        if (connection == self->m_hungUp)
            return 0;
        // The service may report before RasDialA has returned the handle.
        if (!self->m_hConn)
            self->m_hConn = connection;
    }
    // Runs after the guard's block has ended, since Fail locks m_lock itself.
    if (error != 0) {
        self->Fail(error);
        return 1;
    }
    {
        std::lock_guard<std::mutex> guard(self->m_lock);
        self->m_logText += std::string(StateName(state)) + "\r\n";
    }
    // Only these five states have a code, while the log gets a line for each state reported
    // without an error. RASCS_OpenPort, for example, adds "OpenPort" and posts 2; RASCS_PortOpened
    // adds its line and posts nothing.
    switch (state) {
    case RASCS_OpenPort:
        self->Post(2);
        break;
    case RASCS_ConnectDevice:
        self->Post(3);
        break;
    case RASCS_Authenticate:
        self->Post(4);
        break;
    case RASCS_Connected:
        self->Post(5);
        break;
    case RASCS_Disconnected:
        self->Post(7);
        break;
    default:
        break;
    }
    return 1;
}

void CRasDialer::HangUpByEntryName()
{
    // The name is copied first because Reset clears m_entry. The search by name also finds a line
    // that Reset left up or that another program dialled.
    const std::string entry = GetEntry();
    Reset();
    std::vector<RASCONNA> connections;
    if (RasEnumConnectionsA(connections, 256) != 0)
        return;
    for (const RASCONNA& c : connections) {
        if (c.entryName == entry)
            RasHangUpA(c.connection);
    }
}

void EnumRasPhonebookEntries(std::vector<std::string>& out)
{
    out.clear();
    RasEnumEntriesA(out, 256);
}
