/*
 * Routes each incoming message to plug-in objects, through a table indexed by message type or,
 * where the table has no entry, through the list of objects without a usable id range. The
 * registry collects factories under its lock and asks each for one object per new socket. The
 * handler built from those objects owns their end: its destructor closes them.
 */
#include "client/net/AppProtocols.h"

#include "client/net/MessageHeader.h"

CAppProtocolHandler::CAppProtocolHandler(const std::vector<INetProtocol*>& objects)
{
    for (INetProtocol* p : objects) {
        if (!p)
            continue;
        const LONG first = p->FirstId();
        const LONG last = p->LastId();
        // Ids count from 1, so a range such as 0 to 0 or 9 to 5 makes the object a catch-all.
        if (first < 1 || last < 1 || last < first) {
            m_catchAll.push_back(p);
        } else {
            // No message type above kMaxMsgType passes the framing, so the
            // table never grows past it, whatever range a plug-in declares.
            const LONG top = last < kMaxMsgType ? last : kMaxMsgType;
            for (LONG t = first; t <= top; ++t) {
                if (!p->AcceptsId(t))
                    continue;
                if (static_cast<size_t>(t) >= m_byType.size())
                    m_byType.resize(static_cast<size_t>(t) + 1, nullptr);
                // When two objects accept the same type, the later one in the list replaces the
                // earlier.
                m_byType[static_cast<size_t>(t)] = p;
            }
        }
        m_all.push_back(p);
    }
}

CAppProtocolHandler::~CAppProtocolHandler()
{
    for (INetProtocol* p : m_all)
        p->Close();
}

LONG CAppProtocolHandler::Dispatch(LONG type, const BYTE* body, LONG length)
{
    if (type >= 0 && static_cast<size_t>(type) < m_byType.size() && m_byType[static_cast<size_t>(type)])
        return m_byType[static_cast<size_t>(type)]->OnMessage(type, body, length);
    // Results are dropped here, so a catch-all object can neither defer a message nor close the
    // connection.
    for (INetProtocol* p : m_catchAll)
        p->OnMessage(type, body, length);
    return 0;
}

void CAppProtocolHandler::Start(DWORD a, DWORD b, DWORD c, DWORD d)
{
    for (INetProtocol* p : m_all)
        p->Start(a, b, c, d);
}

BOOL CAppProtocolHandler::AnyPending()
{
    for (INetProtocol* p : m_all)
        if (p->HasPendingOutput())
            return TRUE;
    return FALSE;
}

CAppProtocols::~CAppProtocols()
{
    for (INetProtocolFactory* f : m_factories)
        f->Release();
}

void CAppProtocols::Register(INetProtocolFactory* factory)
{
    if (!factory)
        return;
    CAutoLock lock(m_cs);
    m_factories.push_back(factory);
}

std::unique_ptr<CAppProtocolHandler> CAppProtocols::CreateHandler(INetSocket* socket)
{
    std::vector<INetProtocol*> objects;
    CAutoLock lock(m_cs);
    for (INetProtocolFactory* f : m_factories)
        objects.push_back(f->CreateProtocol(socket));
    return std::make_unique<CAppProtocolHandler>(objects);
}
