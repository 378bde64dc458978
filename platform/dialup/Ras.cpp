/*
 * Offers the RAS calls on top of a replaceable service, with pppd as the default. The free
 * functions forward to whatever service Current holds, which CScopedDialupService can swap for a
 * while. Dialling starts a pppd process, files a shared record under a new handle and leaves a
 * detached watcher thread to report progress and the end of the process. Hanging up removes the
 * record and signals pppd, and the watcher then ends without a further report.
 */
#include "platform/dialup/Ras.h"

#include "platform/base/Errors.h"
#include "platform/sync/Handle.h"
#include "platform/sync/Wait.h"
#include "platform/sys/Process.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <signal.h>
#include <thread>

namespace {

struct ErrorText {
    DWORD error;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {ERROR_INVALID_PORT_HANDLE, "The port handle is not valid."},
    {ERROR_CANNOT_FIND_PHONEBOOK_ENTRY, "The system could not find the phone book entry for this connection."},
    {ERROR_REMOTE_DISCONNECTION, "The connection was closed by the remote computer."},
    {ERROR_PORT_NOT_AVAILABLE, "The modem (or other connecting device) is already in use or is not configured "
                               "properly."},
    {ERROR_NO_CARRIER, "Cannot detect carrier."},
    {ERROR_AUTHENTICATION_FAILURE, "Access was denied because the username and/or password was invalid on the "
                                   "domain."},
    {ERROR_DIAL_ALREADY_IN_PROGRESS, "This connection is already being dialed."},
    {ERROR_INVALID_PASSWORDNAME, "The format of the specified password is invalid."},
};

std::string PeersFolder()
{
    // Read on each call; a variable that is set but empty counts as unset.
    const char* dir = std::getenv("ZEM_PPP_PEERS_DIR");
    return dir && *dir ? dir : "/etc/ppp/peers";
}

std::string PppdProgram()
{
    const char* program = std::getenv("ZEM_PPPD");
    return program && *program ? program : "/usr/sbin/pppd";
}

// One word of a pppd options file: in double quotes, with the quote and the
// backslash escaped and every control character as a three-digit octal
// escape, so that blanks, '#' and line breaks stay part of the word.
std::string PppdOptionWord(const std::string& text)
{
    std::string word = "\"";
    // Bytes are taken as unsigned so that those from 0x80 up are not mistaken for control
    // characters; they pass through unchanged.
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            word += '\\';
            word += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A line feed (0x0A) becomes \012 and 0x7F becomes \177. Always writing three digits
            // keeps a digit that follows in the text from joining the escape.
            const char octal[] = {'\\', static_cast<char>('0' + (c >> 6)), static_cast<char>('0' + ((c >> 3) & 7)),
                                  static_cast<char>('0' + (c & 7)), 0};
            word += octal;
        } else {
            word += static_cast<char>(c);
        }
    }
    return word + "\"";
}

// pppd as the dialler. Each connection has a watcher thread that reports
// the states and notices the end of pppd; it owns a share of the record, so
// a hang-up from inside the callback never waits for itself.
class CPppdDialup final : public IDialupService {
public:
    DWORD Dial(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId,
               HRASCONN* connection) override
    {
        *connection = nullptr;
        if (!EntryExists(params.entryName))
            return ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
        // pppd keeps option words as C strings: a zero would cut the
        // password short without a word.
        if (params.password.find('\0') != std::string::npos)
            return ERROR_INVALID_PASSWORDNAME;
        ProcessStartInfo info;
        info.program = PppdProgram();
        // With nodetach the started process stays pppd itself, so its handle tells when the
        // connection ends. The linkname decides the name of the pid file that Watch looks for.
        info.arguments = {"call", params.entryName, "nodetach", "linkname", params.entryName};
        if (!params.userName.empty()) {
            info.arguments.push_back("user");
            info.arguments.push_back(params.userName);
        }
        if (!params.password.empty()) {
            // After "call", so that it wins over a password in the peer file.
            info.arguments.push_back("file");
            // The arguments name just a descriptor; the password travels in info.secret and stays
            // out of the command line.
            info.arguments.push_back("/dev/fd/" + std::to_string(kChildSecretFd));
            info.secret = "password " + PppdOptionWord(params.password) + "\n";
        }
        // Shared by the map and the watcher, so either may let go first.
        auto record = std::make_shared<Record>();
        record->entry = params.entryName;
        if (StartProcess(info, &record->process) != 0)
            return ERROR_PORT_NOT_AVAILABLE;
        // Counting starts at 1, so a handle is never null and null can mean that no connection was
        // made.
        const HRASCONN handle = reinterpret_cast<HRASCONN>(m_next.fetch_add(1));
        {
            // The record must be filed before the watcher starts: its first callback may already
            // hang up, and HangUp has to find the handle.
            std::lock_guard<std::mutex> guard(m_lock);
            m_records[handle] = record;
        }
        *connection = handle;
        // Callbacks run on this thread and may arrive before Dial has returned.
        std::thread(&CPppdDialup::Watch, this, handle, record, callback, callbackId).detach();
        return 0;
    }

