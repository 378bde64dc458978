#pragma once
// Protocol plug-ins: message families carried on the control and video
// sockets beyond the built-in ones. A registry of factories lives with the
// connection; each new socket gets its own protocol objects from it, bound to
// its INetSocket, and offers every incoming message to them before its own
// handling.
//
// The registry may be used from any thread (under its lock); a handler and
// its objects belong to their socket's thread.

#include "client/net/NetSocket.h"
#include "platform/sync/CriticalSection.h"

#include <memory>
#include <vector>

class INetProtocol {
public:
    // After the socket's login: (0, 0, server value, protocol version).
    virtual void Start(DWORD a, DWORD b, DWORD c, DWORD d) = 0;
    // 0: handled or not claimed; 10035: keep the message for the next read
    // event; anything else closes the connection.
    virtual LONG OnMessage(LONG type, const BYTE* body, LONG length) = 0;
    virtual BOOL HasPendingOutput() = 0;
    virtual LONG FirstId() = 0;
    virtual LONG LastId() = 0;
    virtual BOOL AcceptsId(LONG type) = 0;
    virtual void Reserved() {}
    // Once, when the socket goes; the object releases itself.
    virtual void Close() = 0;

protected:
    ~INetProtocol() = default;
};

class INetProtocolFactory {
public:
    virtual INetProtocol* CreateProtocol(INetSocket* socket) = 0;
    virtual void Release() = 0;

protected:
    ~INetProtocolFactory() = default;
};

class CAppProtocolHandler {
public:
    explicit CAppProtocolHandler(const std::vector<INetProtocol*>& objects);
    virtual ~CAppProtocolHandler();
    CAppProtocolHandler(const CAppProtocolHandler&) = delete;
    CAppProtocolHandler& operator=(const CAppProtocolHandler&) = delete;

    LONG Dispatch(LONG type, const BYTE* body, LONG length);
    void Start(DWORD a, DWORD b, DWORD c, DWORD d);
    BOOL AnyPending();

private:
    std::vector<INetProtocol*> m_byType;   // indexed by message type
    std::vector<INetProtocol*> m_catchAll; // objects without a valid range
    std::vector<INetProtocol*> m_all;
};

class IAppProtocols {
public:
    virtual void Register(INetProtocolFactory* factory) = 0;
    virtual ~IAppProtocols() = default;
};

class CAppProtocols : public IAppProtocols {
public:
    CAppProtocols() = default;
    ~CAppProtocols() override;
    CAppProtocols(const CAppProtocols&) = delete;
    CAppProtocols& operator=(const CAppProtocols&) = delete;

    void Register(INetProtocolFactory* factory) override;
    std::unique_ptr<CAppProtocolHandler> CreateHandler(INetSocket* socket);

private:
    CCriticalSection m_cs;
    std::vector<INetProtocolFactory*> m_factories; // guarded by m_cs
};
