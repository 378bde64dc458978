#pragma once
// Dial-up connections in place of RAS: the phone book is the folder of pppd
// peers (/etc/ppp/peers, or $ZEM_PPP_PEERS_DIR), an entry is a peer file,
// and dialling runs "pppd call <entry> nodetach linkname <entry>". Progress
// reaches the caller's RasDialFunc2 on a thread of the dial-up service, as
// the RAS service thread does on Windows, with the RASCONNSTATE values the
// system's code switches on.
//
// Passwords are never handed to pppd on its command line (every local user
// could read it there). A password given to RasDialA reaches pppd as a
// "password" option in an options file that pppd reads from an inherited
// pipe ("file /dev/fd/3"); without one, pppd takes the password from its own
// secrets files (pap-secrets, chap-secrets) of the entry's user, where the
// administrator keeps them. A password that pppd's options cannot carry (a
// zero byte) is refused with ERROR_INVALID_PASSWORDNAME before anything
// starts. $ZEM_PPPD names another pppd (tests).
//
// Every call goes to the current dial-up service: the pppd one, or the fake
// of FakeDialup.h that tests install with CScopedDialupService.
//
// Any thread.

#include "platform/base/Types.h"

#include <string>
#include <vector>

struct RasConnection;
using HRASCONN = RasConnection*;

enum RASCONNSTATE : DWORD {
    RASCS_OpenPort = 0,
    RASCS_PortOpened,
    RASCS_ConnectDevice,
    RASCS_DeviceConnected,
    RASCS_AllDevicesConnected,
    RASCS_Authenticate,
    RASCS_AuthNotify,
    RASCS_AuthRetry,
    RASCS_AuthCallback,
    RASCS_AuthChangePassword,
    RASCS_AuthProject,
    RASCS_AuthLinkSpeed,
    RASCS_AuthAck,
    RASCS_ReAuthenticate,
    RASCS_Authenticated,
    RASCS_PrepareForCallback,
    RASCS_WaitForModemReset,
    RASCS_WaitForCallback,
    RASCS_Projected,
    RASCS_StartAuthentication,
    RASCS_CallbackComplete,
    RASCS_LogonNetwork,
    RASCS_SubEntryConnected,
    RASCS_SubEntryDisconnected,
    RASCS_Interactive = 0x1000,
    RASCS_RetryAuthentication,
    RASCS_CallbackSetByCaller,
    RASCS_PasswordExpired,
    RASCS_InvokeEapUI,
    RASCS_Connected = 0x2000,
    RASCS_Disconnected,
};

// RAS error numbers the system shows.
inline constexpr DWORD ERROR_INVALID_PORT_HANDLE = 601;
inline constexpr DWORD ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
inline constexpr DWORD ERROR_PORT_NOT_AVAILABLE = 633;
inline constexpr DWORD ERROR_NO_CARRIER = 679;
inline constexpr DWORD ERROR_AUTHENTICATION_FAILURE = 691;
inline constexpr DWORD ERROR_REMOTE_DISCONNECTION = 629;
inline constexpr DWORD ERROR_DIAL_ALREADY_IN_PROGRESS = 756;
inline constexpr DWORD ERROR_INVALID_PASSWORDNAME = 1216;

struct RASDIALPARAMSA {
    std::string entryName; // at most 256 characters
    std::string phoneNumber;
    std::string callbackNumber;
    std::string userName; // at most 256 characters
    std::string password; // at most 256 characters
    std::string domain;
};

struct RASCREDENTIALSA {
    std::string userName;
    std::string password;
    std::string domain;
};

struct RASCONNSTATUSA {
    RASCONNSTATE state = RASCS_Disconnected;
    DWORD error = 0;
};

struct RASCONNA {
    HRASCONN connection = nullptr;
    std::string entryName;
};

// Called on the service's thread; returning 0 stops further notifications.
using RasDialFunc2 = DWORD (*)(ULONG_PTR callbackId, DWORD subEntry, HRASCONN connection, UINT message,
                               RASCONNSTATE state, DWORD error, DWORD extendedError);

// 0 and *connection set when dialling started; the outcome comes through
// the callback. An error number when it could not start (*connection may
// still be set and must be hung up).
DWORD RasDialA(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId, HRASCONN* connection);
DWORD RasHangUpA(HRASCONN connection);
// ERROR_INVALID_HANDLE once the connection is gone.
DWORD RasGetConnectStatusA(HRASCONN connection, RASCONNSTATUSA* status);
DWORD RasGetCredentialsA(const std::string& entry, RASCREDENTIALSA* credentials);
// At most max connections.
DWORD RasEnumConnectionsA(std::vector<RASCONNA>& out, size_t max);
// At most max entry names, in the phone book's order (sorted by name).
DWORD RasEnumEntriesA(std::vector<std::string>& out, size_t max);
// The text of a RAS error number; ERROR_INVALID_PARAMETER for an unknown one.
DWORD RasGetErrorStringA(DWORD error, std::string& out);

class IDialupService {
public:
    virtual ~IDialupService() = default;
    virtual DWORD Dial(const RASDIALPARAMSA& params, RasDialFunc2 callback, ULONG_PTR callbackId,
                       HRASCONN* connection) = 0;
    virtual DWORD HangUp(HRASCONN connection) = 0;
    virtual DWORD GetConnectStatus(HRASCONN connection, RASCONNSTATUSA* status) = 0;
    virtual DWORD GetCredentials(const std::string& entry, RASCREDENTIALSA* credentials) = 0;
    virtual DWORD EnumConnections(std::vector<RASCONNA>& out, size_t max) = 0;
    virtual DWORD EnumEntries(std::vector<std::string>& out, size_t max) = 0;
};

// Replaces the dial-up service for its lifetime.
class CScopedDialupService {
public:
    explicit CScopedDialupService(IDialupService* replacement);
    ~CScopedDialupService();
    CScopedDialupService(const CScopedDialupService&) = delete;
    CScopedDialupService& operator=(const CScopedDialupService&) = delete;

private:
    IDialupService* m_previous;
};
