/*
 * Plays back a scripted dial. Dial registers a connection and starts a thread that passes the
 * entry's states one by one to Report, which stores the state and runs the caller's callback.
 * HangUp removes the connection, and later reports for it are dropped. One mutex guards the tables
 * shared with these threads, while the list of threads belongs to the owner's thread alone.
 */
#include "platform/dialup/FakeDialup.h"

#include "platform/base/Errors.h"

CFakeDialup::~CFakeDialup()
{
    // The report threads use this object, so they must end before its members go.
    WaitForReports();
}

// Must not be called from a callback: that runs on one of the threads joined here, which would
// then wait for itself.
void CFakeDialup::WaitForReports()
{
    for (std::thread& t : m_threads) {
        if (t.joinable())
            t.join();
    }
    m_threads.clear();
}

void CFakeDialup::AddEntry(const std::string& name, Entry entry)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_entries[name] = std::move(entry);
}

void CFakeDialup::Report(HRASCONN handle, RASCONNSTATE state, DWORD error)
{
    RasDialFunc2 callback = nullptr;
    ULONG_PTR id = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_connections.find(handle);
        if (it == m_connections.end())
            return; // hung up meanwhile
        // Stored before the callback runs, so GetConnectStatus called from inside it already gives
        // the new state.
        it->second.state = state;
        callback = it->second.callback;
        id = it->second.callbackId;
    }
    // Outside the lock: the callback may hang up.
    callback(id, 0, handle, 0, state, error, 0);
}

DWORD CFakeDialup::Dial(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId,
                        HRASCONN* connection)
{
    Entry entry;
    HRASCONN handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Recorded before the lookup, so a dial to an unknown entry also appears in Dialled.
        m_dialled.push_back(params);
        const auto it = m_entries.find(params.entryName);
        if (it == m_entries.end())
            return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // The thread works on a copy; a later AddEntry under the same name does not change a dial
        // under way.
        entry = it->second;
        handle = reinterpret_cast<HRASCONN>(m_next++);
        m_connections[handle] = Connection{params.entryName, RASCS_OpenPort, callback, callbackId};
    }
    *connection = handle;
    // The handle is registered and handed out before the thread starts, so even the first report
    // finds both in place.
    m_threads.emplace_back([this, handle, entry] {
        for (RASCONNSTATE state : entry.states)
            Report(handle, state, 0);
        if (entry.failWith != 0)
            Report(handle, RASCS_Disconnected, entry.failWith);
    });
    return 0;
}

void CFakeDialup::DropLine(HRASCONN connection)
{
    // Nothing orders this thread after a dial script still running; call WaitForReports first when
    // the drop must come last.
    m_threads.emplace_back([this, connection] { Report(connection, RASCS_Disconnected, 0); });
}

DWORD CFakeDialup::HangUp(HRASCONN connection)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Counts every call, including those with an unknown handle.
    ++m_hangUps;
    return m_connections.erase(connection) ? 0 : ERROR_INVALID_HANDLE;
}

DWORD CFakeDialup::GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_connections.find(connection);
    if (it == m_connections.end())
        return ERROR_INVALID_HANDLE;
    status->state = it->second.state;
    // A scripted failure code reaches the callback only; the status keeps error 0.
    status->error = 0;
    return 0;
}

DWORD CFakeDialup::GetCredentials(const std::string& entry, RASCREDENTIALSA* credentials)
{
    std::lock_guard<std::mutex> guard(m_lock);
    const auto it = m_entries.find(entry);
    if (it == m_entries.end())
        return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    *credentials = it->second.saved;
    return 0;
}

DWORD CFakeDialup::EnumConnections(std::vector<RASCONNA>& out, size_t max)
{
    out.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [handle, c] : m_connections) {
        if (out.size() < max)
            out.push_back(RASCONNA{handle, c.entry});
    }
    return 0;
}

DWORD CFakeDialup::EnumEntries(std::vector<std::string>& out, size_t max)
{
    out.clear();
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [name, e] : m_entries) {
        if (out.size() < max)
            out.push_back(name);
    }
    return 0;
}

std::vector<RASDIALPARAMSA> CFakeDialup::Dialled()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_dialled;
}

int CFakeDialup::HangUps()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_hangUps;
}
