#pragma once
// A scripted dial-up service for tests: phone-book entries with saved
// credentials and the states a dial passes through, reported on a thread of
// the fake as the real service does. Records what was dialled and hung up.

#include "platform/dialup/Ras.h"

#include <map>
#include <memory>
#include <mutex>
#include <thread>

class CFakeDialup final : public IDialupService {
public:
    struct Entry {
        RASCREDENTIALSA saved;
        std::vector<RASCONNSTATE> states{RASCS_OpenPort, RASCS_PortOpened, RASCS_ConnectDevice,
                                         RASCS_Authenticate, RASCS_Connected};
        DWORD failWith = 0; // reported after the states, when not 0
    };

    ~CFakeDialup() override;

    void AddEntry(const std::string& name, Entry entry);
    // The line drops: RASCS_Disconnected is reported for the connection.
    void DropLine(HRASCONN connection);
    // Waits until every scripted report has been made.
    void WaitForReports();

    DWORD Dial(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId,
               HRASCONN* connection) override;
    DWORD HangUp(HRASCONN connection) override;
    DWORD GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status) override;
    DWORD GetCredentials(const std::string& entry, RASCREDENTIALSA* credentials) override;
    DWORD EnumConnections(std::vector<RASCONNA>& out, size_t max) override;
    DWORD EnumEntries(std::vector<std::string>& out, size_t max) override;

    // What was dialled, in order.
    std::vector<RASDIALPARAMSA> Dialled();
    int HangUps();

private:
    struct Connection {
        std::string entry;
        RASCONNSTATE state = RASCS_OpenPort;
        RasDialFunc2 callback = nullptr;
        ULONG_PTR callbackId = 0;
    };
    void Report(HRASCONN handle, RASCONNSTATE state, DWORD error);

    std::mutex m_lock;
    std::map<std::string, Entry> m_entries;           // guarded by m_lock
    std::map<HRASCONN, Connection> m_connections;     // guarded by m_lock
    std::vector<RASDIALPARAMSA> m_dialled;            // guarded by m_lock
    int m_hangUps = 0;                                // guarded by m_lock
    uintptr_t m_next = 1;                             // guarded by m_lock
    std::vector<std::thread> m_threads;               // owner's thread only
};