    DWORD HangUp(HRASCONN connection) override
    {
        std::shared_ptr<Record> record;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const auto it = m_records.find(connection);
            if (it == m_records.end())
                return ERROR_INVALID_HANDLE;
            record = it->second;
            // Erased under the lock, so a second hang-up of the same handle gets
            // ERROR_INVALID_HANDLE and sends no signal.
            m_records.erase(it);
        }
        // Set before the signal, so a watcher woken by the end of pppd sees it and stays silent.
        // The call does not wait for pppd to exit.
        record->hungUp = true;
        ::kill(static_cast<pid_t>(record->process.dwProcessId), SIGTERM);
        return 0;
    }

    DWORD GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        const auto it = m_records.find(connection);
        if (it == m_records.end())
            return ERROR_INVALID_HANDLE;
        // The watcher writes state and error without m_lock, which is why both are atomic.
        status->state = it->second->state.load();
        status->error = it->second->error.load();
        return 0;
    }

    DWORD GetCredentials(const std::string& entry, RASCREDENTIALSA* credentials) override
    {
        // pppd keeps the secrets itself; nothing is handed out.
        *credentials = RASCREDENTIALSA{};
        return EntryExists(entry) ? 0 : ERROR_CANNOT_FIND_PHONEBOOK_ENTRY;
    }

    // Watch does not erase records, so a connection whose pppd has ended stays listed, with its
    // last status readable, until it is hung up.
    DWORD EnumConnections(std::vector<RASCONNA>& out, size_t max) override
    {
        out.clear();
        std::lock_guard<std::mutex> guard(m_lock);
        for (const auto& [handle, record] : m_records) {
            if (out.size() >= max)
                break;
            out.push_back(RASCONNA{handle, record->entry});
        }
        return 0;
    }

    DWORD EnumEntries(std::vector<std::string>& out, size_t max) override
    {
        out.clear();
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty list and still
        // returns 0.
        for (const auto& file : std::filesystem::directory_iterator(PeersFolder(), ec)) {
            if (file.is_regular_file(ec))
                out.push_back(file.path().filename().string());
        }
        // Directory order is unspecified; sorting before the cut makes max keep the first names in
        // byte order.
        std::sort(out.begin(), out.end());
        if (out.size() > max)
            out.resize(max);
        return 0;
    }

