#pragma once
// What the control and video sockets of one connection need of that
// connection: its status (first error, login flags, challenge value,
// liveness, protocol version) and the handlers that turn control messages
// into model changes. The connection's state node implements it over its
// CConnectionStatus and models; tests implement it with a recorder.
//
// Called on the socket threads; implementations lock themselves.

#include "client/core/FormatInt.h"
#include "platform/base/Types.h"

#include <string>

// The number of a server's port text, read as the address book reads its
// numbers: leading blanks, one sign, digits up to the first other character
// ("41091 " as typed in the address book is 41091, "abc" is 0). The
// connections, the reachability probe and the address book read a port
// only through this, so a server they log in to is the one probed.
inline int ServerPortNumber(const std::string& portText) { return ParseIntText(portText); }

// The server entry as the sockets use it: a copy taken when connecting.
struct ServerEndpoint {
    std::string host;     // dotted address or host name
    std::string port;     // the video port as text; control is port + 1
    std::string user;     // ANSI
    std::string password; // ANSI, as typed or the kept digest record (Md5.h); never logged
    int loginOption = 0;  // non-zero: the login comes from an outside event
    int speed = 2;        // connection class 0, 2, 4 or 8; 8: per-camera stream connections

    int PortNumber() const { return ServerPortNumber(port); }
};

class IConnectionLink {
public:
    static constexpr int kChannelVideo = 0;
    static constexpr int kChannelControl = 1;

    virtual void SetError(int error) = 0;
    virtual void SetLoggedIn(int channel) = 0;
    virtual void SetChallengeValue(DWORD value) = 0;
    virtual DWORD GetChallengeValue() = 0;
    virtual void SetControlAlive(BOOL alive) = 0;
    virtual DWORD GetProtocolVersion() = 0;
    // The video login: versions, the server's text; the video watchdog; the
    // time limit of the connection (video message 33).
    virtual void SetVersions(DWORD serverValue, DWORD protocolVersion) = 0;
    virtual void SetRemoteText(const std::string& text) = 0;
    virtual void SetVideoAlive(BOOL alive) = 0;
    virtual void SetTimeLimit(int seconds) = 0;
    // A control message; the catalogue's handlers update the connection's
    // models. FALSE when the catalogue does not take it (an unknown type or a
    // wrong length): the socket then offers it to the extension's channel.
    virtual BOOL OnControlMessage(LONG type, const BYTE* body, LONG length) = 0;

protected:
    ~IConnectionLink() = default;
};