private:
    // The process handles close when the last share goes, so the watcher can still wait on the
    // process after HangUp has dropped the map's share.
    struct Record {
        std::string entry;
        PROCESS_INFORMATION process{};
        std::atomic<RASCONNSTATE> state{RASCS_OpenPort};
        std::atomic<DWORD> error{0};
        std::atomic<bool> hungUp{false};
        ~Record()
        {
            CloseHandle(process.hProcess);
            CloseHandle(process.hThread);
        }
    };

    static bool EntryExists(const std::string& entry)
    {
        // The name becomes part of a path: a slash or a leading dot is refused, so "../x" never
        // reaches the file test.
        if (entry.empty() || entry.find('/') != std::string::npos || entry[0] == '.')
            return false;
        std::error_code ec;
        return std::filesystem::is_regular_file(PeersFolder() + "/" + entry, ec);
    }

    // Runs for the whole life of the pppd process, even once the callback has asked for no more
    // reports.
    void Watch(HRASCONN handle, std::shared_ptr<Record> record, RasDialFunc2 callback, ULONG_PTR id)
    {
        auto report = [&](RASCONNSTATE state, DWORD error) {
            // Stored before the callback, so a status query made inside it agrees with the report.
            // A callback result of 0 ends further reporting.
            record->state = state;
            record->error = error;
            return callback(id, 0, handle, 0, state, error, 0) != 0;
        };
        // These three are reported straight away and are not observed from pppd; the chain stops
        // at the first callback that returns 0.
        bool listening = report(RASCS_OpenPort, 0) && report(RASCS_ConnectDevice, 0) && report(RASCS_Authenticate, 0);
        const std::string linkFile = "/var/run/ppp-" + record->entry + ".pid";
        bool connected = false;
        // The timeout doubles as the polling interval for the link file: a link that comes up
        // after 1.2 s is reported at about 1.5 s. The end of pppd ends the wait at once.
        while (WaitForSingleObject(record->process.hProcess, 500) == WAIT_TIMEOUT) {
            std::error_code ec;
            if (!connected && std::filesystem::exists(linkFile, ec)) {
                connected = true;
                if (listening)
                    listening = report(RASCS_Connected, 0);
            }
        }
        if (!listening || record->hungUp)
            return;
        // A link that had been up ends with error 0; one never seen up is reported as
        // ERROR_NO_CARRIER, whatever made pppd exit.
        if (connected)
            report(RASCS_Disconnected, 0);
        else
            report(RASCS_Disconnected, ERROR_NO_CARRIER);
    }

    // Covers the map alone and is never held during a callback, so callbacks may call back into
    // the service.
    std::mutex m_lock;
    std::map<HRASCONN, std::shared_ptr<Record>> m_records; // guarded by m_lock
    std::atomic<uintptr_t> m_next{1};
};

CPppdDialup& Pppd()
{
    static CPppdDialup service;
    return service;
}

std::atomic<IDialupService*>& Current()
{
    // Built on first use, so it already points at the pppd service when another static object
    // dials during start-up.
    static std::atomic<IDialupService*> service{&Pppd()};
    return service;
}

} // namespace

// The replacement is not owned and must outlive this scope. Nested scopes have to end in reverse
// order, since each puts back the service it found.
CScopedDialupService::CScopedDialupService(IDialupService* replacement) : m_previous(Current().exchange(replacement)) {}

CScopedDialupService::~CScopedDialupService()
{
    Current().store(m_previous);
}

DWORD RasDialA(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId, HRASCONN* connection)
{
    // Checked here for every service: the implementations write through connection and call
    // callback without a test of their own.
    if (!connection || !callback)
        return ERROR_INVALID_PARAMETER;
    return Current().load()->Dial(params, callback, callbackId, connection);
}

DWORD RasHangUpA(HRASCONN connection)
{
    // A handle has meaning only to the service that issued it, so hang up while that service is
    // still the current one.
    return Current().load()->HangUp(connection);
}

DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status)
{
    // status goes on unchecked and must not be null.
    return Current().load()->GetConnectStatus(connection, status);
}

DWORD RasGetCredentialsA(const std::string& entry, RASCREDENTIALSA* credentials)
{
    return Current().load()->GetCredentials(entry, credentials);
}

DWORD RasEnumConnectionsA(std::vector<RASCONNA>& out, size_t max)
{
    return Current().load()->EnumConnections(out, max);
}

DWORD RasEnumEntriesA(std::vector<std::string>& out, size_t max)
{
    return Current().load()->EnumEntries(out, max);
}

DWORD RasGetErrorStringA(DWORD error, std::string& out)
{
    for (const ErrorText& t : kErrorTexts) {
        if (t.error == error) {
            out = t.text;
            return 0;
        }
    }
    // An unknown code leaves no old text behind in out.
    out.clear();
    return ERROR_INVALID_PARAMETER;
}
